// The report requests 40 to 48 and 4C as a user makes them: created in the new-document dialog
// on each seeded page, filled through the controls, saved and reopened; the kinds of request and
// what each allows, the reporting dates through the registration page, order 4C's panels and
// the third person of its version 2.

#include "order_page_fixture.h"
#include "report_request_fill_table.h"

#include <orders/edit_order.h>
#include <orders/order_editor_factory.h>
#include <orders/order_view_list.h>
#include <orders/pages/db_radio_group.h>

#include <documents/tests/doc_test_database.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <shell/new_doc/new_order_form.h>
#include <tests/support/widget_shot.h>
#include <ui/code_edit/code_edit.h>
#include <ui/edits/exit_checked_edit.h>
#include <ui/qvt_lookup_combo.h>
#include <ui/tests/modal_dialog.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::TOrderCase;
using test::TOrderEntry;

// Fixture for all tests of this file. The usual path is CreateOn for a stored order, OpenEditor
// for its form, input through the controls, Save, and StoredOrNull to read the columns back. The
// constructor sets m_catalog, so the choice is in place before SetUp runs.
class ReportRequestOrdersTest : public test::OrderPageTest
{
protected:
    // The report requests as the schema seeds them.
    ReportRequestOrdersTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        OrderPageTest::SetUp();
        // m_ready is read only after the base class has done its setup; when it is false, nothing
        // is inserted.
        if (!m_ready)
            return;
        AddClientAccountAndSecurity();
        // The codes typed by the shared cases have to exist before a page is filled, so these rows
        // go in here and not in the single tests.
        for (const QString &statement : test::ReportRequestDirectoryStatements())
            Exec(statement);
    }

    // A new order on the descriptor, to the receiver given.
    int CreateOn(int descriptor, const QString &orderType,
                 const QString &receiver = u"QVT000000000"_s)
    {
        // CreateOrderIn gets the order type but no descriptor, so the wanted one is activated
        // first. The type alone would not do: 22071 and 22072 both belong to type 40 but stand for
        // different pages.
        ActivateDescriptor(descriptor);
        const int docId = CreateOrderIn(orderType, u"DEP000000001"_s);
        // The receiver is written straight to the row, past the form. An editor has to be opened
        // after this call to work with it.
        Exec(u"update orders set deposit_c = :r where doc_id = :d"_s,
             {{u"r"_s, receiver}, {u"d"_s, docId}});
        return docId;
    }
    // Sets the dates by SQL, so it has to come before the editor is opened. Both texts are
    // dd.MM.yyyy and give midnight. The creation date is put one day before the execution, for
    // example 14.03.2024 for 15.03.2024, so that the order is never executed before it was
    // created.
    void SetExecution(int docId, const QString &execute, const QString &expire)
    {
        const QDateTime executeAt = QDateTime::fromString(execute, u"dd.MM.yyyy"_s);
        Exec(u"update orders set createdate = :c, execute_dt = :e, expirat_dt = :x "
             "where doc_id = :d"_s,
             {{u"c"_s, executeAt.addDays(-1)},
              {u"e"_s, executeAt},
              {u"x"_s, QDateTime::fromString(expire, u"dd.MM.yyyy"_s)},
              {u"d"_s, docId}});
    }

    // The column's text, "<null>" for null.
    QString StoredOrNull(int docId, const QString &table, const QString &column,
                         bool isDate = false) const
    {
        // Table and column become part of the SQL text and only the id is bound, so a caller
        // passes literal names and quotes a reserved one itself, as in "\"full\"".
        const QVariant value = Value(u"select "_s + column + u" from "_s + table +
                                         u" where doc_id = :d"_s,
                                     {{u"d"_s, docId}});
        // Null is settled before Stored is asked, which keeps it apart from an empty string. It
        // also means that isDate plays no part for a null column.
        return value.isNull() ? u"<null>"_s : Stored(docId, table, column, isDate);
    }
    // Returns the name if the saved picture has content and an empty string if not, so a caller
    // can compare the result with the name or just test it for being empty.
    static QString Picture(TfrmEditOrder &editor, const QString &name)
    {
        editor.show();
        // Showing a widget leaves layout and resize events in the queue; they are delivered now so
        // that the picture has the final layout.
        QApplication::sendPostedEvents();
        return test::TShotFolder::HasContent(test::TShotFolder().Save(editor, name)) ? name
                                                                                     : QString();
    }
    void FillSaveReopen(const TOrderCase &c)
    {
        // The qualification is needed: this one-argument method hides the base class's overload of
        // the same name. The base does the filling, and the lambda tells it how to make the order,
        // with CreateOn's default receiver.
        OrderPageTest::FillSaveReopen(c, [this](const TOrderCase &made) {
            return CreateOn(made.Descriptor, QString::fromUtf16(made.OrderType));
        });
    }
};

