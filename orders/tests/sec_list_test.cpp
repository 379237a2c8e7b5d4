// The securities list and its line dialog: what the dialog refuses, the lists of one document,
// the checks, numbering and writing the lines back; the dialog as wide as its title.

#include "order_test_pages.h"

#include <orders/edit_sec_line.h>
#include <orders/order_types/order_type_table.h>
#include <orders/sec_list.h>
#include <orders/sec_list_table.h>

#include <documents/lookups/order_fillers.h>
#include <foundation/data/field.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/title_width.h>
#include <ui/grid/filtered_grid.h>
#include <ui/tests/modal_dialog.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Runs each test on both database kinds with one editable order of type 10 (m_docId) and two
// securities, RU0001 and RU0002. A test opens one or more lists on that order, drives the line
// dialog through its own widgets, and then looks at the list, at the messages shown or at the rows
// of order_sec.
class SecListTest : public test::OrderEditingTest
{
protected:
    // The test's fillers go in before the base set-up and before the early return, so
    // m_programFillers already holds the program's own when TearDown puts them back, even if the
    // database was not ready.
    void SetUp() override
    {
        // The list columns as the program fills them: order 10's filler, from its record.
        auto fillers = std::make_unique<TFillFieldsForOrderList>();
        for (const TOrderTypeRecord &record : OrderTypeRecords()) {
            // Filler is dereferenced on the next line, so a record without one must be passed over
            // here.
            if (record.TypeCode == u"10"_s && record.Filler)
                fillers->Register(record.TypeCode, OrderFieldFiller(*record.Filler));
        }
        m_programFillers = SetFillFieldsForOrderList(std::move(fillers));
        OrderEditingTest::SetUp();
        // When the base fixture is not ready nothing is inserted, and m_docId stays 0.
        if (!m_ready)
            return;
        Exec(u"insert into securities (security_c, short_name, dc) values "
             "('RU0001', 'Акции А', 'QVT'), ('RU0002', 'Облигации Б', 'QVT')"_s);
        m_docId = AddOrder(u"10"_s, TDocStatus::dsEdit, {});
    }

    // Types text into the dialog's edit as the user would, replacing what it holds, key by key:
    // the dialog checks every keystroke (a discount past 100 undoes the last one).
    static void Type(const TfrmEditSecLine &dialog, const QString &edit, const QString &text)
    {
        // Selecting everything first makes the first key replace the old text. An empty text has
        // no keys to send, so the Delete key clears the selection instead; without that branch the
        // old text would stay.
        QLineEdit *line = dialog.Edit(edit);
        line->setFocus();
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Delete);
        else
            QTest::keyClicks(line, text);
    }
    // Goes through the button and not accept(), so the dialog's own checks run and can keep it
    // open.
    static void ClickOk(QDialog *dialog)
    {
        dialog->findChild<QPushButton *>(u"BitBtn1"_s)->click();
    }
    // Meant only for the dialog that a list's Add opens: the cast gives null for a dialog of
    // another class.
    static TfrmEditSecLine &LineDialog(QDialog *dialog)
    {
        return *qobject_cast<TfrmEditSecLine *>(dialog);
    }
    // Writes the row straight to order_sec, past the list and its dialog, so it must run before
    // the list is opened. An empty dir is stored as NULL and not as an empty text, and an invalid
    // QVariant as quantity gives a line without a quantity.
    void AddRow(const QString &dir, const QString &code, const QVariant &quantity)
    {
        Exec(u"insert into order_sec (doc_id, sec_dir, sec_code, quantity) "
             "values (:d, :dir, :c, :q)"_s,
             {{u"d"_s, m_docId},
              {u"dir"_s, dir.isEmpty() ? QVariant() : QVariant(dir)},
              {u"c"_s, code},
              {u"q"_s, quantity}});
    }
    // Saves the lists as the editor does: inside one transaction, then accepted.
    static void SaveLists(std::initializer_list<TfrmSecList *> lists)
    {
        // The lists share one transaction, so their lines are stored together or not at all.
        // SaveCommitted comes only after Commit: if a Save throws, neither is reached and no list
        // is told that its lines are stored.
        TTransactionScope transaction;
        for (TfrmSecList *list : lists)
            list->Save();
        transaction.Commit();
        for (TfrmSecList *list : lists)
            list->SaveCommitted();
    }
    // Gives an empty string when nothing was shown, so a missing message fails the comparison and
    // does not read the last item of an empty list.
    QString LastShown() const
    {
        const QStringList &shown = (*m_messages)->Shown();
        return shown.isEmpty() ? QString() : shown.last();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the base fixture is taken down while the test's fillers are
        // still installed, then the program's come back.
        OrderEditingTest::TearDown();
        SetFillFieldsForOrderList(std::move(m_programFillers));
    }

    // Parent of the lists. The lists are locals of the tests and are destroyed first, which takes
    // them out of this widget's children, so nothing is deleted twice.
    QWidget m_host;
    int m_docId = 0;
    std::unique_ptr<TFillFieldsForOrderList> m_programFillers;
};

