// The pages of registrar instructions and requests, both versions: what they open, show,
// check and keep.

#include <transit/pg_inst_to_deliver2_page.h>
#include <transit/pg_inst_to_deliver_page.h>
#include <transit/pg_req_for_statement2_page.h>
#include <transit/pg_req_for_statement_page.h>
#include <transit/registrar_page_support.h>
#include <transit/tranzit_file_page.h>
#include <transit/tranzit_pages.h>

#include <orders/edit_order.h>
#include <orders/order_body_table.h>
#include <orders/order_view_list.h>
#include <transit/tests/tranzit_page_test.h>

#include <foundation/data/field.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <tests/support/widget_shot.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Seeds a database with one issuer, security, currency and a few dictionary rows, then drives the
// registrar pages through their editor as a user would. A test inserts a document, adds parties,
// bases or a filled body where it needs them, opens the editor, types into named controls and
// compares panels, check messages and saved rows. SetUp must have run first, because the codes
// typed in the tests and the codes in the inserted parties and bases are those it seeds. Body,
// party and basis rows hang on the transit version's id, not on the document's id, so the helpers
// look that id up after the insert.
class RegistrarPagesTest : public test::TranzitPageTest
{
protected:
    // Set in the constructor because the test framework calls SetUp later, so the catalog choice
    // is already in place when the base class prepares the database.
    RegistrarPagesTest() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        // The base class goes first: the inserts below need its database, and m_ready tells
        // whether there is one to fill.
        TranzitPageTest::SetUp();
        if (!m_ready)
            return;
        // Two codes matter here: person_code links the security to its issuer, while fcsm_code is
        // what the tests type into the issuer box to get the full name back.
        Exec(u"insert into issuers (person_code, short_name, name, fcsm_code) values "
             "('ISS000000001', 'Альфа', 'ПАО «Альфа»', '1-01-00001-A')"_s);
        // The tests read these values back after a lookup: issue_type 'SHAR' arrives in the page's
        // security_type field, security_type 'ОА' appears only in the description, and the face
        // value 1.5 is shown as "1,500".
        Exec(u"insert into securities (security_c, short_name, isactive, dc, issuer_code, "
             "registrator_code, state_regi, face_value, face_currency, issue_type, "
             "issue_category, security_type, isin_code) values "
             "('RU0001', 'Альфа ао', 'Y', 'QVT', 'ISS000000001', 'REG000000001', "
             "'1-01-00001-A', 1.5, 'RUB', 'SHAR', 'ORDN', 'ОА', 'RU0000000001')"_s);
        Exec(u"insert into currencies (currency_code, name) values ('RUB', 'Рубль')"_s);
        // One dictionary entry for each code used by the inserted rows: DOGK for bases, OWNE for
        // accounts and OGRN for identity documents. DELI and RECE are operations, and DELI is the
        // one the saved request carries.
        Exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, base_qvt_code, display_order, in_use) values "
             "('BASE', 'DOGK', 'DOGK', 'Договор купли-продажи', 'Y', 'N', 1, 'Y'), "
             "('ACCT', 'OWNE', 'OWNE', 'Счет владельца', 'Y', null, 1, 'Y'), "
             "('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', null, 1, 'Y'), "
             "('TRAN', 'DELI', 'DELI', 'Списание', 'Y', null, 1, 'Y'), "
             "('TRAN', 'RECE', 'RECE', 'Зачисление', 'Y', null, 2, 'Y')"_s);
    }

    // A transit document of the descriptor and format version from us to the registrar.
    int AddRegistrarDoc(int descriptor, int docVersionId,
                        TDocStatus status = TDocStatus::dsEdit)
    {
        const int docId = AddDoc(TDocType::dtTranzit, status, TDocKeepStatus::dksWork, u"R-1"_s);
        // The registrar is both recipient and counterparty. The insert gives no tranzit_doc_id, so
        // the database assigns it and TranzitDocId reads it back.
        Exec(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, originator_code, "
             "recipient_code, contragent_code, doc_version_id) values (:d, :od, 'Y', "
             "'DEP000000001', 'REG000000001', 'REG000000001', :v)"_s,
             {{u"d"_s, docId}, {u"od"_s, descriptor}, {u"v"_s, docVersionId}});
        return docId;
    }
    int TranzitDocId(int docId) const
    {
        // Expects one version per document, which is what AddRegistrarDoc creates; with more rows
        // the id returned would be ambiguous.
        return Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s,
                     {{u"d"_s, docId}})
            .toInt();
    }
    // A party of the version as its frame keeps it, with one identity document.
    void AddParty(int tranzitDocId, const QString &personType, int id)
    {
        // The caller chooses the id and must not repeat it within a test, since it keys both the
        // party and its identity document.
        Exec(u"insert into pg_person_dtl_info (person_dtl_id, tranzit_doc_id, person_type, "
             "person_code, person_name, account_type, account_number, firm_or_person) values "
             "(:id, :t, :p, 'CP0001', 'ООО «Сторона»', 'OWNE', 'L-1', 'LEGL')"_s,
             {{u"id"_s, id}, {u"t"_s, tranzitDocId}, {u"p"_s, personType}});
        // The same number serves as the document's own key and as person_id, so the document joins
        // to the party through person_dtl_id.
        Exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num, doc_date, org) values (:id, :id, :p, 'OGRN', '1027700000001', "
             "'2001-01-01', 'ИФНС')"_s,
             {{u"id"_s, id}, {u"p"_s, personType}});
    }
    static void Shoot(QWidget &widget, const QString &name)
    {
        // A fixed size keeps the shots comparable, and the pending events are processed so that
        // layout and painting happen before the picture is saved. A failed shot is reported
        // without ending the test.
        widget.resize(1000, 900);
        widget.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(test::TShotFolder::HasContent(test::TShotFolder().Save(widget, name)));
    }
};

