// Order 07 of version 2 as a user makes it, on both databases, with small requisite frames in
// place of the directories': the document made in the new-document dialog, rouble and currency
// requisites with their lines saved and reopened and shown in the tree; Cancel; the destination
// rules on the page (currencies, a forbidden fixing date, "08"); the dialogs' errors pointing
// at the tree; the choice from the directory of settlement participants; the tagged form of
// destination "08"; the dialog refusing to open without the directories' frames.

#include "order07_test_frames.h"
#include "order07_test_support.h"

#include <orders/pages/order07_dest_rules.h>
#include <orders/pages/order07_payment_req2.h>
#include <orders/pages/order07_payment_req2_frames.h>
#include <orders/pages/order07_views2.h>

#include <foundation/settings/param_store.h>
#include <foundation/widgets/data/field_binder.h>
#include <ui/checks/check_collection.h>
#include <ui/forms/directory_services.h>
#include <ui/forms/frame_base.h>
#include <ui/grid/filtered_grid.h>
#include <xml/templates/doc_to_xml_file.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

using test::MakeTestCurrencyFrame;
using test::MakeTestRoubleFrame;

// Drives the version 2 page of an order-07 document through its real widgets and compares the
// page's rows, tree, messages, database and XML with fixed texts. The fixture adds test frames,
// destination rules, two currencies and two securities to the shared order-07 fixture; each test
// then creates an order, opens the editor on it and types a destination code. The requisite and
// line dialogs are modal, so a test hands InDialog a function that runs while the button's click
// is still waiting. Questions are answered from m_messages, so an answer must be queued before the
// step that asks. A destination must be chosen before a requisite is added, because without one
// both add buttons are disabled.
class Order07V2PagesTest : public test::Order07PageTest
{
protected:
    // The base SetUp makes 23002 the one active descriptor of type 07, so the new-document dialog
    // can only produce a version 2 document.
    Order07V2PagesTest()
        : Order07PageTest(23002)
    {
    }
    void SetUp() override
    {
        // The base comes first: it prepares the database that Exec writes to and decides m_ready.
        // When that stays false, nothing below runs and m_frames stays empty.
        Order07PageTest::SetUp();
        if (!m_ready)
            return;
        m_frames.emplace();
        for (const QString &statement : test::Order07V2DirectoryStatements())
            Exec(statement);
        // FillCurrency types USD into a code edit that looks codes up in this table.
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль'), "
             "('USD', 'Доллар США')"_s);
        // Both securities carry group 1 and issuer IS0000000001, which the shared directory
        // statements have just inserted. Tests type just the security code and expect these two
        // values to follow from it.
        Exec(u"insert into securities (security_c, short_name, issuer_code, sec_type_07, "
             "face_currency) values "
             "('RU0002', 'Акции', 'IS0000000001', '1', 'RUB'), "
             "('US0001', 'Расписки', 'IS0000000001', '1', 'USD')"_s);
    }
    void TearDown() override
    {
        // Resetting m_frames empties both global frame factories, including one that a test has
        // replaced with its own. On an optional that was never filled the reset does nothing. Both
        // cleanups here come before the base fixture is torn down.
        m_frames.reset();
        FreeCheckerToDest();
        Order07PageTest::TearDown();
    }
    static TfrmOrder07View2 &Page(const TfrmEditOrder &editor)
    {
        // PageOf throws when the editor's page is of another version, so a wrong descriptor ends
        // the test with a clear message instead of a null reference.
        return PageOf<TfrmOrder07View2>(editor);
    }

    // Optional, so that the factories are installed only once the base is ready and are removed in
    // TearDown rather than when the fixture object dies.
    std::optional<test::TOrder07TestFrames> m_frames;
    // The tree as text: a requisite row's summary, its lines' columns joined by "|".
    static QStringList Tree(TfrmOrder07View2 &page)
    {
        QStringList rows;
        const TOrder07RequisiteTreeModel &model = page.TreeModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex requisite = model.index(row, 0);
            rows << model.data(requisite).toString();
            for (int line = 0; line < model.rowCount(requisite); ++line) {
                QStringList texts;
                // Stopping before kNumberColumn keeps the line number out of the text. What
                // remains is account, section, security, group and issuer, so an empty section
                // shows as two bars in a row: "MS0000000011||RU0002|...".
                for (int column = 0; column < TOrder07RequisiteTreeModel::kNumberColumn;
                     ++column)
                    texts << model.data(model.index(line, column, requisite)).toString();
                rows << u"  "_s + texts.join(u'|');
            }
        }
        return rows;
    }
    // A requisite with no fields of kind, posted straight into the page's rows.
    static void AppendRequisite(TfrmOrder07View &page, int number, const QString &kind)
    {
        // Bypassing the dialog allows rows that have no bank fields and no lines. The caller picks
        // a number not yet in use and calls page.PaymentRequisitesChanged() after the last row.
        TDataSet &requisites = page.Requisites();
        requisites.Append();
        requisites.FieldByName(u"pay_req_id"_s).SetValue(number);
        requisites.FieldByName(u"doc_id"_s).SetValue(page.DocID());
        requisites.FieldByName(u"prop_curr"_s).SetValue(kind);
        requisites.Post();
    }
};

