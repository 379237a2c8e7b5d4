/*
 * Runs a sample directory editor and a sample frame over small sets of rows and pins what their
 * base classes do about key uniqueness, field checks, check mode and read-only state. Controls are
 * bound to dataset fields, and the checks named for those fields decide both the look of a control
 * and the messages. Messages go to the shared SyntaxChecker, so a test that reads them opens a run
 * with BeginCheck and closes it with EndCheck. The database rows are chosen so that each passes or
 * fails for one known reason.
 */
#include <ui/forms/directory_item_base.h>

#include "ui_directory_item_sample.h"
#include <tests/support/widget_shot.h>

#include <foundation/widgets/data/field_binder.h>
#include <foundation/data/memory_dataset.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <tests/support/test_databases.h>
#include <ui/checks/check_collection.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/controls/component_state.h>
#include <ui/forms/frame_base.h>

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// A directory editor of code, name and note: the code is required, the name recommended and
// the note must stay empty.
class TfrmSampleItem final : public TfrmDirectoryItemBase
{
public:
    // The body is built first because the bindings need its controls. The key fields and the
    // bindings are in place before FormCreate runs.
    explicit TfrmSampleItem(const QString &keyFields = u"code"_s)
        : ui(std::make_unique<Ui::TfrmSampleItem>())
    {
        ui->setupUi(pnBody());
        setWindowTitle(u"Элемент справочника"_s);
        KeyFields = keyFields;
        DataSource().Bind(ui->edCode, u"code"_s);
        DataSource().Bind(ui->edName, u"name"_s);
        DataSource().Bind(ui->edNote, u"note"_s);
        FormCreate();
    }

    Ui::TfrmSampleItem &form() const { return *ui; }
    // CheckBeforeSave reports through its reference argument. An empty text means that it has no
    // objection.
    QString beforeSaveText()
    {
        QString text;
        CheckBeforeSave(text);
        return text;
    }

protected:
    void SetupChecks(TDataSet *dataSet) override
    {
        TfrmDirectoryItemBase::SetupChecks(dataSet);
        GetChecks().AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckRequired);
        GetChecks().AddCheck(u"name"_s, u"Наименование"_s, TCheckKind::ckRecommended);
        GetChecks().AddCheck(u"note"_s, u"Примечание"_s, TCheckKind::ckMustBeEmpty);
    }

private:
    std::unique_ptr<Ui::TfrmSampleItem> ui;
};

class DirectoryItem : public test::OnBothDatabases
{
protected:
    void SetUp() override
    {
        OnBothDatabases::SetUp();
        // A skip raised in the base SetUp returns from that function only, so this one has to stop
        // by itself before it uses the database.
        if (IsSkipped())
            return;
        createScratchTable(u"dir_items"_s, u"id integer primary key, code varchar(20), "
                                           "name varchar(60), note varchar(20)"_s);
        // Rows 1 and 3 hold one code in different letter case, outside ASCII, so a plain byte
        // comparison would miss the clash. Row 2 lacks the recommended name and row 4 the required
        // code.
        exec(u"insert into dir_items (id, code, name) values (1, 'Ёлка', 'Первая'), "
             "(2, 'Сосна', null), (3, 'ёЛКА', 'Вторая'), (4, null, 'Без кода')"_s);
        m_set.SetConnectionName(m_db->connectionName());
        m_set.SetSQL(u"select * from dir_items order by id"_s);
        m_set.Open();
    }

    void moveTo(int id) { ASSERT_TRUE(m_set.Locate(u"id"_s, id)); }

    TSqlDataSet m_set;
};