TEST_P(ReportRequestOrdersTest, EverySeededPageResolvesToItsClass)
{
    // The class names follow no single pattern: the second page is 40_2View for order 40, 41View2
    // for 41 and 42View1 for 42. They are therefore written out and not built from the uid.
    const std::pair<const char16_t *, const char16_t *> classes[] = {
        {u"40_1", u"TfrmOrder40View"},  {u"40_2", u"TfrmOrder40_2View"},
        {u"41_1", u"TfrmOrder41View"},  {u"41_2", u"TfrmOrder41View2"},
        {u"42_1", u"TfrmOrder42View"},  {u"42_2", u"TfrmOrder42View1"},
        {u"43_1", u"TfrmOrder43View"},  {u"44_1", u"TfrmOrder44View"},
        {u"48_1", u"TfrmOrder48View"},  {u"4C_1", u"TfrmOrder4CView"},
        {u"4C_2", u"TfrmOrder4CView2"},
    };
    for (const auto &[uid, className] : classes) {
        const TOrderViewClass *found = test::ProgramOrderPages().Find(QString::fromUtf16(uid));
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr) << QString::fromUtf16(uid).toStdString();
        EXPECT_EQ(found->ClassName, QString::fromUtf16(className));
    }
}

// The update filters on the order type, so it switches off the descriptors of 4C_1 and 4C_2 alike.
// The list is then read from the dialog's own lookup, as the user would see it.
TEST_P(ReportRequestOrdersTest, TheNewDocumentDialogOffersTheTypesWithAnActiveDescriptor)
{
    // 4C without an active descriptor is no longer offered.
    Exec(u"update order_descriptors set isactive = 'N' where order_type_id = '4C'"_s);
    QStringList offered;
    TfrmNewOrder dialog(TDocTypeExt::dteOrder);
    // The callback is set up before Execute, which runs the modal dialog. It collects the codes
    // into offered by reference and then rejects the dialog, so that Execute returns and no order
    // is made.
    test::WhenModalShown([&](QDialog *shown) {
        auto *code = shown->findChild<TCodeEdit *>(u"ed_ORDER_T_ID"_s);
        ASSERT_TRUE(code->OpenLookup());
        TSqlDataSet &rows = code->GetLookupDataSet();
        // Column 0 of the lookup holds the order type code, the value compared below.
        for (int row = 0; row < rows.RecordCount(); ++row)
            offered << rows.RowValue(row, 0).toString();
        shown->reject();
    });
    dialog.Execute();
    // Checks that these types are present, not that the list is complete, so a further type in the
    // catalog does not fail the test.
    for (const QString &type : {u"35"_s, u"35/1"_s, u"36"_s, u"37"_s, u"38"_s, u"38/1"_s,
                                u"40"_s, u"41"_s, u"42"_s, u"43"_s, u"44"_s, u"48"_s})
        EXPECT_TRUE(offered.contains(type)) << type.toStdString();
    EXPECT_FALSE(offered.contains(u"4C"_s));
}