// Follows one document through every stage: dialogs, page rows, tree, check, save, stored rows,
// XML, reopening. The same expected tree is compared before the save and after the reopening, so a
// value lost on the way to or from the database shows up as a difference.
TEST_P(Order07V2PagesTest, MadeFilledSavedReopenedAndShownInTheTree)
{
    const int docId = CreateOrder();
    ASSERT_GT(docId, 0);
    test::TShotFolder shots;
    // The rouble row shows pay_accoun, the BIC and the bank name, the currency row ow_acc and the
    // SWIFT code. The currency frame has no bank name, so its row ends in two blanks that belong
    // to the expected text.
    const QStringList tree = {
        u"Валюта:RUB  Счет №: 40702810000000000001  Банк: 044525000  ПАО Банк"_s,
        u"  MS0000000011||RU0002|1 Акции|IS0000000001 Эмитент"_s,
        u"  MS0000000022|10000000000000001|RU0002|1 Акции|IS0000000001 Эмитент"_s,
        u"Валюта:USD  Счет №: 123456789  Банк: CHASUS33  "_s,
        u"  MS0000000033||US0001|1 Акции|IS0000000001 Эмитент"_s,
    };
    {
        // The inner block destroys this editor before the stored rows are read, so the later
        // checks cannot be met from its memory.
        const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(docId);
        TfrmOrder07View2 &page = Page(*editor);
        // The editor has not been shown yet, so isVisible would be false for every control.
        // isVisibleTo tells whether the control would appear once the page does.
        EXPECT_FALSE(page.rgChange()->isVisibleTo(&page));
        EXPECT_FALSE(page.btnDeregister()->isVisibleTo(&page));
        TypeCode(*page.ceRekvizitAssignment(), u"01"_s);

        InDialog(*page.bt_Add(), [&](QDialog *form) {
            auto *form2 = qobject_cast<TPaymentReqForm2 *>(form);
            // A failed ASSERT leaves only this lambda; InDialog then still closes the dialog, so
            // the test does not hang in it.
            ASSERT_NE(form2, nullptr);
            EXPECT_EQ(form2->DestinationName(), u"Дивиденды"_s);
            FillRouble(form);
            // The security brings its group and issuer.
            AddLine(form, {u"RU0002"_s, u"MS0000000011"_s, QString()});
            // Same security on another account, this time with a section, so the tree and the XML
            // have both an empty and a filled section to show.
            AddLine(form, {u"RU0002"_s, u"MS0000000022"_s, u"10000000000000001"_s});
            Shoot(shots, *form, u"order07v2_rouble"_s);
        });
        InDialog(*page.bt_AddCurr(), [&](QDialog *form) {
            FillCurrency(form);
            // Opens the line dialog directly instead of through AddLine, so that its picture can
            // be taken before OK. The currency dialog stays open beneath it, and the section is
            // left untyped.
            InDialog(Child<QAbstractButton>(form, u"bt_Add"_s), [&](QDialog *line) {
                Type(Child<QLineEdit>(line, u"ceDepoAccCode"_s), u"MS0000000033"_s);
                Type(Child<QLineEdit>(line, u"edSecCode"_s), u"US0001"_s);
                Shoot(shots, *line, u"order07v2_line"_s);
            });
            Shoot(shots, *form, u"order07v2_currency"_s);
        });
        // Requisites get 2 and 3 in the order they were added. Lines are numbered across the whole
        // document, not per requisite: 2 and 3 under the first, 4 under the second.
        EXPECT_EQ(Requisites(page), (QStringList{u"2:R"_s, u"3:C"_s}));
        EXPECT_EQ(Tree(page), tree);
        EXPECT_TRUE(editor->IsModified());
        Shoot(shots, *editor, u"order07v2_page"_s);
        // The completed document must pass the check with no finding before it is saved.
        EXPECT_EQ(CheckTexts(page), QStringList());
        ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    }
    // The rouble frame has no currency edit, yet RUB must be stored. Joining with || gives null as
    // soon as one part is null, so a missing column makes the whole comparison fail.
    EXPECT_EQ(Stored(u"select bank_name || '|' || pay_accoun || '|' || currency_c from "
                     "o07_payment_req where doc_id = :d and pay_req_id = 2"_s,
                     docId),
              u"ПАО Банк|40702810000000000001|RUB"_s);
    // One count covers all three lines: it reaches 3 only if each line sits under its own
    // requisite with the right number, group and issuer. Group and issuer were never typed; they
    // come from the security.
    EXPECT_EQ(Stored(u"select count(*) from o07_pay_req_sec where doc_id = :d and "
                     "sec_type_07 = '1' and issuer_code = 'IS0000000001' and "
                     "((pay_req_id = 2 and pay_req_sec_id in (2, 3)) or "
                     "(pay_req_id = 3 and pay_req_sec_id = 4 and security_c = 'US0001'))"_s,
                     docId),
              u"3"_s);

    // Written as XML: each requisite with its lines (the envelope and header of the shipped
    // templates).
    ASSERT_EQ(test::RunSchemaScript(m_db->db(), u"207_order_templates.sql"_s), QString());
    // The directory and the XML file in it are deleted when the test ends.
    QTemporaryDir dir;
    const QString xmlFile = dir.filePath(u"order07.xml"_s);
    DocToXMLFile(docId, xmlFile, false);
    QFile written(xmlFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    EXPECT_EQ(xml.count("<PAY_REQ>"), 2) << xml.toStdString();
    EXPECT_EQ(xml.count("<SEC>"), 3);
    // The neighbouring tags are matched as one string, so their order and the absence of blanks
    // between them are checked as well.
    EXPECT_TRUE(xml.contains("<ORDER07><change>I</change><person_cod>DEP000000001</person_cod>"
                             "<destinatio>01</destinatio>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<PAY_REQ><pay_req_id>3</pay_req_id><prop_curr>C</prop_curr>"
                             "<currency_c>USD</currency_c>"));
    EXPECT_TRUE(xml.contains("<SEC><pay_req_sec_id>3</pay_req_sec_id><depo_acc_c>MS0000000022"
                             "</depo_acc_c><section_co>10000000000000001</section_co>"
                             "<security_c>RU0002</security_c><sec_type_07>1</sec_type_07>"
                             "<issuer_code>IS0000000001</issuer_code></SEC></PAY_REQ>"));

    const std::unique_ptr<TfrmEditOrder> reopened = OpenEditor(docId);
    TfrmOrder07View2 &page = Page(*reopened);
    EXPECT_EQ(Tree(page), tree);
    EXPECT_EQ(page.HighestLine(), 4);
    // Loading the rows and building the tree must not count as a change by the user.
    EXPECT_FALSE(reopened->IsModified());
    // The focused row's requisite becomes the current one.
    QTreeView &view = *page.tlRequisitionList();
    // Selects the first line under the second requisite, not the requisite row itself, so the page
    // has to go from a child row to its parent.
    view.setCurrentIndex(page.TreeModel().index(0, 0, page.TreeModel().index(1, 0)));
    EXPECT_EQ(page.Requisites().FieldByName(u"pay_req_id"_s).AsInteger(), 3);
    EXPECT_EQ(Lines(page), QStringList{u"4:US0001:MS0000000033:"_s});

    // A requisite row's summary as a hint only when the settings ask for the grids' hints: the
    // tree shows no tool tips of its own.
    reopened->show();
    const QPoint at = view.visualRect(page.TreeModel().index(0, 0)).center();
    // The pass without hints comes first, so no tip from the other pass can be mistaken for one.
    for (const bool hints : {false, true}) {
        SCOPED_TRACE(hints ? "hints" : "no hints");
        SettingsStore()->SetBool(u"ShowGridHints"_s, hints);
        QToolTip::hideText();
        // Two ways to a tip are tried: the tool tip event that views normally answer, and a mouse
        // move over the row. With hints off neither may show anything; with hints on the text must
        // be the first row's summary.
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &help);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        // A hidden tip counts as empty text, which lets one comparison serve both passes.
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(),
                  hints ? tree.first() : QString());
    }
    QToolTip::hideText();
}