// Every page opens on its version's document under its caption, and a new body row is made
// only where the document can be edited.
TEST_P(RegistrarPagesTest, EachVersionOpensItsPage)
{
    // Descriptors 126 and 127 open the version-1 pages, 139 and 140 those of version 2. The
    // captions are the same in both versions, so the UID is what tells the pages apart.
    const struct
    {
        int Descriptor;
        int DocVersion;
        const char16_t *Uid;
        const char16_t *Caption;
    } cases[] = {
        {126, 12600, u"pg_InstToDeliver", u"Передаточное распоряжение"},
        {127, 12700, u"Pg_ReqForStatement", u"Распоряжение на предоставление информации"},
        {139, 13920, u"pg_InstToDeliver2", u"Передаточное распоряжение"},
        {140, 14020, u"Pg_ReqForStatement2", u"Распоряжение на предоставление информации"},
    };
    for (const auto &c : cases) {
        // Names the page in a failure message, since all four cases share the same assertions.
        SCOPED_TRACE(QString::fromUtf16(c.Uid).toStdString());
        const int docId = AddRegistrarDoc(c.Descriptor, c.DocVersion);
        const auto editor = OpenEditor(docId);
        TfrmBaseOrderView &page = Page(*editor);
        EXPECT_EQ(page.EditorUID(), QString::fromUtf16(c.Uid));
        EXPECT_EQ(page.Caption(), QString::fromUtf16(c.Caption));
        // The new body row belongs to the document's transit version.
        EXPECT_EQ(page.FieldText(u"tranzit_doc_id"_s), QString::number(TranzitDocId(docId)));
        Shoot(*editor, u"registrar_"_s + QString::fromUtf16(c.Uid));
    }
    // A document that can no longer be edited gets no body row of a version-2 page.
    const int sent = AddRegistrarDoc(139, 13920, TDocStatus::dsSent);
    const auto editor = OpenEditor(sent);
    EXPECT_EQ(Page(*editor).EditorUID(), u"pg_InstToDeliver2"_s);
    // With no body row there is no field value to show, whereas the editable documents above show
    // their version's id here.
    EXPECT_TRUE(Page(*editor).FieldText(u"tranzit_doc_id"_s).isEmpty());
    // Opening a document for reading must not leave it marked as changed.
    EXPECT_FALSE(editor->IsModified());
}