// The earlier row wins: row 1 passes although row 3 repeats its code, and row 3 is refused. With
// CODE;name row 3 passes because its name differs, which needs the field names to match in any
// case. Row 4 fails on its null code, in the plural wording once the key has two fields. An empty
// key list turns the check off.
TEST_P(DirectoryItem, RefusesKeysHeldByAnEarlierRowInAnyCaseAndNullKeys)
{
    const QString single = u"Неуникальное значение в ключевом поле"_s;
    const QString plural = u"Неуникальные значения в ключевых полях"_s;
    struct Case
    {
        QString keyFields;
        int id;
        QString text;
    };
    const Case cases[] = {
        {u"code"_s, 1, {}},     {u"code"_s, 2, {}},      {u"code"_s, 3, single},
        {u"code"_s, 4, single}, {u"CODE;name"_s, 3, {}}, {u"code;name"_s, 4, plural},
        {QString(), 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.keyFields + u' ' + QString::number(c.id)).toStdString());
        TfrmSampleItem editor(c.keyFields);
        moveTo(c.id);
        editor.SetDataSet(&m_set);
        EXPECT_EQ(editor.IsKeyUnique(), c.text.isEmpty());
        EXPECT_EQ(editor.beforeSaveText(), c.text);
    }

    // The row being edited is compared with what it holds now; a filter hides no row.
    TfrmSampleItem editor;
    editor.SetDataSet(&m_set);
    // The filter drops row 1, yet row 2 must still be refused when it takes that row's code in
    // capitals. Row 3 has the code too but comes later, so the hidden row is the one that clashes.
    m_set.SetOnFilterRecord([](TDataSet &set) { return set.FieldByName(u"id"_s).AsInteger() > 1; });
    m_set.SetFiltered(true);
    moveTo(2);
    m_set.Edit();
    m_set.FieldByName(u"code"_s).SetAsString(u"ЁЛКА"_s);
    EXPECT_FALSE(editor.IsKeyUnique());
    m_set.FieldByName(u"code"_s).SetAsString(u"Ель"_s);
    EXPECT_TRUE(editor.IsKeyUnique());
    m_set.Cancel();
    // An appended row counts as later than the stored ones, so сосна clashes with row 2.
    // DeleteRecord on this unposted row has to end the insert and leave the dataset browsing.
    m_set.Append();
    m_set.FieldByName(u"code"_s).SetAsString(u"сосна"_s);
    EXPECT_FALSE(editor.IsKeyUnique());
    EXPECT_TRUE(editor.IsModified());
    editor.DeleteRecord();
    EXPECT_EQ(m_set.State(), TDataSetState::Browse);
}