TEST_P(Order07V2PagesTest, CancelLeavesNewRequisitesOutAndRestoresExistingOnes)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    // These are depo accounts. The first is used in the new requisite that is cancelled, the first
    // two become the lines of the saved one, and the third is added only in the edit that is
    // cancelled, so it must not remain.
    ExpectCancelRestoresRequisites(
        page, {u"MS0000000011"_s, u"MS0000000022"_s, u"MS0000000033"_s});
}

// The steps build on each other in one editor: each change of destination starts from the state
// the previous one left, which is what shows whether old button states or dates linger.
TEST_P(Order07V2PagesTest, DestinationRulesOnThePage)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);

    // A destination without "RUB" offers currency requisites only.
    TypeCode(*page.ceRekvizitAssignment(), u"03"_s);
    // Destination 03 has only USD in range_bank_cur, so the rouble button is off and the currency
    // button on.
    EXPECT_FALSE(page.bt_Add()->isEnabled());
    EXPECT_TRUE(page.bt_AddCurr()->isEnabled());
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    EXPECT_TRUE(page.bt_Add()->isEnabled());
    // No destination admits no requisite: neither button keeps the previous destination's state.
    TypeCode(*page.ceRekvizitAssignment(), u"03"_s);
    // Coming from 03, the currency button was enabled a moment ago, so a state left over from
    // there would be noticed.
    TypeCode(*page.ceRekvizitAssignment(), QString());
    EXPECT_FALSE(page.bt_Add()->isEnabled());
    EXPECT_FALSE(page.bt_AddCurr()->isEnabled());
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    EXPECT_TRUE(page.bt_Add()->isEnabled());

    // A fixing date the new destination forbids: the question; No keeps it, and the check
    // reports it.
    page.edFixingDate()->setDate(QDate(2024, 5, 1));
    // setDate alone does not emit editingFinished, so the test emits it as leaving the edit would.
    // The assertion after it makes sure there is a date to ask about.
    Q_EMIT page.edFixingDate()->editingFinished();
    ASSERT_FALSE(page.FieldText(u"fixing_date"_s).isEmpty());
    (*m_messages)->QueueAnswer(IDNO);
    // Destination 02 has allow_fix_date 'N'. The question comes up inside this call, which is why
    // the answer is already queued.
    TypeCode(*page.ceRekvizitAssignment(), u"02"_s);
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_TRUE((*m_messages)->Shown().last().endsWith(u"Очистить их значения?"_s));
    EXPECT_FALSE(page.FieldText(u"fixing_date"_s).isEmpty());
    // Looks for this one text among the findings, since an order without requisites may well have
    // others.
    EXPECT_TRUE(CheckTexts(page).contains(
        u"Для назначения \"02\" поле \"Дата фиксации\" не допустимо к заполнению"_s));
    // Yes clears it.
    (*m_messages)->QueueAnswer(IDYES);
    // Destination 01 allows the date, so the question belongs to the return to 02, where Yes
    // empties the field.
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    TypeCode(*page.ceRekvizitAssignment(), u"02"_s);
    EXPECT_TRUE(page.FieldText(u"fixing_date"_s).isEmpty());

    // "08" with two requisites: one error for the order; the dialogs' findings (requisites
    // without lines) point at the tree on the page.
    TypeCode(*page.ceRekvizitAssignment(), u"08"_s);
    // Destination 08 admits both RUB and USD, so the error expected below is about the number of
    // requisites and not about a forbidden currency.
    AppendRequisite(page, 2, u"R"_s);
    AppendRequisite(page, 3, u"C"_s);
    page.PaymentRequisitesChanged();
    // CheckTexts would return only the texts; here the control and page of each finding are needed
    // too. The results are read before EndCheck, as CheckTexts does.
    SyntaxChecker().BeginCheck(nullptr);
    EXPECT_EQ(page.SyntaxCheck(page.DocID()), lvError);
    int only08 = 0;
    int noLines = 0;
    const TListError &results = SyntaxChecker().Results();
    for (int i = 0; i < results.Count(); ++i) {
        const TRecError &error = results.GetItem(i);
        if (error.Text ==
            u"Для 08 \"Назначения\" допустим только один блок с банковскими реквизитами"_s)
            ++only08;
        if (error.Text.contains(u"не указана область применения/номер счета депо"_s)) {
            ++noLines;
            EXPECT_EQ(error.Control, page.tlRequisitionList());
            EXPECT_EQ(error.PageIndex, page.PageIndex());
        }
    }
    SyntaxChecker().EndCheck();
    // The limit of one requisite is reported once for the order, the missing lines once for each
    // of the two requisites.
    EXPECT_EQ(only08, 1);
    EXPECT_EQ(noLines, 2);
}