// An instruction is written in the format version its recipient reads: a recipient changed
// (on leaving the field, not while typing) to a registrar registered with another version
// selects that version, which the page then counts as a change.
TEST_P(RegistrarPagesTest, AChangedRecipientSelectsTheVersionItReads)
{
    // The registrar's format version is stored with the person, so this row has to exist before
    // its code is typed and looked up.
    Exec(u"insert into persons (person_code, short_name, is_registrator, sedparticipant, "
         "version) values ('REG000000020', 'Реестр 2.0', 'Y', 'Y', '2.0')"_s);
    // Starts from version id 13912, shown as "1.2", so that a switch to "2.0" can be seen.
    const int docId = AddRegistrarDoc(139, 13912);
    const auto editor = OpenEditor(docId);
    auto *page = editor->findChild<TfrmTranzitFilePage *>();
    ASSERT_NE(page, nullptr);
    auto *version = page->findChild<QComboBox *>(u"cbPARTADVersion"_s);
    ASSERT_EQ(version->currentText(), u"1.2"_s);
    // A baseline: the page must be unchanged after opening, or the last assertion would prove
    // nothing about the recipient.
    EXPECT_FALSE(page->IsModified());
    auto *recipient = page->findChild<TCustomCodeEdit *>(u"ed_RECIPIENT_CODE"_s);
    recipient->setFocus();
    // Selecting the old code makes the first key replace it instead of adding to it.
    recipient->selectAll();
    QTest::keyClicks(recipient, u"REG000000020"_s);
    // Makes sure the box holds exactly the typed code; otherwise the version checks below would be
    // testing another recipient.
    ASSERT_EQ(recipient->text(), u"REG000000020"_s);
    EXPECT_EQ(version->currentText(), u"1.2"_s) << "not while typing";
    // Calls the exit check directly, which stands for leaving the field and is the point where the
    // version is selected.
    EXPECT_TRUE(recipient->CheckExit());
    EXPECT_EQ(version->currentText(), u"2.0"_s);
    EXPECT_TRUE(page->IsModified());
}