// The walk begins on row 3, so a cursor left at the first or last row would be noticed. Rows 2 and
// 4 give one message each, in id order. The repeated code of row 3 adds none: this run reports
// field checks, not key uniqueness.
TEST_P(DirectoryItem, CheckModeValidatesEveryRowWithoutShowingTheEditor)
{
    moveTo(3);
    TfrmSampleItem *made = nullptr;
    SyntaxChecker().BeginCheck(nullptr);
    const bool passed = TfrmDirectoryItemBase::CheckRowsWithEditor(
        [&made] {
            auto editor = std::make_unique<TfrmSampleItem>();
            made = editor.get();
            // Clears the pointer when the editor dies, so a null afterwards proves that the editor
            // made by the factory was destroyed.
            QObject::connect(made, &QObject::destroyed, [&made] { made = nullptr; });
            return editor;
        },
        m_set);
    EXPECT_FALSE(passed);
    QStringList lines;
    for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
        lines.append(SyntaxChecker().Results().GetItem(i).Text);
    EXPECT_EQ(lines, (QStringList{u"Поле \"Наименование\" желательно к заполнению"_s,
                                  u"Обязательное поле \"Код\" должно быть заполнено"_s}));
    EXPECT_EQ(made, nullptr) << "the editor is gone";
    EXPECT_EQ(m_set.FieldByName(u"id"_s).AsInteger(), 3) << "the cursor comes back";
    SyntaxChecker().EndCheck();

    // Check mode switches the editor's data source off and back on.
    TfrmSampleItem editor;
    // The cursor is back on row 3, so the controls take ёЛКА. With the source off, neither the
    // move to row 1 nor a second SetDataSet changes that text; EndCheckMode brings in Ёлка.
    editor.SetDataSet(&m_set);
    editor.BeginCheckMode();
    EXPECT_TRUE(editor.CheckMode());
    EXPECT_FALSE(editor.DataSource().Enabled());
    moveTo(1);
    editor.SetDataSet(&m_set);
    EXPECT_EQ(editor.form().edCode->text(), u"ёЛКА"_s) << "the controls rest";
    editor.EndCheckMode();
    EXPECT_FALSE(editor.CheckMode());
    EXPECT_TRUE(editor.DataSource().Enabled());
    EXPECT_EQ(editor.form().edCode->text(), u"Ёлка"_s);
    EXPECT_FALSE(editor.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Databases, DirectoryItem,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

// The row has neither code nor note: the code control takes the required colour, the note control
// is locked by its must-be-empty check, and the merely recommended name stays editable.
TEST(DirectoryItemShot, RequiredAndMarkedFields)
{
    test::TempSqliteDatabase db;
    ASSERT_EQ(test::CreateScratchTable(db.db(), u"dir_items"_s,
                                       u"id integer primary key, code varchar(20), "
                                       "name varchar(60), note varchar(20)"_s),
              QString());
    ASSERT_EQ(test::ExecSql(db.db(), u"insert into dir_items values (1, null, 'Сосна', null)"_s),
              QString());
    TSqlDataSet set;
    set.SetConnectionName(db.connectionName());
    set.SetSQL(u"select * from dir_items"_s);
    set.Open();
    TfrmSampleItem editor;
    editor.SetDataSet(&set);
    editor.show();
    EXPECT_EQ(ControlColor(editor.form().edCode), RequiredColor());
    EXPECT_TRUE(editor.form().edNote->isReadOnly());
    EXPECT_FALSE(editor.form().edName->isReadOnly());
    EXPECT_EQ(editor.focusWidget(), editor.form().edCode) << "the first control of the body";
    const test::TShotFolder shots;
    EXPECT_TRUE(test::TShotFolder::HasContent(shots.Save(editor, u"directory_item"_s)));
    editor.hide();
}

// A frame of code and name over its own binder.
class TSampleFrame final : public TFrameBaseTypeF
{
public:
    explicit TSampleFrame(QWidget *parent = nullptr)
        : TFrameBaseTypeF(parent)
    {
        setObjectName(u"frSample"_s);
        edCode = new QLineEdit(this);
        edName = new QLineEdit(this);
        ds().Bind(edCode, u"code"_s);
        ds().Bind(edName, u"name"_s);
    }
    void AddUnboundCheck(const TCustomCheckItem &item) override { unbound.append(item.FieldName); }

    QLineEdit *edCode;
    QLineEdit *edName;
    QStringList unbound;
};

class FrameBase : public ::testing::Test
{
protected:
    FrameBase()
    {
        m_set.AddField(u"code"_s, TFieldType::String, 10);
        m_set.AddField(u"name"_s, TFieldType::String, 40);
        m_set.AppendRecord({u"A1"_s, QVariant()});
        frame = new TSampleFrame(&page);
        frame->SetDataSet(&m_set);
    }

    // Declared before page and therefore destroyed after it: page deletes the frame, which was
    // given this dataset.
    TMemoryDataSet m_set;
    QWidget page;
    TSampleFrame *frame;
};

TEST_F(FrameBase, CheckDataFailsWhileTheRunHoldsAWarning)
{
    frame->GetChecks().AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckRequired);
    frame->GetChecks().AddCheck(u"name"_s, u"Имя"_s, TCheckKind::ckRequiredInBlock);
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_FALSE(frame->CheckData()) << "in use, the block requires its name";
    m_set.Edit();
    m_set.FieldByName(u"name"_s).SetAsString(u"Первый"_s);
    m_set.Post();
    // A new run drops the earlier complaint about the name; with it still held, CheckData would go
    // on failing.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_TRUE(frame->CheckData());
    // This warning does not come from the frame's fields, which are in order, and still makes
    // CheckData fail: the verdict covers the whole run.
    SyntaxChecker().AddError(lvWarning, u"Не указан комментарий"_s, nullptr, 2);
    EXPECT_FALSE(frame->CheckData());
    SyntaxChecker().EndCheck();

    EXPECT_FALSE(frame->IsBlockEmpty());
    m_set.AppendRecord({});
    EXPECT_TRUE(frame->IsBlockEmpty());
    EXPECT_EQ(TFrameBaseTypeF::FindFrameByName(&page, u"FRSAMPLE"_s), frame);
    EXPECT_EQ(TFrameBaseTypeF::FindFrameByName(&page, u"frOther"_s), nullptr);
}

TEST_F(FrameBase, AssignChecksKeepsItsOwnKindsAndHandsOnUnboundFields)
{
    frame->GetChecks().AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckDigits);
    frame->GetChecks().AddCheck(u"name"_s, u"Имя"_s, TCheckKind::ckRequired);
    TCheckCollection source;
    // The capitals must match the field code, while the second field and the message must not be
    // carried over to the copy.
    source.AddCheck(u"CODE"_s, u"Код"_s, TCheckKind::ckRequired, u"name"_s, u"Своё"_s);
    source.AddCheck(u"other"_s, u"Другое"_s, TCheckKind::ckRequired);
    frame->AssignChecks(source, true);
    const TCheckCollection &checks = frame->GetChecks();
    EXPECT_TRUE(checks.HasCheck(u"code"_s, TCheckKind::ckDigits));
    EXPECT_TRUE(checks.HasCheck(u"code"_s, TCheckKind::ckRequired));
    EXPECT_FALSE(checks.HasCheck(u"name"_s, TCheckKind::ckRequired));
    EXPECT_EQ(frame->unbound, QStringList{u"other"_s});
    const auto &copy = dynamic_cast<const TCustomCheckItem &>(
        checks.GetItem(checks.IndexOfCheck(u"code"_s, TCheckKind::ckRequired)));
    EXPECT_TRUE(copy.SecondField.isEmpty());
    EXPECT_TRUE(copy.Message.isEmpty());
    EXPECT_EQ(ControlColor(frame->edCode), RequiredColor()) << "applied";

    frame->ClearChecks(true);
    EXPECT_EQ(frame->GetChecks().Count(), 0);
    EXPECT_NE(ControlColor(frame->edCode), RequiredColor());
}