// A column the destination forbids filling has a grey header, in the page's tree and in the
// lines grid of the requisite dialog alike; the others keep theirs.
TEST_P(Order07V2PagesTest, ForbiddenColumnsHaveGreyHeaders)
{
    // Destination 04 differs from 01 only in allow_section 'N', so the section is the one column
    // that may turn grey.
    Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest, "
         "allow_fix_date, allow_korp_code, allow_issuer, allow_iss_type, allow_only_depon, "
         "unique_property, allow_iss, allow_depo_acc, allow_section, fill_add_info, "
         "register_specif) values "
         "('04', 'Без разделов', 'Y', 'Y', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'N', 'Y', 'N')"_s);
    // Without a rouble currency for 04 the add button would be disabled and the dialog could not
    // be opened.
    Exec(u"insert into range_bank_cur (rn_bnk_cur_id, currency_code, destination) values "
         "(7, 'RUB', '04')"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);
    const QAbstractItemModel &tree = *page.tlRequisitionList()->model();
    // Grey is recognised by the header having a foreground colour at all; an ordinary header
    // returns an invalid value for that role.
    const auto treeGreyed = [&](int column) {
        return tree.headerData(column, Qt::Horizontal, Qt::ForegroundRole).isValid();
    };
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    // Checked under 01 first, so that the grey section header under 04 is known to come from the
    // change of destination.
    EXPECT_FALSE(treeGreyed(1));
    TypeCode(*page.ceRekvizitAssignment(), u"04"_s);
    EXPECT_FALSE(treeGreyed(0));
    EXPECT_TRUE(treeGreyed(1));
    test::TShotFolder shots;

    InDialog(*page.bt_Add(), [&](QDialog *form) {
        auto &form2 = *qobject_cast<TPaymentReqForm2 *>(form);
        const TFiltereddxDBGrid &grid = *form2.frmPayReqSec()->grdPaySec();
        // HeaderGreyed is a callback that may be unset, so it is tested before it is called. The
        // grid is asked by field name, the tree by column number, where 1 is the section.
        ASSERT_TRUE(grid.HeaderGreyed);
        EXPECT_TRUE(grid.HeaderGreyed(u"section_co"_s));
        for (const QString &field : {u"depo_acc_c"_s, u"security_c"_s, u"sec_type_07"_s})
            EXPECT_FALSE(grid.HeaderGreyed(field)) << field.toStdString();
        Shoot(shots, *form, u"order07v2_section_forbidden"_s);
    }, false);
}