// One run of the dialog goes through the four refusals and then an accepted quantity, which also
// shows that a refusal leaves the dialog usable. The saved lines are then read back by a second
// list and by the order's summary.
TEST_P(SecListTest, TheDialogTakesOnlyPositiveQuantitiesAndWritesThemExactly)
{
    TfrmSecList list(&m_host);
    list.Open(m_docId, 0, 0, QString());
    struct Case
    {
        const char16_t *typed;
        const char16_t *refusal; // null: accepted
    };
    // The empty text reaches the dialog through the Delete branch of Type. Zero and -2 share a
    // message, while "abc" is refused as not being a number.
    static constexpr Case refused[] = {
        {u"", u"Заполните поле количество!"},
        {u"0", u"Количество ценных бумаг должно быть больше нуля"},
        {u"abc", u"Неверно заполнено поле «Количество»"},
        {u"-2", u"Количество ценных бумаг должно быть больше нуля"},
    };
    // Comma and point must both end up as "1.5" in the field. Each pass adds a line with the same
    // code, so the list holds two lines afterwards: the dialog does not refuse a repeated code,
    // which is left to SyntaxCheck.
    for (const QString &accepted : {u"1,5"_s, u"1.5"_s}) {
        SCOPED_TRACE(accepted.toStdString());
        bool shot = false;
        // Has to be set up before bt_AddClick, because the dialog runs inside that call. The
        // lambda may capture locals by reference since they outlive the click.
        test::WhenModalShown([&](QDialog *dialog) {
            Type(LineDialog(dialog), u"edSecCode"_s, u"RU0001"_s);
            for (const Case &c : refused) {
                SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
                Type(LineDialog(dialog), u"edSecQuantity"_s, QString::fromUtf16(c.typed));
                ClickOk(dialog);
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(LastShown(), QString::fromUtf16(c.refusal));
            }
            Type(LineDialog(dialog), u"edSecQuantity"_s, accepted);
            // Taken before the final OK, which closes the dialog. The result is kept in shot and
            // checked after the click, so the test also fails if the lambda did not run.
            shot = test::TShotFolder::HasContent(test::TShotFolder().Save(*dialog, u"sec_line"_s));
            ClickOk(dialog);
            EXPECT_FALSE(dialog->isVisible());
        });
        list.bt_AddClick();
        EXPECT_TRUE(shot);
        EXPECT_EQ(list.Table().FieldByName(u"quantity"_s).AsString(), u"1.5"_s);
        EXPECT_EQ(list.Table().FieldByName(u"sec_code"_s).AsString(), u"RU0001"_s);
    }
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.IsModified());

    // The lines reach order_sec and come back, and the order's summary reads them.
    SaveLists({&list});
    EXPECT_FALSE(list.IsModified());
    // A fresh list on the same order sees only what reached the database, not what the first list
    // still holds in memory.
    TfrmSecList again(&m_host);
    again.Open(m_docId, 0, 0, QString());
    ASSERT_EQ(again.Count(), 2);
    const int name = again.Table().FieldByName(u"short_name"_s).Index();
    const int quantity = again.Table().FieldByName(u"quantity"_s).Index();
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(again.Table().RowText(row, quantity, false), u"1.5"_s);
        // The name was not typed in the dialog: it is the one SetUp gave to RU0001 in securities.
        EXPECT_EQ(again.Table().RowText(row, name, true), u"Акции А"_s);
    }
    m_host.resize(520, 180);
    again.resize(520, 180);
    EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(again, u"sec_list"_s)));
    // Uses the filler registered in SetUp for type 10. It joins the lines with "; ", so two lines
    // of 1.5 give "RU0001 1.5шт.; RU0001 1.5шт.".
    GetFillFieldsForOrderList().FillFields(m_docId);
    EXPECT_EQ(Value(u"select sec_code_count from orders where doc_id = :d"_s, {{u"d"_s, m_docId}}),
              QVariant(u"RU0001 1.5шт.; RU0001 1.5шт."_s));
}

