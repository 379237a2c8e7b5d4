#include <directories/lists/custom_list.h>

#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/dm/index_list.h>
#include <foundation/widgets/data/dataset_model.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>
#include <ui/forms/directory_item_base.h>
#include <ui/grid/filtered_grid.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/modal_dialog.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// The editor of one row: its name; a name "плохо" is an error of the row.
class TfrmNameItem : public TfrmDirectoryItemBase
{
public:
    explicit TfrmNameItem(QWidget *parent = nullptr)
        : TfrmDirectoryItemBase(parent)
        , m_name(new QLineEdit(pnBody()))
    {
        m_name->setObjectName(u"edName"_s);
        new QVBoxLayout(pnBody());
        pnBody()->layout()->addWidget(m_name);
        DataSource().Bind(m_name, u"name"_s);
        FormCreate();
    }

protected:
    bool CheckData() override
    {
        if (GetTextFromComponent(m_name) == u"плохо"_s)
            SyntaxChecker().AddError(lvError, u"Плохое имя"_s, m_name, -1);
        return TfrmDirectoryItemBase::CheckData();
    }

private:
    QLineEdit *m_name;
};

// The same editor of a class that lists do not validate row by row.
class TfrmUncheckedItem final : public TfrmNameItem
{
public:
    using TfrmNameItem::TfrmNameItem;
    static bool CheckRowsInList() { return false; }
};

// Types text into the editor's name as the user does (the edit has the focus).
void type(QDialog *dialog, const QString &text)
{
    auto *edit = dialog->findChild<QLineEdit *>(u"edName"_s);
    edit->end(false);
    QTest::keyClicks(edit, text);
    // Leaving the edit writes what was typed (an offscreen window may not take the focus).
    Q_EMIT edit->editingFinished();
}

// The list over rows of a parent (parent_id from the index list), keys from the counter
// "list_row_id" of the test database.
class CustomList : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        if (IsSkipped())
            return;
        m_rows.AddField(u"list_row_id"_s, TFieldType::Integer);
        m_rows.AddField(u"parent_id"_s, TFieldType::Integer);
        m_rows.AddField(u"name"_s, TFieldType::String, 40);
        m_rows.Open();
        m_index.SetIndex(u"parent_id"_s, 77);
        m_list = std::make_unique<TfrmCustomList>();
        m_list->resize(585, 152);
        m_list->SetIndexList(&m_index);
        m_list->SetItemClass(TItemClass::Of<TfrmNameItem>());
        m_list->SetDataSet(&m_rows);
        m_list->SetKeyFieldName(u"list_row_id"_s);
        m_list->SetCaption(u"Строки"_s);
        m_list->AddColumn(u"name"_s, u"Наименование"_s, 70);
        m_list->AddColumn(u"name"_s, u"Длина"_s, 30, [](const TDataSet &rows, int row) {
            return QString::number(rows.RowValue(row, 2).toString().size());
        });
    }
    void TearDown() override
    {
        m_list.reset();
        // The program's counter list holds a clone of this test's database.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    void addRows(const QStringList &names)
    {
        for (const QString &name : names)
            m_rows.AppendRecord({QVariant(), 77, name});
    }
    // Adds a row through the list, typing name into its editor (none: nothing typed) and
    // closing it with OK or Cancel.
    void addInEditor(const QString &name, bool ok)
    {
        test::WhenModalShown([name, ok](QDialog *dialog) {
            if (!name.isEmpty())
                type(dialog, name);
            ok ? dialog->accept() : dialog->reject();
        });
        m_list->bt_AddClick();
    }
    QStringList names()
    {
        QStringList result;
        for (int row = 0; row < m_rows.RecordCount(); ++row)
            result << m_rows.RowValue(row, 2).toString();
        return result;
    }
    QStringList checkMessages()
    {
        SyntaxChecker().BeginCheck(nullptr);
        m_list->CheckData();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        return texts;
    }

    TMemoryDataSet m_rows;
    TIndexList m_index;
    std::unique_ptr<TfrmCustomList> m_list;
    test::ScopedScriptedMessages m_messages;
};