TEST_P(Order07V2PagesTest, DirectoryChoiceAndTheTaggedForm)
{
    // Clears the numbers of existing rows, so that 71 leads to a single participant.
    Exec(u"update trzt_contragents set trzt_contragent_id = null"_s);
    Exec(u"insert into trzt_contragents (person_code, trzt_contragent_id) values "
         "('DEP000000001', 71)"_s);
    // The directory entry is found through two links: the order's initiator DEP000000001 has
    // number 71, and the entry with person_id 71 has the code P1 that the test asks for. Its BIC
    // ends in 999, unlike the one FillRouble types, so its origin can be told.
    Exec(u"insert into bank_props (bank_prop_id, person_id, person_type, prop_curr, proper_cod, bank_name, "
         "bank_bic, pay_accoun) values "
         "(5, 71, 'DO', 'R', 'P1', 'Банк справочника', '044525999', '40702810000000000009')"_s);
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);
    TypeCode(*page.ceRekvizitAssignment(), u"08"_s);
    test::TShotFolder shots;

    InDialog(*page.bt_Add(), [&](QDialog *form) {
        auto &form2 = *qobject_cast<TPaymentReqForm2 *>(form);
        QLineEdit &bankName = Child<QLineEdit>(form, u"edBankName"_s);
        // An empty frame takes the directory's requisites at once.
        const int asked = int((*m_messages)->Shown().size());
        EXPECT_TRUE(form2.ChooseFromDictionary(u"P1"_s));
        // The number of messages is unchanged, so the empty frame was filled without a question.
        EXPECT_EQ(int((*m_messages)->Shown().size()), asked);
        EXPECT_EQ(bankName.text(), u"Банк справочника"_s);
        // Typed data: asked first; No keeps it, Yes replaces it.
        Type(bankName, u"Набрано вручную"_s);
        (*m_messages)->QueueAnswer(IDNO);
        // False means the choice was not applied, and the typed name must still be there.
        EXPECT_FALSE(form2.ChooseFromDictionary(u"P1"_s));
        ASSERT_GT(int((*m_messages)->Shown().size()), asked);
        EXPECT_TRUE((*m_messages)->Shown().last().endsWith(u"Продолжить?"_s));
        EXPECT_EQ(bankName.text(), u"Набрано вручную"_s);
        (*m_messages)->QueueAnswer(IDYES);
        EXPECT_TRUE(form2.ChooseFromDictionary(u"P1"_s));
        EXPECT_EQ(bankName.text(), u"Банк справочника"_s);

        // "08": the tagged form and one line at most.
        TfrmAddInfo2 &addInfo = *form2.frmAddInfo();
        EXPECT_TRUE(addInfo.IsTaggedForm());
        Type(*addInfo.edName(), u"ЗАО Пример"_s);
        Type(*addInfo.edType(), u"L"_s);
        Type(*addInfo.edDocNum(), u"123"_s);
        Type(*addInfo.edAO(), u"10"_s);
        AddLine(form, {u"RU0002"_s, u"MS0000000011"_s, QString()});
        // One line is the limit for 08, so the button goes off as soon as the first line is added.
        EXPECT_FALSE(form2.frmPayReqSec()->bt_Add()->isEnabled());
        Shoot(shots, *form, u"order07v2_rouble_08"_s);
    });
    EXPECT_EQ(Requisites(page), QStringList{u"2:R"_s});
    // The four edits are packed into one field as //tag/value in a fixed order: edName as name,
    // edType as tp, edDocNum as dnum, edAO as AO.
    EXPECT_EQ(page.Requisites().FieldByName(u"add_info"_s).AsString(),
              u"//name/ЗАО Пример//tp/L//dnum/123//AO/10"_s);
    // The BIC chosen from the directory must survive the dialog's OK and reach the page's row.
    EXPECT_EQ(page.Requisites().FieldByName(u"bank_bic"_s).AsString(), u"044525999"_s);
}