TEST_F(FrameBase, SetReadOnlyFalseReappliesTheChecksWithTheFramesMode)
{
    frame->GetChecks().AddCheck(u"code"_s, u"Код"_s, TCheckKind::ckRequired);
    SetReadOnlyRecursive(&page, true);
    EXPECT_TRUE(frame->ReadOnlyMode);
    frame->SetReadOnly(true);
    EXPECT_FALSE(frame->edCode->isEnabled());
    EXPECT_TRUE(frame->edName->isReadOnly());

    // Lifting SetReadOnly does not unlock everything: the required code becomes editable again,
    // but the name has no check and stays locked while ReadOnlyMode is on.
    frame->SetReadOnly(false);
    EXPECT_TRUE(frame->ReadOnlyMode) << "SetReadOnly leaves the mode alone";
    EXPECT_TRUE(frame->edCode->isEnabled());
    EXPECT_FALSE(frame->edCode->isReadOnly()) << "a required control is editable";
    EXPECT_EQ(ControlColor(frame->edCode), RequiredColor());
    EXPECT_TRUE(frame->edName->isReadOnly()) << "the rest follows ReadOnlyMode";

    SetReadOnlyRecursive(&page, false);
    EXPECT_FALSE(frame->ReadOnlyMode);
    frame->ApplyChecks();
    EXPECT_FALSE(frame->edName->isReadOnly());
}

} // namespace
} // namespace tarn