TEST_P(ReportRequestOrdersTest, EveryPageIsSavedAndReopenedAsEntered)
{
    // All cases run on one database, one order per case. Pages of the same type, such as 41_1 and
    // 41_2, work in turn because CreateOn activates the descriptor of the case at hand.
    for (const TOrderCase &c : test::ReportRequestCases())
        FillSaveReopen(c);
}

TEST_P(ReportRequestOrdersTest, DecisionsOnWhatThePagesStore)
{
    // Order 42 chooses no periodicity and stores none; a new order 40 shows SWIFT and keeps it;
    // 4C_2 ticked delivers by registered letter.
    const int order42 = CreateOn(22091, u"42"_s);
    const int order40 = CreateOn(22071, u"40"_s);
    const int order4C = CreateOn(22132, u"4C"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(order42);
        // -1 means that no button is chosen. Saving in this state must leave the column null,
        // which is checked after the editors are closed.
        EXPECT_EQ(Control<TDBRadioGroup>(*editor, u"rgPERIOD"_s)->ItemIndex(), -1);
        ASSERT_TRUE(editor->Save(true));
    }
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(order40);
        // Nothing has been clicked: S is what a new order shows. The save must write the shown
        // value, and also 0 for the period.
        EXPECT_EQ(Control<TDBRadioGroup>(*editor, u"rgFULL"_s)->Value(), u"S"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(order4C);
        // The tick makes the third person's fields required, so they get a filler text for the
        // save to pass. The delivery is left alone, as its value is what the test is after.
        Control<QCheckBox>(*editor, u"cbThirdPerson"_s)->click();
        for (const char16_t *edit : {u"edFullName", u"edAddress", u"edContact", u"edTelephone"})
            Type(*Control<QLineEdit>(*editor, QString::fromUtf16(edit)), u"x"_s);
        ASSERT_TRUE(editor->Save(true));
    }
    EXPECT_EQ(StoredOrNull(order42, u"order40"_s, u"period"_s), u"<null>"_s);
    EXPECT_EQ(StoredOrNull(order40, u"order40"_s, u"\"full\""_s), u"S"_s);
    EXPECT_EQ(StoredOrNull(order40, u"order40"_s, u"period"_s), u"0"_s);
    // LETR is the code behind the delivery text that the combo shows as "Заказным письмом".
    EXPECT_EQ(StoredOrNull(order4C, u"order4c"_s, u"delivery"_s), u"LETR"_s);
    // A stored open_close the directory keys as text shows its row.
    Exec(u"update order40 set open_close = 1 where doc_id = :d"_s, {{u"d"_s, order42}});
    // The editor is opened again after the update, so the combo has to find its row from the
    // stored 1.
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(order42);
    EXPECT_EQ(Control<TQVTADOLookupCombo>(*editor, u"cbOPEN_CLOSE"_s)->currentText(),
              u"Закрытые счета"_s);
}