// The version-2 instruction: a new one is unencumbered, the security's data come from the
// directory with its description, and the page's own checks.
TEST_P(RegistrarPagesTest, InstructionOfVersionTwoChecksItsOwnRules)
{
    const int docId = AddRegistrarDoc(139, 13920);
    // The test types in no parties, so both are stored before the editor opens; the checks must
    // come out empty at the end.
    AddParty(TranzitDocId(docId), u"S"_s, 91);
    AddParty(TranzitDocId(docId), u"R"_s, 92);
    const auto editor = OpenEditor(docId);
    // The cast is unchecked and holds because descriptor 139 with version 13920 opens this page.
    // The derived type is needed for BasisTable and TranzitDocId.
    auto &page = static_cast<TfrmTrzt_PgInstToDeliver2 &>(Page(*editor));
    // The indicator is kept as the text "No", not as a boolean, and the unticked box has to agree
    // with it.
    EXPECT_EQ(page.FieldText(u"block_indicator"_s), u"No"_s);
    EXPECT_FALSE(Control<QCheckBox>(*editor, u"cbBlockIndicator"_s)->isChecked());

    // The code typed is the issuer's fcsm_code; the name then comes from the directory, not from
    // the keyboard.
    Type(*Control<QLineEdit>(*editor, u"ceIssuerCode"_s), u"1-01-00001-A"_s);
    EXPECT_EQ(page.FieldText(u"issuer_name"_s), u"ПАО «Альфа»"_s);
    Type(*Control<QLineEdit>(*editor, u"ceSecurity"_s), u"RU0001"_s);
    EXPECT_EQ(page.FieldText(u"state_reg_num"_s), u"1-01-00001-A"_s);
    EXPECT_EQ(page.FieldText(u"security_type"_s), u"SHAR"_s);
    // The memo shows the description's line breaks as its own.
    const QString description = Control<QPlainTextEdit>(*editor, u"mmSecurity"_s)->toPlainText();
    // The expected text ends in a real newline, so a break shown as literal characters would fail
    // here.
    EXPECT_TRUE(description.startsWith(u"Вид ЦБ: SHAR; Категория ЦБ: ORDN; Тип ЦБ: ОА\n"_s))
        << description.toStdString();
    EXPECT_TRUE(description.contains(u"Код ISIN: RU0000000001"_s));
    // This quantity stays to the end: the minus key is tried on it, and it is the 10 in the saved
    // row.
    Type(*Control<QLineEdit>(*editor, u"edQuantityBCD"_s), u"10"_s);
    // The deal's amount is at most 9999999999999.99: a digit past either bound is not typed.
    QLineEdit &amount = *Control<QLineEdit>(*editor, u"DBSum"_s);
    amount.setFocus();
    // One nine too many is typed on each side of the comma. The extra digits are dropped one by
    // one as they come, while the comma and the digits after it are still accepted.
    QTest::keyClicks(&amount, u"99999999999999,999"_s);
    EXPECT_EQ(amount.text(), u"9999999999999,99"_s);
    // Emptied again so that the cases start with neither an amount nor a currency.
    Type(amount, QString());

    const QString noBasis = u"Должно быть заполнено хотя бы одно \"Основание\""_s;
    const QString encumbered = u"Оформление в электронном виде передаточного распоряжения "
                               "допускается только для не обремененных ценных бумаг"_s;
    const QString badXml = u"Поле «Дополнительная информация» содержит неправильный xml-текст"_s;
    // The cases build on one another: each change acts on the page as the previous case left it,
    // so their order matters. Expected texts must be among the messages and Absent ones must not;
    // other messages are not looked at.
    const struct
    {
        const char *Name;
        std::function<void()> Change;
        QStringList Expected;
        QStringList Absent;
    } cases[] = {
        {"no basis", [] {}, {noBasis}, {encumbered, badXml}},
        {"a basis",
         [&] {
             // The basis goes straight into the page's table, without a dialog. It must carry the
             // page's own version id, by which the count after saving finds it.
             TOrderBodyTable &bases = page.BasisTable();
             bases.Append();
             bases.FieldByName(u"based_info_id"_s).SetValue(1);
             bases.FieldByName(u"tranzit_doc_id"_s).SetValue(page.TranzitDocId());
             bases.FieldByName(u"contract_code"_s).SetValue(u"DOGK"_s);
             bases.FieldByName(u"doc_num"_s).SetValue(u"Д-1"_s);
             bases.FieldByName(u"doc_date"_s).SetValue(QDate(2026, 10, 1));
             // Post completes the appended row, which the next check must see as the required
             // basis.
             bases.Post();
         },
         {},
         {noBasis}},
        {"an amount without currency",
         [&] { Type(*Control<QLineEdit>(*editor, u"DBSum"_s), u"100,50"_s); },
         {u"Валюта"_s},
         {}},
        {"its currency", [&] { Type(*Control<QLineEdit>(*editor, u"edCurrency"_s), u"RUB"_s); },
         {},
         {u"Валюта"_s}},
        {"a numerator alone",
         [&] { Type(*Control<QLineEdit>(*editor, u"edNumerator"_s), u"1"_s); },
         {u"Др.часть (знаменатель)"_s},
         {}},
        {"encumbered",
         [&] {
             // Completes the fraction 1/3 before ticking the box, so the complaint about the
             // denominator goes away in the same step in which the encumbrance message appears.
             Control<QLineEdit>(*editor, u"edDenominator"_s)->clear();
             Type(*Control<QLineEdit>(*editor, u"edDenominator"_s), u"3"_s);
             QTest::mouseClick(Control<QCheckBox>(*editor, u"cbBlockIndicator"_s),
                               Qt::LeftButton);
         },
         {encumbered},
         {u"Др.часть"_s}},
        {"a lone less-than sign",
         [&] {
             // A second click unticks the box, which removes the encumbrance message and lets the
             // row be saved with "No".
             QTest::mouseClick(Control<QCheckBox>(*editor, u"cbBlockIndicator"_s),
                               Qt::LeftButton);
             // In XML a less-than sign opens a tag, so this text is not well formed, though it
             // reads as ordinary words.
             Control<QPlainTextEdit>(*editor, u"mAddInfo"_s)->setPlainText(u"a < b"_s);
         },
         {badXml},
         {encumbered}},
        {"an element around a word",
         [&] { Control<QPlainTextEdit>(*editor, u"mAddInfo"_s)->setPlainText(u"<b>да</b>"_s); },
         {},
         {badXml}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        // The messages are joined so that a fragment such as "Валюта" can be found in any of them.
        const QString texts = CheckTexts(page).join(u'\n');
        for (const QString &expected : c.Expected)
            EXPECT_TRUE(texts.contains(expected)) << texts.toStdString();
        for (const QString &absent : c.Absent)
            EXPECT_FALSE(texts.contains(absent)) << texts.toStdString();
    }
    // The pairs are painted while either box has text.
    EXPECT_EQ(ControlColor(Control<QLineEdit>(*editor, u"edCurrency"_s)), RequiredColor());
    // Quantities are never negative: the minus key does nothing.
    auto *quantity = Control<QLineEdit>(*editor, u"edQuantityBCD"_s);
    // The box needs the focus to receive the key as it would from a user.
    quantity->setFocus();
    QTest::keyClick(quantity, Qt::Key_Minus);
    EXPECT_EQ(quantity->text(), u"10"_s);
    Shoot(*editor, u"registrar_pg_InstToDeliver2_filled"_s);
    // Stops here if a check still complains, since the comparisons with the saved row would then
    // have no meaning.
    const QStringList left = CheckTexts(page);
    ASSERT_TRUE(left.isEmpty()) << left.join(u'|').toStdString();
    ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
    // Joining with || gives null as soon as one part is null, so this single comparison also
    // proves that every listed column was filled. The parts show the last state of the cases:
    // unticked, 10, and 1/3.
    EXPECT_EQ(Value(u"select block_indicator || '|' || quantity_bcd || '|' || fraction_numerator "
                    "|| '/' || fraction_denominator || '|' || issue_code || '|' || issuer_name "
                    "from pg_insttodeliver where tranzit_doc_id = :t"_s,
                    {{u"t"_s, page.TranzitDocId()}})
                  .toString(),
              u"No|10|1/3|RU0001|ПАО «Альфа»"_s);
    // The basis was so far only posted to the page's table; saving the editor has to write it as
    // well.
    EXPECT_EQ(Value(u"select count(*) from pg_based_info where tranzit_doc_id = :t"_s,
                    {{u"t"_s, page.TranzitDocId()}})
                  .toInt(),
              1);
}

// The version-2 request shows the panels of its kind of information and, when saved, keeps
// only what the kind uses: a statement of holdings keeps its date and loses the period, the
// quantity, the security and the counterparty with its documents and the bases.
TEST_P(RegistrarPagesTest, RequestOfVersionTwoKeepsWhatItsKindUses)
{
    // Shown is the full set of visible panels, so a panel not listed must be hidden. Cleared
    // columns must be null after saving and Kept ones filled; a column in neither list, such as
    // transaction_type for HOLD, is not checked.
    const struct
    {
        const char16_t *Kind;
        QStringList Shown;
        QStringList Cleared;
        QStringList Kept;
        bool KeepsCounterparty;
    } cases[] = {
        {u"HOLD", {u"pnReestr"_s},
         {u"start_date"_s, u"end_date"_s, u"quantity_bcd"_s, u"issue_code"_s, u"security_type"_s,
          u"state_reg_num"_s},
         {u"balance_date"_s, u"issuer_code"_s}, false},
        {u"TRAN", {u"pnOperations"_s, u"pnlSecurity"_s},
         {u"balance_date"_s, u"quantity_bcd"_s},
         {u"start_date"_s, u"end_date"_s, u"issue_code"_s, u"security_type"_s}, false},
        {u"CONF", {u"pnlConfirmation"_s, u"pnlSecurity"_s},
         {u"balance_date"_s, u"start_date"_s},
         {u"quantity_bcd"_s, u"issue_code"_s, u"transaction_type"_s}, true},
        {u"AVAI", {u"pnAvailability"_s, u"pnlSecurity"_s},
         {u"start_date"_s, u"end_date"_s},
         {u"balance_date"_s, u"quantity_bcd"_s, u"issue_code"_s}, false},
    };
    const QStringList panels{u"pnlSecurity"_s, u"pnReestr"_s, u"pnOperations"_s,
                             u"pnlConfirmation"_s, u"pnAvailability"_s};
    // Runs on across the cases because they share one database. The first case takes 101 and 102
    // for its parties and 103 and 104 for its bases, and the next starts at 105.
    int id = 100;
    for (const auto &c : cases) {
        const QString kind = QString::fromUtf16(c.Kind);
        SCOPED_TRACE(kind.toStdString());
        const int docId = AddRegistrarDoc(140, 14020);
        const int t = TranzitDocId(docId);
        // Every column that the cases examine is filled beforehand, so a null found later was put
        // there by saving. The kind itself is left out and typed on the page.
        Exec(u"insert into pg_reqforstatement (tranzit_doc_id, issuer_code, issuer_name, "
             "balance_date, start_date, end_date, quantity_bcd, issue_code, security_type, "
             "state_reg_num, transaction_type, block_indicator) values (:t, '1-01-00001-A', "
             "'ПАО «Альфа»', '2026-12-01', '2026-11-01', '2026-11-30', '5', 'RU0001', 'SHAR', "
             "'1-01-00001-A', 'DELI', 'No')"_s,
             {{u"t"_s, t}});
        // Both parties are stored for all kinds: 'D' must survive each save, 'C' only where the
        // counterparty is used.
        for (const char16_t *type : {u"D", u"C"})
            AddParty(t, QString::fromUtf16(type), ++id);
        // Two bases, so that removing just one of them would be noticed.
        for (int basis = 0; basis < 2; ++basis)
            Exec(u"insert into pg_based_info (based_info_id, tranzit_doc_id, contract_code, "
                 "doc_num, doc_date) values (:id, :t, 'DOGK', 'Д-1', '2026-10-01')"_s,
                 {{u"id"_s, ++id}, {u"t"_s, t}});
        {
            // The inner block closes the editor before the stored rows are read.
            const auto editor = OpenEditor(docId);
            Type(*Control<QLineEdit>(*editor, u"ceInfoType"_s), kind);
            // A Qt widget counts as visible only when its ancestors are shown too, so without this
            // every panel would look hidden.
            editor->show();
            QCoreApplication::processEvents();
            for (const QString &panel : panels)
                EXPECT_EQ(Control<QWidget>(*editor, panel)->isVisible(), c.Shown.contains(panel))
                    << panel.toStdString();
            Shoot(*editor, u"registrar_Pg_ReqForStatement2_"_s + kind);
            const QStringList left = CheckTexts(Page(*editor));
            ASSERT_TRUE(left.isEmpty()) << left.join(u'|').toStdString();
            ASSERT_TRUE(editor->Save(true)) << (*m_messages)->Shown().join(u'|').toStdString();
        }
        // A column name cannot be bound as a parameter, so it is joined into the query from the
        // table above; the id is bound.
        for (const QString &column : c.Cleared)
            EXPECT_TRUE(Value(u"select "_s + column + u" from pg_reqforstatement "
                                                      "where tranzit_doc_id = :t"_s,
                              {{u"t"_s, t}})
                            .isNull())
                << column.toStdString();
        for (const QString &column : c.Kept)
            EXPECT_FALSE(Value(u"select "_s + column + u" from pg_reqforstatement "
                                                       "where tranzit_doc_id = :t"_s,
                               {{u"t"_s, t}})
                             .isNull())
                << column.toStdString();
        const auto count = [&](const QString &sql) {
            return Value(sql, {{u"t"_s, t}}).toInt();
        };
        // Becomes 1 for CONF alone, and the expected counts below are derived from it.
        const int kept = c.KeepsCounterparty ? 1 : 0;
        EXPECT_EQ(count(u"select count(*) from pg_person_dtl_info where tranzit_doc_id = :t "
                        "and person_type = 'C'"_s),
                  kept);
        // The 'D' party's document always stays, and the counterparty's is added for CONF: 2
        // there, 1 for the other kinds.
        EXPECT_EQ(count(u"select count(*) from person_reg_docs r, pg_person_dtl_info p "
                        "where p.tranzit_doc_id = :t and r.person_id = p.person_dtl_id"_s),
                  1 + kept);
        // Bases go with the counterparty: both remain for CONF and none for the other kinds.
        EXPECT_EQ(count(u"select count(*) from pg_based_info where tranzit_doc_id = :t"_s),
                  2 * kept);
        EXPECT_EQ(count(u"select count(*) from pg_person_dtl_info where tranzit_doc_id = :t "
                        "and person_type = 'D'"_s),
                  1);
    }
}

// The version-1 request shows the one panel of its kind; the instruction names only a basis
// of kind "00" in words.
TEST_P(RegistrarPagesTest, VersionOnePagesFollowTheirCodes)
{
    const int request = AddRegistrarDoc(127, 12700);
    {
        const auto editor = OpenEditor(request);
        // Shown before the first check, or the panels would count as hidden whatever the page did.
        editor->show();
        const QStringList panels{u"pnReestr"_s, u"pnOperations"_s, u"pnConfirmation"_s,
                                 u"pnAvailability"_s};
        for (const QString &panel : panels)
            EXPECT_FALSE(Control<QWidget>(*editor, panel)->isVisible());
        // The codes "1" to "4" follow the order of the panels list: kind 2 types "3" and must show
        // pnConfirmation alone.
        for (int kind = 0; kind < 4; ++kind) {
            Type(*Control<QLineEdit>(*editor, u"ceInfoType"_s), QString::number(kind + 1));
            QCoreApplication::processEvents();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Control<QWidget>(*editor, panels.at(i))->isVisible(), i == kind)
                    << kind << panels.at(i).toStdString();
        }
        // Another text leaves the panels as they are.
        Type(*Control<QLineEdit>(*editor, u"ceInfoType"_s), u"9"_s);
        // This panel is still visible from the last pass of the loop, which typed "4".
        EXPECT_TRUE(Control<QWidget>(*editor, u"pnAvailability"_s)->isVisible());
        Type(*Control<QLineEdit>(*editor, u"ceInfoType"_s), u"3"_s);
        Type(*Control<QLineEdit>(*editor, u"ceSecurity"_s), u"RU0001"_s);
        // The request's description ends after the registration number with a line break and has
        // no face value, unlike the instruction's further down.
        EXPECT_EQ(Control<QPlainTextEdit>(*editor, u"mmSecurity"_s)->toPlainText(),
                  u"Вид, категория ЦБ: ОА\nГос. рег. номер: 1-01-00001-A\n"_s);
        Shoot(*editor, u"registrar_Pg_ReqForStatement_3"_s);
    }
    const int instruction = AddRegistrarDoc(126, 12600);
    const auto editor = OpenEditor(instruction);
    auto &page = Page(*editor);
    auto *own = Control<QLineEdit>(*editor, u"edBasedTypeStr"_s);
    // Supplies the two kinds of basis typed below, so they must be in place before the first code
    // is entered.
    Exec(u"insert into display_values (group_id, field_name, field_value, display_value, in_use) "
         "values ('based_type', 'based_type', '00', 'Иной', 'Y'), "
         "('based_type', 'based_type', '01', 'Купли-продажи', 'Y')"_s);
    Type(*Control<QLineEdit>(*editor, u"ceBaseType"_s), u"00"_s);
    // The box has to be enabled by code "00" first, because a disabled one takes no input from a
    // user.
    EXPECT_TRUE(own->isEnabled());
    Type(*own, u"Мена"_s);
    EXPECT_EQ(page.FieldText(u"based_type_str"_s), u"Мена"_s);
    Type(*Control<QLineEdit>(*editor, u"ceBaseType"_s), u"01"_s);
    // Any other known kind describes itself, so the box for own words closes again.
    EXPECT_FALSE(own->isEnabled());
    Type(*Control<QLineEdit>(*editor, u"ceSecurity"_s), u"RU0001"_s);
    // The face value 1.5 is written with a decimal comma and three decimals.
    EXPECT_EQ(Control<QPlainTextEdit>(*editor, u"mmSecurity"_s)->toPlainText(),
              u"Вид, категория ЦБ: ОА\nГос. рег. номер: 1-01-00001-A\nНоминал: 1,500"_s);
    Shoot(*editor, u"registrar_pg_InstToDeliver_filled"_s);
}