TEST_P(Order07V2PagesTest, SettlementCentreFieldsComeOnlyFromTheDirectory)
{
    Exec(u"insert into o_dest_types (dest_type_id, destination_name, use_dest, allow_fix_date, "
         "allow_korp_code, allow_issuer, allow_iss_type, allow_only_depon, unique_property, "
         "allow_iss, allow_depo_acc, allow_section, fill_add_info, register_specif) values "
         "('09', 'Расчетный центр', 'Y', 'Y', 'Y', 'Y', 'Y', 'D', 'N', 'Y', 'Y', 'Y', 'Y', 'N')"_s);
    Exec(u"insert into range_bank_cur (rn_bnk_cur_id, currency_code, destination) values "
         "(7, 'RUB', '09')"_s);
    const QStringList bankFields{u"bank_name"_s, u"bank_city"_s, u"bank_corr"_s, u"bank_bic"_s,
                                 u"pay_name"_s};
    // The fixture's own rouble frame requires nothing, so this one makes five fields required to
    // give destination 09 something to lift. It must be installed before a dialog opens; TearDown
    // clears it.
    DirectoryServices().CreateRubleRequisitesFrame = [bankFields](QWidget *parent) {
        return MakeTestRoubleFrame(parent, bankFields);
    };
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);
    // Collects the fields in the order of bankFields, so the result can be compared as a list.
    const auto requiredOnTheFrame = [&bankFields](QDialog *form) {
        auto &form2 = *qobject_cast<TPaymentReqForm2 *>(form);
        QStringList required;
        for (const QString &field : bankFields)
            if (form2.RequisitesFrame()->GetChecks().HasCheck(field, TCheckKind::ckRequired))
                required.append(field);
        return required;
    };

    // Under 01 the frame keeps all five requirements and the bank name can be typed, which shows
    // that the differences below come from destination 09.
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    InDialog(*page.bt_Add(), [&](QDialog *form) {
        EXPECT_EQ(requiredOnTheFrame(form), bankFields);
        EXPECT_FALSE(Child<QLineEdit>(form, u"edBankName"_s).isReadOnly());
    }, false);
    TypeCode(*page.ceRekvizitAssignment(), u"09"_s);
    // Five required fields less name, city and correspondent account leave the BIC and the payee
    // name.
    InDialog(*page.bt_Add(), [&](QDialog *form) {
        // Name, city and correspondent account are no longer the frame's to require.
        EXPECT_EQ(requiredOnTheFrame(form), (QStringList{u"bank_bic"_s, u"pay_name"_s}));
        for (const QString &name : {u"edBankName"_s, u"edBankCity"_s, u"edBankCorr"_s})
            EXPECT_TRUE(Child<QLineEdit>(form, name).isReadOnly()) << name.toStdString();
        // The payee name is not locked along with the bank's fields; the user still types it.
        EXPECT_FALSE(Child<QLineEdit>(form, u"edPayName"_s).isReadOnly());
    }, false);
}

TEST_P(Order07V2PagesTest, WithoutTheDirectoriesFramesNothingOpens)
{
    const std::unique_ptr<TfrmEditOrder> editor = OpenEditor(CreateOrder());
    TfrmOrder07View2 &page = Page(*editor);
    TypeCode(*page.ceRekvizitAssignment(), u"01"_s);
    // Cleared after the editor is open, so the click itself has to notice that the factory is
    // empty. No dialog handler is set up, because only a message is expected.
    DirectoryServices().CreateRubleRequisitesFrame = {};
    page.bt_Add()->click();
    ASSERT_FALSE((*m_messages)->Shown().isEmpty());
    EXPECT_TRUE((*m_messages)->Shown().last().startsWith(
        u"Формы банковских реквизитов справочников недоступны"_s));
    // The refusal must leave no half-made requisite in the page's rows.
    EXPECT_EQ(Requisites(page), QStringList());
}

// Runs each of the seven tests once on SQLite and once on PostgreSQL, fourteen cases in all, with
// the database kind in the case name.
INSTANTIATE_TEST_SUITE_P(BothKinds, Order07V2PagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