TEST_P(ReportRequestOrdersTest, TheKindOfRequestChoosesWhatOrder40Allows)
{
    // One editor serves all rows of the table, so each row starts from what the previous one left
    // behind.
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOn(22071, u"40"_s));
    auto &full = *Control<TDBRadioGroup>(*editor, u"rgFULL"_s);
    auto &period = *Control<TDBRadioGroup>(*editor, u"rgPERIOD"_s);
    QLineEdit &kind = *Control<QLineEdit>(*editor, u"edREP_FORM"_s);
    // Joins the values of the enabled buttons in the group's item order. "YS" thus says that N is
    // disabled, and also that Y comes before S.
    const auto enabled = [](const TDBRadioGroup &group) {
        QString values;
        for (const TDBRadioGroup::TItem &item : group.Items())
            if (group.Button(item.Value)->isEnabled())
                values += item.Value;
        return values;
    };
    struct Case
    {
        const char16_t *kind;
        const char16_t *chosenForm;
        const char16_t *chosenPeriod;
        const char16_t *forms;     // enabled after the kind
        const char16_t *periods;
        const char16_t *form;      // chosen after the kind
        const char16_t *period;
        bool securityEnabled;
        bool accountEnabled;
    };
    // Row D starts with form N and period 3. N is not among YS, so the form becomes Y; 3 is not
    // among 12, so the period becomes 1. Row M keeps S, which stays allowed, and changes 0 to 3,
    // the only period left. Kind 3 allows everything and changes nothing. Kind 7 keeps the choices
    // too, but disables both the security and the account panel.
    const Case cases[] = {
        // The daily kind: no paper, daily or weekly; paper becomes e-mail, monthly daily.
        {u"D", u"N", u"3", u"YS", u"12", u"Y", u"1", false, true},
        // The monthly kind: monthly only, chosen.
        {u"M", u"S", u"0", u"NYS", u"3", u"S", u"3", false, true},
        {u"3", u"N", u"2", u"NYS", u"0123", u"N", u"2", true, true},
        {u"7", u"Y", u"0", u"NYS", u"0123", u"Y", u"0", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.kind).toStdString());
        // Back to a kind that leaves all buttons enabled. A click on a disabled button does
        // nothing, so after kind M, which allows only period 3, the next row could not choose its
        // period 2.
        Type(kind, u"1"_s);
        full.Button(QString::fromUtf16(c.chosenForm))->click();
        period.Button(QString::fromUtf16(c.chosenPeriod))->click();
        // The kind is typed after the choices, so that it meets values it may have to replace.
        Type(kind, QString::fromUtf16(c.kind));
        EXPECT_EQ(enabled(full), QString::fromUtf16(c.forms));
        EXPECT_EQ(enabled(period), QString::fromUtf16(c.periods));
        EXPECT_EQ(full.Value(), QString::fromUtf16(c.form));
        EXPECT_EQ(period.Value(), QString::fromUtf16(c.period));
        EXPECT_EQ(Page(*editor).findChild<QWidget *>(u"pnlSecCode"_s)->isEnabled(),
                  c.securityEnabled);
        EXPECT_EQ(Page(*editor).findChild<QWidget *>(u"pnlAccountNo"_s)->isEnabled(),
                  c.accountEnabled);
    }
    // The form is left with kind 7, form Y and period 0 by the last row, and in that state it must
    // still save.
    EXPECT_TRUE(editor->Save(true));
}