TEST_P(CustomList, AddsRowsWithTheirKeysAndKeepsOnlyConfirmedChanges)
{
    // A new row typed and confirmed stays, with a key of the counter and the parent's key.
    addInEditor(u"First"_s, true);
    ASSERT_EQ(names(), QStringList{u"First"_s});
    EXPECT_TRUE(m_list->Modified());
    m_rows.First();
    const int key = m_rows.FieldByName(u"list_row_id"_s).AsInteger();
    EXPECT_GT(key, 0);
    EXPECT_EQ(m_rows.FieldByName(u"parent_id"_s).AsInteger(), 77);
    EXPECT_EQ(m_index.GetIndex(u"list_row_id"_s), key);
    EXPECT_EQ(m_rows.State(), TDataSetState::Browse);

    // Added and confirmed without a change, or cancelled after typing: the row goes again.
    m_list->ClearModified();
    addInEditor(QString(), true);
    addInEditor(u"Second"_s, false);
    EXPECT_EQ(names(), QStringList{u"First"_s});
    EXPECT_FALSE(m_list->Modified());

    // Cancel after changing an existing row puts its old value back.
    test::WhenModalShown([](QDialog *dialog) {
        type(dialog, u" changed"_s);
        dialog->reject();
    });
    m_list->bt_EditClick();
    EXPECT_EQ(names(), QStringList{u"First"_s});
    EXPECT_FALSE(m_list->Modified());
    test::WhenModalShown([](QDialog *dialog) {
        type(dialog, u"!"_s);
        dialog->accept();
    });
    m_list->bt_EditClick();
    EXPECT_EQ(names(), QStringList{u"First!"_s});
    EXPECT_TRUE(m_list->Modified());
    // The computed column shows the name's length beside it.
    EXPECT_EQ(m_list->grid()->DataModel()->index(0, 3).data().toString(), u"6"_s);
}

TEST_P(CustomList, AListWithoutAnEditorRefusesToAddOrEditAndSaysWhy)
{
    addRows({u"Одна"_s});
    m_list->SetItemClass({});
    const QString refusal =
        u"Строки списка \"Строки\" изменить нельзя: для него не задан редактор строк"_s;
    m_list->bt_AddClick();
    ASSERT_FALSE(m_messages->Shown().isEmpty());
    EXPECT_EQ(m_messages->Shown().last(), refusal);
    m_list->bt_EditClick();
    EXPECT_EQ(m_messages->Shown().size(), 2);
    EXPECT_EQ(m_messages->Shown().last(), refusal);
    EXPECT_EQ(names(), QStringList{u"Одна"_s});
    EXPECT_FALSE(m_list->Modified());
}

TEST_P(CustomList, MaxCountTurnsAddingOffUntilARowIsDeleted)
{
    addRows({u"Одна"_s});
    m_list->SetMaxCount(1);
    EXPECT_FALSE(m_list->bt_Add()->isEnabled());
    m_list->bt_AddClick(); // stopped silently: no editor is shown
    EXPECT_EQ(m_rows.RecordCount(), 1);
    m_messages->QueueAnswer(IDYES);
    m_list->bt_DelClick();
    EXPECT_EQ(m_messages->Shown().last(), u"Вы уверены, что хотите удалить строку?"_s);
    EXPECT_TRUE(m_rows.IsEmpty());
    EXPECT_TRUE(m_list->bt_Add()->isEnabled());
    EXPECT_TRUE(m_list->Modified());
}