// The request's counterparty is named by the operation confirmed.
TEST(RegistrarPageTexts, CounterpartyTextsFollowTheOperation)
{
    // Plain function calls, so no database or editor is needed. With an empty operation the texts
    // name the counterparty without saying which way the securities go.
    const struct
    {
        const char16_t *Operation;
        const char16_t *Caption;
        const char16_t *Message;
    } cases[] = {
        {u"DELI", u" Контрагент, на счет которого должны быть зачислены ценные бумаги ",
         u"Для контрагента, на счет которого должны быть зачислены ценные бумаги, необходимо "
         u"указать как минимум 1 регистрационный документ"},
        {u"RECE", u" Контрагент, со счета которого должны быть списаны ценные бумаги ",
         u"Для контрагента, со счета которого должны быть списаны ценные бумаги, необходимо "
         u"указать как минимум 1 регистрационный документ"},
        {u"", u" Контрагент ",
         u"Для контрагента необходимо указать как минимум 1 регистрационный документ"},
    };
    for (const auto &c : cases) {
        const TCounterpartyTexts texts = CounterpartyTexts(QString::fromUtf16(c.Operation));
        EXPECT_EQ(texts.Caption, QString::fromUtf16(c.Caption));
        EXPECT_EQ(texts.MinCountMessage, QString::fromUtf16(c.Message));
    }
    // An empty result means that the text is accepted. Words without markup and a closed element
    // both pass, and a lone less-than sign gives a warning, as on the version-2 instruction page.
    EXPECT_TRUE(AddInfoWarning(u"простой текст"_s).isEmpty());
    EXPECT_TRUE(AddInfoWarning(u"<b>слово</b>"_s).isEmpty());
    EXPECT_FALSE(AddInfoWarning(u"a < b"_s).isEmpty());
}

// Runs the RegistrarPagesTest cases once on each database, so their SQL must be valid for both.
// The test of the texts stands outside the suite and runs once.
INSTANTIATE_TEST_SUITE_P(BothKinds, RegistrarPagesTest,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