TEST_P(ReportRequestOrdersTest, KindsOfRequestTheCheckRefuses)
{
    const QString otherParticipant = u"Не допускается указание данного вида запроса для ЦТОСД"_s;
    const QString wrongKind = u"Вид запроса указан не верно"_s;
    const QString noKind = u"Не указан вид запроса"_s;
    struct Case
    {
        const char *title;
        const char16_t *receiver;
        const char16_t *kind;
        QStringList errors; // exactly these
    };
    // Kinds M and D are refused because of the receiver: M gives no error for QVT000000000 and one
    // for DEP000000002. The kinds 6 and ' are refused for the depository itself. The quote would
    // end a string literal if it were pasted into SQL, yet it must give the ordinary message. An
    // empty kind gives two errors, in the order listed.
    const Case cases[] = {
        {"M to the depository", u"QVT000000000", u"M", {}},
        {"M to another participant", u"DEP000000002", u"M", {otherParticipant}},
        {"D to another participant", u"DEP000000002", u"D", {otherParticipant}},
        {"a kind without rules", u"QVT000000000", u"6", {wrongKind}},
        {"a quote", u"QVT000000000", u"'", {wrongKind}},
        // The rule of the kind's field, and the page's own error.
        {"none", u"QVT000000000", u"", {u"Обязательное поле \"Вид запроса\" должно быть заполнено"_s,
                                        noKind}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // A new order for each row, since the receiver is stored on the order before its editor
        // opens.
        const std::unique_ptr<TfrmEditOrder> editor =
            OpenEditor(CreateOn(22071, u"40"_s, QString::fromUtf16(c.receiver)));
        QLineEdit &kind = *Control<QLineEdit>(*editor, u"edREP_FORM"_s);
        kind.setFocus();
        kind.selectAll();
        kind.del();
        // After del the field is empty, so inserting the empty text of the last row leaves it
        // empty.
        kind.insert(QString::fromUtf16(c.kind));
        QStringList expected;
        // The check's texts are expected with "2 " in front; the table holds the bare messages.
        for (const QString &text : c.errors)
            expected << u"2 "_s + text;
        // Compares whole lists, so an additional error, a missing one or another order fails, and
        // the first row demands no error at all.
        EXPECT_EQ(CheckTexts(Page(*editor)), expected);
    }
}

TEST_P(ReportRequestOrdersTest, TheReportingPeriodFollowsTheExecutionDate)
{
    struct Case
    {
        const char *title;
        const char16_t *kind;
        const char16_t *periodicity;
        const char16_t *execute;
        const char16_t *start;
        const char16_t *end;
        const char16_t *movedExecute; // stored on the order
        const char16_t *movedExpire;
    };
    // The expiry starts three days after the execution and has to stay so. Weekly: 15.03 less six
    // days is 09.03, and the execution stays. Kind M: the execution moves from 15.03 to 31.03, the
    // expiry from 18.03 to 03.04. Another kind: a month before 31.03.2024 is clipped to 29.02, and
    // the next day is 01.03.
    const Case cases[] = {
        {"weekly", u"1", u"2", u"15.03.2024", u"09.03.2024", u"15.03.2024", u"15.03.2024",
         u"18.03.2024"},
        {"monthly of kind M: the whole month, the execution at its end", u"M", u"3",
         u"15.03.2024", u"01.03.2024", u"31.03.2024", u"31.03.2024", u"03.04.2024"},
        {"monthly of another kind: one month back clipped, plus a day", u"1", u"3",
         u"31.03.2024", u"01.03.2024", u"31.03.2024", u"31.03.2024", u"03.04.2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const int docId = CreateOn(22081, u"41"_s);
        const QDate execute = QDate::fromString(QString::fromUtf16(c.execute), u"dd.MM.yyyy"_s);
        // Stored before the editor opens, as the period is worked out from the execution date that
        // the editor finds.
        SetExecution(docId, execute.toString(u"dd.MM.yyyy"_s),
                     execute.addDays(3).toString(u"dd.MM.yyyy"_s));
        {
            const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
            // Only the kind and the periodicity are entered. No date is typed, so the start and
            // end checked below have been filled in by the page.
            Type(*Control<QLineEdit>(*editor, u"edREP_FORM"_s), QString::fromUtf16(c.kind));
            Control<TDBRadioGroup>(*editor, u"rgPERIOD"_s)
                ->Button(QString::fromUtf16(c.periodicity))
                ->click();
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edSTART_DATE"_s)->text(),
                      QString::fromUtf16(c.start));
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edEND_DATE"_s)->text(),
                      QString::fromUtf16(c.end));
            // With a periodicity chosen the end date is locked, and the user cannot make it differ
            // from the execution date's rule.
            EXPECT_FALSE(Control<QLineEdit>(*editor, u"edEND_DATE"_s)->isEnabled());
            // The registration page shows the moved execution, and publishes it.
            EXPECT_TRUE(editor->Views()
                            ->ViewByUID(u"regform"_s)
                            .findChild<QLineEdit *>(u"ed_execute_dt"_s)
                            ->text()
                            .startsWith(QString::fromUtf16(c.movedExecute)));
            // If the save is refused, the failure prints the messages that were shown, joined by a
            // bar.
            ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        }
        // Read after the editor is gone. One save has to reach two tables: the execution and
        // expiry dates in orders, and the period in order40.
        EXPECT_EQ(StoredOrNull(docId, u"orders"_s, u"execute_dt"_s, true),
                  QString::fromUtf16(c.movedExecute));
        EXPECT_EQ(StoredOrNull(docId, u"orders"_s, u"expirat_dt"_s, true),
                  QString::fromUtf16(c.movedExpire));
        EXPECT_EQ(StoredOrNull(docId, u"order40"_s, u"start_date"_s, true), QString::fromUtf16(c.start));
    }
}