// The line dialog's layout fixes its size to its inputs; its title, which changes with the
// list's mode, still fits the title bar.
TEST_P(SecListTest, TheDialogIsAsWideAsItsTitleInEveryMode)
{
    const test::TShotFolder shots;
    // A new list is opened for each mode, because the mode is an argument of Open and decides the
    // title of the dialog.
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        TfrmSecList list(&m_host);
        list.Open(m_docId, mode, 0, QString());
        bool shown = false;
        test::WhenModalShown([&](QDialog *dialog) {
            shown = true;
            EXPECT_GE(dialog->width(), WindowTitleWidth(*dialog))
                << dialog->windowTitle().toStdString();
            EXPECT_TRUE(test::TShotFolder::HasContent(
                shots.SaveWithTitleBar(*dialog, u"sec_line_mode_%1"_s.arg(mode))));
            dialog->reject();
        });
        list.bt_AddClick();
        // Without this a mode whose Add opened no dialog would pass with nothing measured.
        EXPECT_TRUE(shown);
    }
}

// Mode 2 offers the discount edit. The two texts are typed into the same dialog: 100 is the
// highest value allowed and stays without a message, while 100.5 loses its last key.
TEST_P(SecListTest, DiscountsAbove100AreUndone)
{
    TfrmSecList list(&m_host);
    list.Open(m_docId, 2, 0, QString());
    QStringList texts;
    QStringList shown;
    test::WhenModalShown([&](QDialog *dialog) {
        for (const QString &typed : {u"100"_s, u"100.5"_s}) {
            // Only messages added after this point belong to the text being typed; the service
            // keeps those of earlier steps as well.
            const qsizetype before = (*m_messages)->Shown().size();
            Type(LineDialog(dialog), u"edDiscount_i"_s, typed);
            texts << LineDialog(dialog).Edit(u"edDiscount_i"_s)->text();
            shown << (*m_messages)->Shown().mid(before);
        }
        dialog->reject();
    });
    list.bt_AddClick();
    // "100." is the text before the last key stroke: the change that went past 100 is undone.
    EXPECT_EQ(texts, (QStringList{u"100"_s, u"100."_s}));
    // One message for both texts: "100" gave none, and of the keys of "100.5" only the final 5
    // went over the limit.
    EXPECT_EQ(shown, QStringList{u"Значение должно быть > 0 и <= 100%"_s});
}