TEST_P(CustomList, ReadOnlyAndViewOnlyListsChangeNothing)
{
    addRows({u"Одна"_s});
    const struct
    {
        const char *name;
        std::function<void(TfrmCustomList &)> set;
        bool buttonsShown;
    } cases[] = {
        {"read-only", [](TfrmCustomList &list) { list.SetReadOnly(true); }, true},
        {"view-only", [](TfrmCustomList &list) { list.SetViewOnly(true); }, false},
        // A page switched read-only reaches the list through its view-only switch.
        {"page read-only", [](TfrmCustomList &list) { SetReadOnlyRecursive(&list, true); },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_list->SetViewOnly(false);
        m_list->SetReadOnly(false);
        c.set(*m_list);
        EXPECT_TRUE(m_list->ReadOnly());
        EXPECT_EQ(!m_list->Panel5()->isHidden(), c.buttonsShown);
        EXPECT_FALSE(m_list->bt_Add()->isEnabled());
        EXPECT_FALSE(m_list->bt_Del()->isEnabled());
        // No editor may open: a modal dialog would wait for ever.
        m_messages->QueueAnswer(IDYES);
        m_list->bt_AddClick();
        m_list->bt_EditClick();
        m_list->gridDblClick();
        m_list->bt_DelClick();
        EXPECT_EQ(names(), QStringList{u"Одна"_s});
        EXPECT_FALSE(m_list->Modified());
    }
    m_list->SetViewOnly(false);
    EXPECT_FALSE(m_list->ReadOnly());
    EXPECT_TRUE(m_list->bt_Add()->isEnabled());
}

TEST_P(CustomList, CountMessagesFillTheirPlaceholdersAfreshOnEveryRun)
{
    addRows({u"Одна"_s});
    m_list->SetMinCount(2);
    m_list->MinCountMessage =
        u"Нужно %MinEntries строк%NumeralSuffix, а есть %CurEntries; %MinEntries/%CurEntries"_s;
    const QString expected = u"Нужно 2 строка, а есть 1; 2/1"_s;
    EXPECT_EQ(checkMessages(), QStringList{expected});
    EXPECT_EQ(checkMessages(), QStringList{expected});

    m_list->SetMinCount(0);
    m_list->SetMaxCount(10);
    m_rows.Delete();
    for (int i = 0; i < 11; ++i)
        addRows({u"Строка %1"_s.arg(i)});
    // The count errors leave the answer to the rows.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_TRUE(m_list->CheckData());
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    const TRecError &error = SyntaxChecker().Results().GetItem(0);
    EXPECT_EQ(error.Text, u"Допускается указать максимум 10 элементов списка"_s);
    EXPECT_EQ(error.Level, lvError);
    EXPECT_EQ(error.Control, m_list->grid());
    m_list->SetMaxCount(0);
    m_list->SetMinCount(21);
    m_list->MinCountMessage.clear();
    EXPECT_EQ(checkMessages(),
              QStringList{u"Необходимо указать как минимум 21 элемент списка"_s});
}

TEST_P(CustomList, AnErrorOfARowLeadsToThatRow)
{
    addRows({u"Первая"_s, u"Вторая"_s, u"плохо"_s, u"Четвертая"_s});
    for (m_rows.First(); !m_rows.Eof(); m_rows.Next()) {
        m_rows.Edit();
        m_rows.FieldByName(u"list_row_id"_s).SetValue(m_rows.RecNo() * 10);
        m_rows.Post();
    }
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(m_list->CheckData());
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    const TRecError &error = SyntaxChecker().Results().GetItem(0);
    EXPECT_EQ(error.Text, u"Плохое имя"_s);
    EXPECT_EQ(error.Control, m_list->grid());
    EXPECT_EQ(error.KeyField, u"list_row_id"_s);
    EXPECT_EQ(error.KeyValue.toInt(), 30);
    EXPECT_EQ(m_rows.RecNo(), 1);
    EXPECT_EQ(m_list->CheckForm(), nullptr);
    SyntaxChecker().GoToError(0, false);
    EXPECT_EQ(m_rows.RecNo(), 3);

    // An editor class that lists do not validate row by row: only the counts are checked.
    m_list->SetItemClass(TItemClass::Of<TfrmUncheckedItem>());
    m_list->SetMinCount(5);
    EXPECT_EQ(checkMessages(),
              QStringList{u"Необходимо указать как минимум 5 элементов списка"_s});
    SyntaxChecker().EndCheck();
}

TEST_P(CustomList, Picture)
{
    addRows({u"Первая"_s, u"Вторая строка"_s});
    m_list->show();
    test::TShotFolder shots;
    shots.Save(*m_list, u"custom_list"_s);
    m_list->SetViewOnly(true);
    shots.Save(*m_list, u"custom_list_view_only"_s);
    EXPECT_EQ(m_list->lbCaption()->text(), u"Строки"_s);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, CustomList,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