TEST_P(ReportRequestOrdersTest, Order4CKeepsOnlyThePanelOfItsKind)
{
    const int docId = CreateOn(22131, u"4C"_s);
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        // Number and date are typed before the kind changes, so that the panel about to be hidden
        // has something to lose.
        Type(*Control<QLineEdit>(*editor, u"edREG_NO"_s), u"Р-1"_s);
        Type(*Control<QLineEdit>(*editor, u"edREG_DATE"_s), u"01.02.2024"_s);
        Type(*Control<QLineEdit>(*editor, u"edREP_FORM"_s), u"2"_s);
        // isVisibleTo asks whether the panel would be seen if the page were shown, so the answer
        // does not depend on the editor being on the screen.
        EXPECT_FALSE(Page(*editor).findChild<QWidget *>(u"pn1"_s)->isVisibleTo(&Page(*editor)));
        EXPECT_TRUE(Page(*editor).findChild<QWidget *>(u"pn2"_s)->isVisibleTo(&Page(*editor)));
        Type(*Control<QLineEdit>(*editor, u"edREPORT_NO"_s), u"О-2"_s);
        Type(*Control<QLineEdit>(*editor, u"edREPORT_DAT"_s), u"02.02.2024"_s);
        EXPECT_FALSE(Picture(*editor, u"order_4C_1_kind_2"_s).isEmpty());
        ASSERT_TRUE(editor->Save(true));
    }
    // The typed number "Р-1" must be gone from reg_no, while report_no keeps "О-2" from the panel
    // of kind 2. The column local holds N, not null.
    const std::pair<const char16_t *, const char16_t *> stored[] = {
        {u"report_no", u"О-2"}, {u"reg_no", u"<null>"}, {u"depo_oper_", u"<null>"},
        {u"inf_reps", u"<null>"}, {u"local", u"N"},
    };
    for (const auto &[column, value] : stored)
        EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, QString::fromUtf16(column)),
                  QString::fromUtf16(value))
            << QString::fromUtf16(column).toStdString();
    EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, u"report_dat"_s, true), u"02.02.2024"_s);
    // Needs no date flag: the expected value is null, and StoredOrNull returns "<null>" before any
    // formatting.
    EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, u"reg_date"_s), u"<null>"_s);
}