// The row added beforehand gives the list a record to return to. The dialog is filled with valid
// values, so it is the cancel button alone that keeps the new line out.
TEST_P(SecListTest, CancellingANewLineLeavesTheListAsItWas)
{
    AddRow(QString(), u"RU0002"_s, u"3"_s);
    TfrmSecList list(&m_host);
    list.Open(m_docId, 0, 0, QString());
    test::WhenModalShown([&](QDialog *dialog) {
        Type(LineDialog(dialog), u"edSecCode"_s, u"RU0001"_s);
        Type(LineDialog(dialog), u"edSecQuantity"_s, u"7"_s);
        dialog->findChild<QPushButton *>(u"BitBtn2"_s)->click();
    });
    list.bt_AddClick();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Table().FieldByName(u"sec_code"_s).AsString(), u"RU0002"_s);
    EXPECT_FALSE(list.IsModified());
}

// Three lines break two rules: RU0001 stands twice, and RU0002 has no quantity though sec_checks
// requires it. The repeated code must be reported once, not once for each line that has it.
TEST_P(SecListTest, ChecksGiveOneErrorPerRepeatedCodeAndTheRulesOfEachLine)
{
    // The variant '1' of this rule is the one passed to SyntaxCheck below, and the descriptor ties
    // it to order type 10.
    Exec(u"insert into sec_checks (order_desc_id, variant, field_name, required, length, "
         "caption, check_type) values (:od, '1', 'quantity', 1, 0, 'Количество', null)"_s,
         {{u"od"_s, Descriptor(u"10"_s)}});
    AddRow(QString(), u"RU0001"_s, u"1"_s);
    AddRow(QString(), u"RU0002"_s, QVariant());
    AddRow(QString(), u"RU0001"_s, u"2"_s);
    TfrmSecList list(&m_host);
    list.Open(m_docId, 0, 0, QString());

    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_EQ(list.SyntaxCheck(3, u"1"_s), lvError);
    const TListError &results = SyntaxChecker().Results();
    ASSERT_EQ(results.Count(), 2);
    EXPECT_EQ(results.GetItem(0).Text, u"Обязательное поле \"Количество\" должно быть заполнено"_s);
    // The key value is the security code, which tells which line an error is about.
    EXPECT_EQ(results.GetItem(0).KeyValue, QVariant(u"RU0002"_s));
    EXPECT_EQ(results.GetItem(1).Text, u"Повторно указан код бумаги RU0001"_s);
    for (int i = 0; i < results.Count(); ++i) {
        // The page index is the 3 given to SyntaxCheck, and the control is the list's grid.
        EXPECT_EQ(results.GetItem(i).PageIndex, 3);
        EXPECT_EQ(results.GetItem(i).Control.data(), static_cast<QWidget *>(list.Grid()));
    }

    // A list limited to one line refuses a second one and fails its check with its text.
    list.MaxLines = 1;
    list.MaxLinesWarning = u"Допускается одна бумага"_s;
    // No dialog is awaited here: with three lines against a limit of one, Add shows the warning
    // and returns before a dialog would open.
    list.bt_AddClick();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(LastShown(), list.MaxLinesWarning);
    // Starts a new set of results. The count of 1 below shows that the two earlier errors are
    // gone, and that a list over its limit reports only the limit, not the missing quantity or the
    // repeated code as well.
    SyntaxChecker().BeginCheck(nullptr);
    list.SyntaxCheck(3, u"1"_s);
    ASSERT_EQ(SyntaxChecker().Results().Count(), 1);
    EXPECT_EQ(SyntaxChecker().Results().GetItem(0).Text, list.MaxLinesWarning);
    SyntaxChecker().EndCheck();
}

// The order has one line of direction C, one of D and one with none. The credit list gains a line
// and the debit list loses its only one; saving both must leave the line without a direction as it
// was.
TEST_P(SecListTest, ListsOfTwoDirectionsShowAndSaveOnlyTheirOwnLines)
{
    AddRow(u"C"_s, u"RU0001"_s, u"1"_s);
    AddRow(u"D"_s, u"RU0002"_s, u"2"_s);
    AddRow(QString(), u"RU0002"_s, u"9"_s);
    TfrmSecList credit(&m_host);
    TfrmSecList debit(&m_host);
    credit.Open(m_docId, 0, 0, u"C"_s);
    debit.Open(m_docId, 0, 0, u"D"_s);
    EXPECT_EQ(credit.Count(), 1);
    EXPECT_EQ(debit.Count(), 1);

    test::WhenModalShown([&](QDialog *dialog) {
        Type(LineDialog(dialog), u"edSecCode"_s, u"RU0002"_s);
        Type(LineDialog(dialog), u"edSecQuantity"_s, u"4"_s);
        ClickOk(dialog);
    });
    credit.bt_AddClick();
    (*m_messages)->QueueAnswer(IDYES);
    // The deletion asks first, so the answer has to be queued before this call.
    debit.bt_DelClick();
    EXPECT_EQ(LastShown(), u"Вы уверены, что хотите удалить строку ?"_s);
    SaveLists({&credit, &debit});

    const auto lines = [this](const QString &condition) {
        return Value(u"select count(*) from order_sec where doc_id = :d and "_s + condition,
                     {{u"d"_s, m_docId}})
            .toInt();
    };
    // One line of C was there and one was added, which gives 2. D had one and lost it, which gives
    // 0.
    EXPECT_EQ(lines(u"sec_dir = 'C'"_s), 2);
    EXPECT_EQ(lines(u"sec_dir = 'C' and sec_code = 'RU0002' and quantity = '4'"_s), 1);
    EXPECT_EQ(lines(u"sec_dir = 'D'"_s), 0);
    EXPECT_EQ(lines(u"sec_dir is null and quantity = '9'"_s), 1);
}

// In mode 4 a line is a section code. An empty list passes the check with level 0 and no results,
// and sec_id is expected to be 1, 2, 3 in the order the lines were added.
TEST_P(SecListTest, AnEmptySectionListPassesAndItsLinesAreNumberedAtSave)
{
    TfrmSecList list(&m_host);
    list.Open(m_docId, 4, 0, QString());
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_EQ(list.SyntaxCheck(0, u"1"_s), 0);
    EXPECT_EQ(SyntaxChecker().Results().Count(), 0);
    SyntaxChecker().EndCheck();

    test::WhenModalShown([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Задайте код раздела"_s);
        // OK on the empty dialog is refused and leaves it open, so the section can be typed and
        // confirmed in the same run.
        ClickOk(dialog);
        EXPECT_EQ(LastShown(), u"Заполните поле Раздел!"_s);
        Type(LineDialog(dialog), u"edSection"_s, u"S-ONE"_s);
        ClickOk(dialog);
    });
    list.bt_AddClick();
    // These two lines go into the table past the dialog, so the test sets doc_id itself. It sets
    // no sec_id, which leaves the numbering to Save.
    for (const QString &section : {u"S-TWO"_s, u"S-THREE"_s}) {
        list.Table().Append();
        list.Table().FieldByName(u"doc_id"_s).SetValue(m_docId);
        list.Table().FieldByName(u"section_code"_s).SetValue(section);
        list.Table().Post();
    }
    SaveLists({&list});
    // Each section is paired with its own number, so the count reaches 3 only if all three numbers
    // are right; swapping two of them would give 1.
    EXPECT_EQ(Value(u"select count(*) from order_sec where doc_id = :d and ((section_code = "
                    "'S-ONE' and sec_id = 1) or (section_code = 'S-TWO' and sec_id = 2) or "
                    "(section_code = 'S-THREE' and sec_id = 3))"_s,
                    {{u"d"_s, m_docId}}),
              QVariant(3));
}

// Makes every test above run once for SQLite and once for PostgreSQL, with the kind in the test's
// name.
INSTANTIATE_TEST_SUITE_P(BothKinds, SecListTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