TEST_P(ReportRequestOrdersTest, TheThirdPersonOfOrder4C)
{
    const int docId = CreateOn(22132, u"4C"_s);
    const QStringList columns = {u"full_name"_s, u"address"_s, u"delivery"_s, u"contact"_s,
                                 u"telephone"_s};
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &box = *Control<QCheckBox>(*editor, u"cbThirdPerson"_s);
        auto &local = *Control<TDBRadioGroup>(*editor, u"rgLocal"_s);
        QLineEdit &name = *Control<QLineEdit>(*editor, u"edFullName"_s);
        QLineEdit &address = *Control<QLineEdit>(*editor, u"edAddress"_s);
        auto &delivery = *Control<TQVTADOLookupCombo>(*editor, u"edDelivery"_s);
        // New: off, the fields locked, the form free.
        EXPECT_FALSE(box.isChecked());
        EXPECT_TRUE(name.isReadOnly());
        EXPECT_TRUE(local.isEnabled());
        // S is chosen first so that the tick has something to change; otherwise the N below could
        // have been there already.
        local.Button(u"S"_s)->click();
        // Ticked: paper, locked, by registered letter, the fields required.
        box.click();
        EXPECT_EQ(local.Value(), u"N"_s);
        EXPECT_FALSE(local.isEnabled());
        EXPECT_EQ(delivery.currentText(), u"Заказным письмом"_s);
        EXPECT_FALSE(name.isReadOnly());
        // The required state is visible to the user only through the field's colour, so the colour
        // is compared.
        EXPECT_EQ(ControlColor(&name), RequiredColor());
        EXPECT_EQ(Picture(*editor, u"order_4C_2_third_person"_s), u"order_4C_2_third_person"_s);
        Type(name, u"ООО \"Третье лицо\""_s);
        Type(address, u"Москва"_s);
        for (const char16_t *edit : {u"edContact", u"edTelephone"})
            Type(*Control<QLineEdit>(*editor, QString::fromUtf16(edit)), u"x"_s);
        // Unticked: the row keeps nothing; ticked again: what was typed comes back.
        delivery.setCurrentIndex(delivery.findData(QString()));
        // Unticking empties the fields on the form, but the page must remember the texts, as the
        // next tick brings them back.
        box.click();
        EXPECT_TRUE(name.text().isEmpty());
        EXPECT_TRUE(address.text().isEmpty());
        box.click();
        EXPECT_EQ(name.text(), u"ООО \"Третье лицо\""_s);
        EXPECT_EQ(address.text(), u"Москва"_s);
        // The combo was set to its empty row before the box was unticked. Its text now shows that
        // ticking sets registered letter anew, and does not bring back the last choice as it does
        // for the name and address.
        EXPECT_EQ(delivery.currentText(), u"Заказным письмом"_s);
        // An empty telephone is one error.
        Type(*Control<QLineEdit>(*editor, u"edTelephone"_s), QString());
        const QStringList errors = CheckTexts(Page(*editor));
        // Fatal, because first() needs a non-empty list. Exactly one error also means that the
        // other required fields count as filled.
        ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
        EXPECT_TRUE(errors.first().startsWith(u"2 "_s) && errors.first().contains(u"Телефон"_s))
            << errors.first().toStdString();
        // Unticked and saved: no third-person data.
        box.click();
        // The box is off, so the telephone left empty no longer stops the save.
        ASSERT_TRUE(editor->Save(true));
    }
    // Null and an empty string both count as no data here.
    for (const QString &column : columns)
        EXPECT_TRUE(StoredOrNull(docId, u"order4c"_s, column).isEmpty() ||
                    StoredOrNull(docId, u"order4c"_s, column) == u"<null>"_s)
            << column.toStdString();
    EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, u"third_person"_s), u"N"_s);

    // Read only: a click changes no column.
    Exec(u"update order4c set third_person = 'Y', full_name = 'Имя', delivery = 'LETR' "
         "where doc_id = :d"_s,
         {{u"d"_s, docId}});
    // The row is filled and its status changed by SQL before the editor opens, so that the form
    // comes up read-only with third-person data to protect.
    Exec(u"update documents set doc_status = 'CHECK' where doc_id = :d"_s, {{u"d"_s, docId}});
    {
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        auto &box = *Control<QCheckBox>(*editor, u"cbThirdPerson"_s);
        auto &local = *Control<TDBRadioGroup>(*editor, u"rgLocal"_s);
        EXPECT_TRUE(box.isChecked());
        EXPECT_FALSE(local.isEnabled());
        // The box shows the stored flag whatever is clicked, twice over.
        for (int click = 0; click < 2; ++click) {
            // Checked after the first and the second click: a box that toggled would be right
            // again after two, and only the first would show it.
            box.click();
            EXPECT_TRUE(box.isChecked());
            EXPECT_FALSE(local.isEnabled()) << "the report form stays locked";
            EXPECT_EQ(Control<QLineEdit>(*editor, u"edFullName"_s)->text(), u"Имя"_s);
            EXPECT_EQ(Control<TQVTADOLookupCombo>(*editor, u"edDelivery"_s)->currentText(),
                      u"Заказным письмом"_s);
        }
    }
    // Save is not called in this part, so a changed column would mean that a click alone had
    // written to the row.
    EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, u"full_name"_s), u"Имя"_s);
    EXPECT_EQ(StoredOrNull(docId, u"order4c"_s, u"third_person"_s), u"Y"_s);
}

// Runs the tests above once on SQLite and once on PostgreSQL, with the kind's name in the test
// name, so the SQL in this file has to be valid on both.
INSTANTIATE_TEST_SUITE_P(BothKinds, ReportRequestOrdersTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
