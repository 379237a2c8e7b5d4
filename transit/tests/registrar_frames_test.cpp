/*
 * Checks the registrar document's building blocks on a real database: the list and editor of
 * contract bases, both versions of the party frame, and the client lists. A typical test opens a
 * frame for a document number and a party type, types codes as a clerk would, saves, and reads the
 * tables back. Codes are looked up in the directory that SetUp fills, so expected names, documents
 * and accounts repeat its values. Questions to the user are answered by a scripted message box; an
 * answer has to be queued before the action that asks, and the record of shown messages grows
 * through the whole test.
 */
#include <transit/pg_authorization_doc.h>
#include <transit/pg_authorization_doc2.h>
#include <transit/pg_based_info.h>
#include <transit/pg_based_info_edit.h>
#include <transit/pg_client_info.h>
#include <transit/pg_client_info_edit.h>

#include <directories/lists/person_reg_docs.h>
#include <foundation/data/client_dataset.h>
#include <foundation/data/field.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/index_list.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/code_edit/code_edit.h>
#include <ui/controls/collapsible_header.h>

#include <tests/support/scripted_messages.h>
#include <tests/support/test_databases.h>
#include <tests/support/widget_shot.h>
#include <ui/tests/clerk_typing.h>
#include <ui/tests/modal_dialog.h>

#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using test::ReplaceText;

namespace {

// The dictionaries and the contragents directory the frames look things up in: a registrar
// "REG001" (a legal entity with one registration document and an account) and an individual
// "INV002" without documents.
class RegistrarFrames : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be tested
        // here before the inserts run.
        if (IsSkipped())
            return;
        // The fifth column decides how a contract kind is named: DOGK and DOGD have a fixed name,
        // while OTHR with 'N' takes the name written in the row itself. The base tests depend on
        // this difference.
        exec(u"insert into partad_dicts (partad_dict_id, qvt_code, partad_code, display_value, "
             "fixed_name, base_qvt_code, display_order, in_use) values "
             "('BASE', 'DOGK', 'DOGK', 'Договор купли-продажи', 'Y', 'N', 1, 'Y'), "
             "('BASE', 'DOGD', 'DOGD', 'Договор дарения', 'Y', 'N', 2, 'Y'), "
             "('BASE', 'OTHR', 'OTHR', 'Иной договор', 'N', 'N', 3, 'Y'), "
             "('ACCT', 'OWNE', 'OWNE', 'Счет владельца', 'Y', null, 1, 'Y'), "
             "('ACCT', 'NOMI', 'NOMI', 'Счет номинального держателя', 'Y', null, 2, 'Y'), "
             "('INDV', 'PASS', 'PASS', 'Паспорт гражданина РФ', 'Y', null, 1, 'Y'), "
             "('LEGL', 'OGRN', 'OGRN', 'Свидетельство ОГРН', 'Y', null, 1, 'Y')"_s);
        exec(u"insert into contragents (contragent_id, person_code, short_name, name, f_or_p, "
             "country_code, postal_index, postal_address, ogrn) values "
             "(10, 'REG001', 'Регистратор-1', 'АО «Регистратор Один»', 'LEGL', 'RU', "
             "'123456', 'Москва, ул. Ленина, 1', '1027700000001'), "
             "(11, 'INV002', 'Иванов', 'Иванов Иван Иванович', 'INDV', null, null, null, null)"_s);
        // Type 'DR' marks the document as the directory's own. Parties get copies under their own
        // type letter, and one test checks that this row is still the only 'DR' one after a save.
        exec(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, doc_type, "
             "doc_num, doc_date, org) values "
             "(900, 10, 'DR', 'OGRN', '1027700000001', '2002-07-01', 'МИФНС № 46')"_s);
        // The account names no security. The lookups treat this differently: the later party frame
        // finds it whatever security is set, while the first version does not offer it once a
        // request names a security.
        exec(u"insert into contragentaccounts (contragent_acc_id, contragent_id, person_code, "
             "account_code, account_type) values (500, 10, 'REG001', 'ЛС-0001', 'NOMI')"_s);
        exec(u"insert into countries (country_code, short_name, russian_name) values "
             "('RU', 'RUSSIA', 'Россия')"_s);
        // The requisites the first page version shows beside a party.
        exec(u"update contragents set registr_num = '1027700000001', "
             "incorporation_dat = '2002-07-01', regist_dat = '2002-07-15', "
             "regist_org = 'МИФНС № 46' where person_code = 'REG001'"_s);
        exec(u"update contragents set docum_type = '21', docum_ser = '45 01', "
             "docum_num = '123456', who_r_out = 'ОВД Арбат', rat_o_date = '2001-02-03' "
             "where person_code = 'INV002'"_s);
        exec(u"insert into docum_types (docum_type, description) values "
             "('21', 'Паспорт гражданина РФ')"_s);
        exec(u"insert into persons (person_code, short_name, name, is_client) values "
             "('CL001', 'Клиент 1', 'ООО «Первый клиент»', 'Y'), "
             "('CL002', 'Клиент 2', 'ООО «Второй клиент»', 'Y')"_s);
    }
    void TearDown() override
    {
        // The program's counter list holds a clone of this test's database.
        FreeCounterList();
        OnBothDatabasesWithDataModule::TearDown();
    }

    // Runs the code between BeginCheck and EndCheck and returns the texts of the results it
    // produced. They are copied out before EndCheck closes the check.
    static QStringList check(const std::function<void()> &run)
    {
        SyntaxChecker().BeginCheck(nullptr);
        run();
        QStringList texts;
        for (int i = 0; i < SyntaxChecker().Results().Count(); ++i)
            texts << SyntaxChecker().Results().GetItem(i).Text;
        SyntaxChecker().EndCheck();
        return texts;
    }

    // Stands in for the message boxes: Shown lists the texts displayed so far, and QueueAnswer
    // prepares the reply to the next question.
    test::ScopedScriptedMessages m_messages;
    test::TShotFolder m_shots;
};

// ---------------------------------------------------------------------------------------------
// Bases

TEST_P(RegistrarFrames, BasisListNamesEachKindAndKeepsItsRowsWithTheDocument)
{
    // Three rows are added through the list itself, which shows two things: how each contract code
    // is named on screen, and that AppendRow supplies the keys, as the test sets neither the
    // document number nor the row id.
    TQVTADOClientDataSet rows;
    rows.SetParam(u"id"_s, 77);
    rows.OpenSQL(u"select * from pg_based_info where tranzit_doc_id = :id"_s, DU()->Connection(),
                 {u"based_info_id"_s});
    TIndexList keys;
    keys.SetIndex(u"tranzit_doc_id"_s, 77);
    TfrmBasedInfo list;
    list.resize(640, 170);
    list.SetDataSet(&rows);
    // The index list carries document number 77. AppendRow takes tranzit_doc_id from it, so it has
    // to be attached before the first row is added.
    list.SetIndexList(&keys);
    EXPECT_EQ(list.ContractNames().value(u"DOGD"_s), u"Договор дарения"_s);

    struct Case
    {
        QString code;
        QString narrative;
        QString shownName;
    };
    const Case cases[] = {
        {u"DOGK"_s, QString(), u"Договор купли-продажи"_s},
        // A kind without a fixed name shows the row's own name.
        {u"OTHR"_s, u"Мировое соглашение"_s, u"Мировое соглашение"_s},
        // A code the dictionary does not have shows no name.
        {u"XXXX"_s, QString(), QString()},
    };
    for (const Case &c : cases) {
        list.AppendRow();
        rows.FieldByName(u"contract_code"_s).SetValue(c.code);
        // Left null when the case has no own name, so the first row can only be named by the
        // dictionary and the third by nothing.
        if (!c.narrative.isEmpty())
            rows.FieldByName(u"narrative"_s).SetValue(c.narrative);
        rows.FieldByName(u"doc_num"_s).SetValue(QString(u"Д-" + c.code));
        rows.FieldByName(u"doc_date"_s).SetValue(QDate(2024, 3, 15));
        rows.Post();
    }
    ASSERT_EQ(rows.RecordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // DOGK gives the dictionary's name. OTHR has 'N' in fixed_name and gives the narrative.
        // XXXX is not in the dictionary and gives an empty text, not its code.
        EXPECT_EQ(list.gcContractCodeGetText(rows, row), cases[row].shownName);
    }
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(list, u"based_info_list"_s)));

    rows.ApplyUpdates();
    EXPECT_EQ(value(u"select count(*) from pg_based_info where tranzit_doc_id = 77"_s).toInt(), 3);
    // Counts distinct ids over the whole table: the list gave each of the three rows an id of its
    // own.
    EXPECT_EQ(value(u"select count(distinct based_info_id) from pg_based_info"_s).toInt(), 3);
    EXPECT_EQ(
        value(u"select narrative from pg_based_info where contract_code = 'OTHR'"_s).toString(),
        u"Мировое соглашение"_s);
}

TEST_P(RegistrarFrames, BasisEditorShowsTheOwnNameOnlyForOtherKindsAndRequiresAllThree)
{
    TQVTADOClientDataSet rows;
    rows.OpenSQL(u"select * from pg_based_info"_s, DU()->Connection(), {u"based_info_id"_s});
    // The row stays in insert state and is never posted before the editor gets it, so the keys are
    // set here by hand.
    rows.Append();
    rows.FieldByName(u"based_info_id"_s).SetValue(1);
    rows.FieldByName(u"tranzit_doc_id"_s).SetValue(5);
    rows.FieldByName(u"contract_code"_s).SetValue(u"OTHR"_s);
    rows.FieldByName(u"narrative"_s).SetValue(u"Мировое соглашение"_s);
    TfrmBasedInfoEdit editor;
    editor.SetDataSet(&rows);
    // isHidden tells what the editor itself hid or showed. isVisible would be false for both
    // controls here, because the dialog has not been shown.
    EXPECT_FALSE(editor.edBasedTypeStr()->isHidden());
    EXPECT_TRUE(editor.lbBasedTypeStr()->isHidden());
    EXPECT_EQ(editor.edBasedTypeStr()->text(), u"Мировое соглашение"_s);
    m_shots.Save(editor, u"based_info_edit_own_name"_s);

    // Another kind: the dictionary's name, and the own name is gone from the row.
    ReplaceText(*editor.ceBaseType(), u"DOGK"_s);
    EXPECT_TRUE(editor.edBasedTypeStr()->isHidden());
    EXPECT_FALSE(editor.lbBasedTypeStr()->isHidden());
    EXPECT_EQ(editor.lbBasedTypeStr()->text(), u"Договор купли-продажи"_s);
    // Null in the row, not merely a hidden control: choosing a kind with a fixed name drops
    // "Мировое соглашение" for good.
    EXPECT_TRUE(rows.FieldByName(u"narrative"_s).IsNull());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(editor, u"based_info_edit"_s)));

    const QStringList missing = check([&] {
        ReplaceText(*editor.ceBaseType(), QString());
        // Kind and number are emptied here, and the date was never set, which makes the three
        // missing fields expected below.
        editor.edDocNum()->clear();
        // CheckData is the dialog's own; a list runs it through the row checks.
        TfrmDirectoryItemBase::CheckRowsWithEditor(
            [] { return std::make_unique<TfrmBasedInfoEdit>(); }, rows);
    });
    EXPECT_EQ(missing.size(), 3) << missing.join(u" | ").toStdString();
    for (const QString &caption : {u"Вид договора"_s, u"Номер договора"_s, u"Дата договора"_s})
        EXPECT_TRUE(missing.join(u'\n').contains(caption)) << caption.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Parties of the later page version

TEST_P(RegistrarFrames, PartyOfEachTypeStartsClosedWithItsCaptionAndIsWrittenBySave)
{
    // Goes through the four party types on one document. The type letter picks the caption and
    // also prefixes the names of the frame's fields, while in the table the type is a column of
    // its own and the other columns have no prefix.
    const struct
    {
        QString type;
        QString caption;
    } cases[] = {
        {u"S"_s, u"Зарегистрированное лицо, передающее ценные бумаги"_s},
        {u"R"_s, u"Лицо, на счет которого должны быть зачислены ценные бумаги"_s},
        {u"D"_s, u"Зарегистрированное лицо, по счету которого запрашивается отчет"_s},
        {u"C"_s, u"Контрагент"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        TfrmPg_AuthorizationDoc2 frame;
        frame.Open(40, false, c.type);
        EXPECT_EQ(frame.Caption(), c.caption);
        EXPECT_FALSE(frame.IsOpen());
        EXPECT_EQ(frame.pnlHideShow()->Button()->text(), u"+"_s);
        EXPECT_TRUE(frame.rbLegal()->isChecked());
        // Open has already started a row and put its number into the index list; the number must
        // still be the same after saving and opening again.
        const int id = frame.IndexList().GetIndex(u"person_dtl_id"_s);
        EXPECT_GT(id, 0);
        // For type S the field is S_person_code, and likewise for the other letters.
        EXPECT_NE(frame.qPersonDtl().FindField(c.type + u"_person_code"_s), nullptr);
        frame.qPersonDtl()
            .FieldByName(c.type + u"_person_name"_s)
            .SetValue(QString(u"Имя " + c.type));
        frame.qPersonDtl().FieldByName(c.type + u"_account_type"_s).SetValue(u"OWNE"_s);
        EXPECT_TRUE(frame.IsModified());
        frame.Save();
        EXPECT_EQ(value(u"select person_name from pg_person_dtl_info where tranzit_doc_id = 40 "
                        "and person_type = :t and person_dtl_id = :id"_s,
                        {{u"t"_s, c.type}, {u"id"_s, id}})
                      .toString(),
                  u"Имя " + c.type);
        EXPECT_EQ(value(u"select account_type from pg_person_dtl_info where person_dtl_id = :id"_s,
                        {{u"id"_s, id}})
                      .toString(),
                  u"OWNE"_s);
        // Opened again, the stored row comes back; no second row is started.
        TfrmPg_AuthorizationDoc2 again;
        // Same document and type as the frame just saved, so the stored row is found and its
        // number comes back.
        again.Open(40, false, c.type);
        EXPECT_EQ(again.mName()->toPlainText(), u"Имя " + c.type);
        EXPECT_EQ(again.IndexList().GetIndex(u"person_dtl_id"_s), id);
    }
    // Four types and four rows, although eight frames were opened: opening a stored party again
    // adds nothing.
    EXPECT_EQ(value(u"select count(*) from pg_person_dtl_info"_s).toInt(), 4);

    // A read-only frame of a document without parties starts none.
    TfrmPg_AuthorizationDoc2 readOnly;
    readOnly.Open(41, true, u"S"_s);
    // Save is called on purpose: even then a read-only frame leaves no row behind.
    readOnly.Save();
    EXPECT_TRUE(readOnly.edPersonCode()->isReadOnly());
    EXPECT_EQ(value(u"select count(*) from pg_person_dtl_info where tranzit_doc_id = 41"_s).toInt(),
              0);
    // A text that is no party type makes Open throw instead of opening an empty party.
    EXPECT_THROW(readOnly.Open(41, false, u"X'--"_s), Exception);
}

// Changes the code of one party step by step: empty to registrar without a question, then refused,
// then accepted, then back to the registrar and saved. Each step starts from the state the one
// before it left, so they cannot be reordered.
TEST_P(RegistrarFrames, PartyTakesTheDirectoryOnlyWhenEmptyOrWhenTheUserAgrees)
{
    TfrmPg_AuthorizationDoc2 frame;
    frame.resize(760, 200);
    frame.Open(50, false, u"S"_s);
    frame.RebuildChecks();

    // An empty party takes the directory's data and documents without a question.
    ReplaceText(*frame.edPersonCode(), u"REG001"_s);
    EXPECT_TRUE(m_messages->Shown().isEmpty()) << m_messages->Shown().join(u'\n').toStdString();
    EXPECT_EQ(frame.mName()->toPlainText(), u"АО «Регистратор Один»"_s);
    EXPECT_EQ(frame.edCountry()->text(), u"RU"_s);
    EXPECT_EQ(frame.edAddress()->text(), u"Москва, ул. Ленина, 1"_s);
    EXPECT_EQ(frame.edIndex()->text(), u"123456"_s);
    EXPECT_EQ(frame.edOGRN()->text(), u"1027700000001"_s);
    // The registrar's document is copied into the party: it has the party's type S and a number
    // other than the directory's 900, so saving it does not touch the original.
    ASSERT_EQ(frame.qPersonRegDocs().RecordCount(), 1);
    EXPECT_EQ(frame.qPersonRegDocs().FieldByName(u"person_type"_s).AsString(), u"S"_s);
    EXPECT_EQ(frame.qPersonRegDocs().FieldByName(u"doc_num"_s).AsString(), u"1027700000001"_s);
    EXPECT_NE(frame.qPersonRegDocs().FieldByName(u"person_reg_doc_id"_s).AsInteger(), 900);
    EXPECT_EQ(frame.RememberedPersonCode(), u"REG001"_s);

    // A filled party asks first; No puts the old code back and asks nothing more.
    m_messages->QueueAnswer(IDNO);
    ReplaceText(*frame.edPersonCode(), u"INV002"_s);
    // The question comes up while the code is being typed, which is why the answer was queued
    // beforehand. A single message also shows that putting the old code back did not ask again.
    ASSERT_EQ(m_messages->Shown(), QStringList{u"Извлечь данные из справочника?"_s});
    EXPECT_EQ(frame.edPersonCode()->text(), u"REG001"_s);
    EXPECT_EQ(frame.mName()->toPlainText(), u"АО «Регистратор Один»"_s);
    // Putting the old code back is itself a change of the code. The flag has to be down again
    // afterwards, or the next code the user types would be ignored.
    EXPECT_FALSE(frame.SkipNextCodeChange);

    // Yes takes the individual: kind, no address, no documents, no OGRN.
    m_messages->QueueAnswer(IDYES);
    ReplaceText(*frame.edPersonCode(), u"INV002"_s);
    // Two messages in all: the refused question above and the one just accepted.
    EXPECT_EQ(m_messages->Shown().size(), 2);
    EXPECT_EQ(frame.mName()->toPlainText(), u"Иванов Иван Иванович"_s);
    EXPECT_TRUE(frame.rbIndividual()->isChecked());
    EXPECT_EQ(frame.frmPersonRegDocs()->PersonKind(), u"INDV"_s);
    EXPECT_TRUE(frame.edAddress()->text().isEmpty());
    // The directory holds no document for INV002, so the registrar's copy goes and nothing takes
    // its place.
    EXPECT_EQ(frame.qPersonRegDocs().RecordCount(), 0);
    EXPECT_TRUE(frame.edOGRN()->isReadOnly());

    // Back to the registrar, then saved: the party and its document reach the tables.
    m_messages->QueueAnswer(IDYES);
    ReplaceText(*frame.edPersonCode(), u"REG001"_s);
    frame.qPersonDtl().FieldByName(u"S_account_type"_s).SetValue(u"NOMI"_s);
    frame.Save();
    const int id = frame.IndexList().GetIndex(u"person_dtl_id"_s);
    // Joined with ||, where a single null makes the whole text null, so the comparison also proves
    // that each of the five columns was filled.
    EXPECT_EQ(
        value(u"select person_code || '|' || firm_or_person || '|' || country || '|' || "
              "postal_index || '|' || ogrn from pg_person_dtl_info where person_dtl_id = :id"_s,
              {{u"id"_s, id}})
            .toString(),
        u"REG001|LEGL|RU|123456|1027700000001"_s);
    // A saved document points to its party by person_id, which holds the party's person_dtl_id,
    // together with the party's type.
    EXPECT_EQ(value(u"select doc_num from person_reg_docs where person_type = 'S' and "
                    "person_id = :id"_s,
                    {{u"id"_s, id}})
                  .toString(),
              u"1027700000001"_s);
    // The directory still has its one document, though the party took a copy, dropped it and took
    // it again.
    EXPECT_EQ(value(u"select count(*) from person_reg_docs where person_type = 'DR'"_s).toInt(), 1);
}

// Follows one receiving party through its open and closed states, the key filter, the address
// checks, the account lookup and the change from legal entity to individual. What one part types
// is the starting point of the next.
TEST_P(RegistrarFrames, PartyDetailsOpenWithTheHeaderAndFollowWhatIsTyped)
{
    TfrmPg_AuthorizationDoc2 frame;
    frame.resize(760, 200);
    frame.Open(60, false, u"R"_s);
    frame.RebuildChecks();
    frame.show();
    // Sized to its own hint, which grows when the details open; the closed height is kept below
    // for that comparison.
    frame.resize(760, frame.sizeHint().height());
    EXPECT_TRUE(frame.pnlAll()->isHidden());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"party2_closed"_s)));
    const int closedHeight = frame.sizeHint().height();

    int toggles = 0;
    QObject::connect(&frame, &TfrmPg_AuthorizationDoc2::OpenChanged, &frame,
                     [&toggles] { ++toggles; });
    frame.pnlHideShow()->Button()->click();
    EXPECT_TRUE(frame.IsOpen());
    EXPECT_EQ(frame.pnlHideShow()->Button()->text(), u"-"_s);
    EXPECT_FALSE(frame.pnlAll()->isHidden());
    EXPECT_GT(frame.sizeHint().height(), closedHeight);
    // A check result pointing into an open frame leaves it open; into a closed one opens it.
    frame.ExpandBlock();
    EXPECT_TRUE(frame.IsOpen());
    frame.pnlHideShowClick();
    EXPECT_FALSE(frame.IsOpen());
    frame.ExpandBlock();
    EXPECT_TRUE(frame.IsOpen());
    // The header click opens the frame (1), ExpandBlock on an open frame changes nothing,
    // pnlHideShowClick closes it (2) and ExpandBlock opens it again (3).
    EXPECT_EQ(toggles, 3);

    // The postal index takes digits and capital Latin letters only.
    frame.edIndex()->setFocus();
    QTest::keyClicks(frame.edIndex(), u"12a-B7 Z"_s);
    // Of the eight characters typed, the small "a" and the dash are dropped. The space gets
    // through, so the filter lets it pass along with digits and capitals.
    EXPECT_EQ(frame.edIndex()->text(), u"12B7 Z"_s);
    for (const QChar refused : {u'a', u'-', u'Ж', u'.'})
        EXPECT_FALSE(TfrmPg_AuthorizationDoc2::edIndexKeyPress(refused)) << int(refused.unicode());

    // Once any part of the address is given, country and address are required together.
    const QString country = u"Обязательное поле \"Страна\" должно быть заполнено"_s;
    const QString address = u"Обязательное поле \"Адрес\" должно быть заполнено"_s;
    // The index typed above is the only part of the address given, and it is enough to make
    // country and address required. Clearing it below lifts both demands.
    QStringList found = check([&] { frame.CheckData(); });
    EXPECT_TRUE(found.contains(country)) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.contains(address));
    frame.edIndex()->clear();
    found = check([&] { frame.CheckData(); });
    EXPECT_FALSE(found.contains(country)) << found.join(u'\n').toStdString();
    EXPECT_FALSE(found.contains(address));

    // The account lookup of the person: only accounts of the type given; the account found
    // brings its type along.
    ReplaceText(*frame.edPersonCode(), u"REG001"_s);
    // No answer is queued: with the index cleared the party counts as empty again, so the
    // directory's data comes in without a question. The message count further down relies on that.
    ASSERT_EQ(frame.qPersonRegDocs().RecordCount(), 1);
    frame.qPersonDtl().FieldByName(u"R_account_type"_s).SetValue(u"OWNE"_s);
    // The handler is called again after each change of the account type, since it prepares the
    // lookup for the type set at that moment. The registrar's account is NOMI, so under OWNE it is
    // not found.
    frame.edAccNumberEnter();
    ReplaceText(*frame.edAccNumber(), u"ЛС-0001"_s);
    EXPECT_FALSE(frame.edAccNumber()->Found());
    frame.qPersonDtl().FieldByName(u"R_account_type"_s).Clear();
    frame.edAccNumberEnter();
    // The field still holds the number from the failed lookup. It is emptied first so that typing
    // the same number counts as a change and is looked up again.
    ReplaceText(*frame.edAccNumber(), QString());
    ReplaceText(*frame.edAccNumber(), u"ЛС-0001"_s);
    EXPECT_TRUE(frame.edAccNumber()->Found());
    // The type was cleared above, so this value can only have come from the account that was
    // found.
    EXPECT_EQ(frame.qPersonDtl().FieldByName(u"R_account_type"_s).AsString(), u"NOMI"_s);
    frame.SecurityCode = u"SEC1"_s;
    frame.edAccNumberEnter();
    EXPECT_TRUE(frame.edAccNumber()->Found()) << "an account of no security serves any";

    // A legal entity's documents are lost only when the user agrees to become an individual.
    EXPECT_EQ(frame.edOGRN()->text(), u"1027700000001"_s);
    m_messages->QueueAnswer(IDNO);
    frame.rbIndividual()->click();
    // The first message of this test. After No the choice returns to the legal entity, and the
    // document and the OGRN field stay as they were.
    EXPECT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(frame.rbLegal()->isChecked());
    EXPECT_EQ(frame.qPersonRegDocs().RecordCount(), 1);
    EXPECT_FALSE(frame.edOGRN()->isReadOnly());
    frame.resize(760, frame.sizeHint().height());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"party2_open"_s)));
    m_messages->QueueAnswer(IDYES);
    frame.rbIndividual()->click();
    EXPECT_TRUE(frame.rbIndividual()->isChecked());
    EXPECT_EQ(frame.qPersonDtl().FieldByName(u"firm_or_person"_s).AsString(), u"INDV"_s);
    // After Yes the documents are removed, and the OGRN is cleared in the row as well as locked on
    // screen.
    EXPECT_EQ(frame.qPersonRegDocs().RecordCount(), 0);
    EXPECT_TRUE(frame.edOGRN()->isReadOnly());
    EXPECT_TRUE(frame.qPersonDtl().FieldByName(u"ogrn"_s).IsNull());
}

// ---------------------------------------------------------------------------------------------
// Parties and clients of the first page version

TEST_P(RegistrarFrames, FirstVersionPartyShowsTheDirectoryRequisitesOfItsCode)
{
    // Takes the first version of the party frame through known and unknown codes, saves it, then
    // tries the two other ways of opening it: as the registered person of a request, and
    // read-only.
    TfrmPg_AuthorizationDoc frame;
    frame.resize(760, 240);
    frame.Open(80, QString(), u"S"_s, false, TAuthorizationMode::Counterparty);
    // The frame has to be on screen, because a hidden one writes no name to its row. The
    // registered person's frame further down is never shown, and its person_name stays null for an
    // unknown code.
    frame.show();
    frame.ApplyMode(QString());
    EXPECT_EQ(frame.lbType()->text(), u"Отправитель"_s);
    EXPECT_EQ(frame.rgbType()->title(), u" Сведения об отправителе "_s);
    EXPECT_EQ(frame.mmRekv()->toPlainText(), u"Нет данных."_s);
    // Open started a new row, so the account number is both empty and open for editing. The
    // read-only frame at the end gives the opposite answer.
    EXPECT_TRUE(frame.IsFieldEmptyAndEditable(u"account_number"_s));
    m_shots.Save(frame, u"party1_empty"_s);

    struct Case
    {
        QString code;
        QString name;
        QString requisites;
        QString caption;
    };
    // The cases share one frame and must run in this order: NOPE is expected to show the
    // requisites that INV002 left behind. Dates stored as 2002-07-01 are shown as 01.07.2002, and
    // the document type is shown by its code 21 without its description.
    const Case cases[] = {
        {u"REG001"_s, u"АО «Регистратор Один»"_s,
         u"Номер свидетельства о регистрации: 1027700000001\r\nДата регистрации: 01.07.2002\r\n"
         "Дата внесения в единый государственный реестр: 15.07.2002\r\nНаименование органа, "
         "осуществившего регистрацию: МИФНС № 46"_s,
         u" Информация о регистрации "_s},
        {u"INV002"_s, u"Иванов Иван Иванович"_s,
         u"Тип документа: 21\r\nСерия: 45 01\r\nНомер документа: 123456\r\nКем выдан: ОВД "
         "Арбат\r\nКогда выдан: 03.02.2001\r\n"_s,
         u" Документ удостоверяющий личность "_s},
        // A code the directory does not know leaves the requisites and says so in the name.
        {u"NOPE"_s, u"Код не найден в справочнике"_s,
         u"Тип документа: 21\r\nСерия: 45 01\r\nНомер документа: 123456\r\nКем выдан: ОВД "
         "Арбат\r\nКогда выдан: 03.02.2001\r\n"_s,
         u" Документ удостоверяющий личность "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        ReplaceText(*frame.cePersonCode(), c.code);
        EXPECT_EQ(frame.DBMemo1()->toPlainText(), c.name);
        // The memo keeps its lines without the carriage returns.
        EXPECT_EQ(frame.mmRekv()->toPlainText(), QString(c.requisites).remove(u'\r'));
        EXPECT_EQ(frame.rgbRekvName()->title(), c.caption);
        // Checked for the registrar only, the one party in the directory that has an account.
        if (c.code == u"REG001"_s) {
            // The registrar's one account kept for no particular security comes along.
            EXPECT_EQ(frame.edAccNumber()->text(), u"ЛС-0001"_s);
            EXPECT_EQ(frame.edOwnerType()->text(), u"NOMI"_s);
            EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(frame, u"party1"_s)));
        }
    }
    // The loop ended on an unknown code, so the registrar is chosen again to have a complete party
    // to save.
    ReplaceText(*frame.cePersonCode(), u"REG001"_s);
    frame.Save();
    EXPECT_FALSE(frame.IsFieldEmptyAndEditable(u"account_number"_s)) << "only browsed";
    // This version writes to the same table as the later one but marks a legal entity as "firm",
    // where the later one stores "LEGL", and it keeps the registration number in reg_num.
    EXPECT_EQ(value(u"select person_code || '|' || person_name || '|' || account_number || '|' || "
                    "owner_type || '|' || firm_or_person || '|' || reg_num from pg_person_dtl_info "
                    "where tranzit_doc_id = 80 and person_type = 'S'"_s)
                  .toString(),
              u"REG001|АО «Регистратор Один»|ЛС-0001|NOMI|firm|1027700000001"_s);

    // The registered person of a request is looked up under its own code only; a hidden
    // frame writes no name.
    TfrmPg_AuthorizationDoc person;
    person.Open(81, u"SEC1"_s, u"D"_s, false, TAuthorizationMode::RegisteredPerson);
    // Limits the lookup to REG001. INV002 is in the directory and was found by the frame above,
    // yet here it counts as not found.
    person.ApplyMode(u"REG001"_s);
    EXPECT_EQ(person.lbType()->text(), u"Наименование"_s);
    EXPECT_EQ(person.rgbType()->title(), u" Сведения о зарегистрированном лице "_s);
    ReplaceText(*person.cePersonCode(), u"INV002"_s);
    EXPECT_FALSE(person.cePersonCode()->Found());
    EXPECT_TRUE(person.qPersonDtl().FieldByName(u"person_name"_s).IsNull());
    ReplaceText(*person.cePersonCode(), u"REG001"_s);
    EXPECT_TRUE(person.cePersonCode()->Found());
    // Differs from the later version of the frame, which accepts an account of no security even
    // when a security is set.
    EXPECT_TRUE(person.qPersonDtl().FieldByName(u"account_number"_s).IsNull())
        << "the account is kept for no security, the request names one";

    // Read-only: no row is started and nothing is offered for editing.
    TfrmPg_AuthorizationDoc readOnly;
    readOnly.Open(82, QString(), u"R"_s, true, TAuthorizationMode::Counterparty);
    // An editable frame would already hold a started row at this point.
    EXPECT_TRUE(readOnly.qPersonDtl().IsEmpty());
    EXPECT_TRUE(readOnly.cePersonCode()->isReadOnly());
    EXPECT_FALSE(readOnly.IsFieldEmptyAndEditable(u"account_number"_s));
}

TEST_P(RegistrarFrames, ClientListsNumberTheirClientsWhenSaved)
{
    // Adds a client through the editor, confirmed or cancelled.
    const auto add = [](TfrmPgClientInfo &list, const QString &code, bool confirm) {
        // Prepared before the click, because the click does not return until the dialog is closed;
        // the typing is done from inside the dialog's own event loop.
        test::WhenModalShown([code, confirm](QDialog *dialog) {
            auto *editor = qobject_cast<TClientInfoF *>(dialog);
            ASSERT_NE(editor, nullptr);
            ReplaceText(*editor->ceClientCode(), code);
            ReplaceText(*editor->edAgrNum(), u"Д/" + code);
            confirm ? dialog->accept() : dialog->reject();
        });
        list.bt_Add()->click();
    };
    TfrmPgClientInfo senders;
    senders.resize(640, 150);
    // Both lists belong to document 90 and differ only in the client type, so their rows lie in
    // one table and the type keeps them apart.
    senders.Open(90, false, u"S"_s);
    TfrmPgClientInfo receivers;
    receivers.Open(90, false, u"R"_s);
    add(senders, u"CL001"_s, true);
    add(senders, u"CL002"_s, true);
    add(senders, u"CL003"_s, false);
    add(senders, u"UNKNOWN"_s, true);
    add(receivers, u"CL002"_s, true);
    add(receivers, u"CL001"_s, true);
    // Temporary numbers start at 500: CL001 took 500, CL002 501, the cancelled CL003 502 and
    // UNKNOWN 503. A cancelled client uses up its number too.
    EXPECT_EQ(senders.NextClientId(), 504);
    // Written as posted, under temporary numbers.
    const auto ids = [this](const QString &clientType) {
        QStringList result;
        // A code missing from the directory leaves the name null, and a null would make the whole
        // joined text null; coalesce puts a dash there instead.
        const QString sql = u"select client_id || ':' || client_code || ':' || "
                            "coalesce(client_name, '-') || ':' || agreement_num "
                            "from pg_client_info where "
                            "tranzit_doc_id = 90 and client_type = :t and client_id = :id"_s;
        // Asks for one number at a time, so the result follows this list and a row under another
        // number would go unnoticed. A test that expects new numbers has to add them here.
        for (int id : {1, 2, 3, 201, 202, 500, 501, 502, 503}) {
            const QVariant row = value(sql, {{u"t"_s, clientType}, {u"id"_s, id}});
            if (row.toString() != u"<no row>"_s)
                result << row.toString();
        }
        return result;
    };
    EXPECT_EQ(ids(u"S"_s), (QStringList{u"500:CL001:ООО «Первый клиент»:Д/CL001"_s,
                                        u"501:CL002:ООО «Второй клиент»:Д/CL002"_s,
                                        u"503:UNKNOWN:-:Д/UNKNOWN"_s}));
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(senders, u"client_list"_s)));

    // Saving replaces the temporary numbers by final ones, counted from 1 for senders and from 201
    // for receivers, in the order of adding: 500, 501 and 503 become 1, 2 and 3.
    senders.UpdateEdit();
    receivers.UpdateEdit();
    EXPECT_EQ(ids(u"S"_s),
              (QStringList{u"1:CL001:ООО «Первый клиент»:Д/CL001"_s,
                           u"2:CL002:ООО «Второй клиент»:Д/CL002"_s, u"3:UNKNOWN:-:Д/UNKNOWN"_s}));
    EXPECT_EQ(ids(u"R"_s), (QStringList{u"201:CL002:ООО «Второй клиент»:Д/CL002"_s,
                                        u"202:CL001:ООО «Первый клиент»:Д/CL001"_s}));

    // A deleted client closes the gap at the next save; reopened, numbering goes on as shown.
    senders.qrClientInfo().First();
    m_messages->QueueAnswer(IDYES);
    senders.bt_Del()->click();
    EXPECT_EQ(m_messages->Shown().last(), u"Вы уверены, что хотите удалить строку ?"_s);
    TfrmPgClientInfo reopened;
    // The first list was not saved after the deletion, yet the new one no longer sees the deleted
    // client, so the row left the table at once.
    reopened.Open(90, false, u"S"_s);
    add(reopened, u"CL001"_s, true);
    reopened.UpdateEdit();
    EXPECT_EQ(ids(u"S"_s),
              (QStringList{u"1:CL002:ООО «Второй клиент»:Д/CL002"_s, u"2:UNKNOWN:-:Д/UNKNOWN"_s,
                           u"3:CL001:ООО «Первый клиент»:Д/CL001"_s}));

    TfrmPgClientInfo other;
    // Open accepts an unknown role; it is UpdateEdit that refuses, since it has no starting number
    // for it.
    other.Open(90, false, u"X"_s);
    try {
        other.UpdateEdit();
        // Reached only if UpdateEdit returned normally, which is the failure here.
        ADD_FAILURE() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"TfrmPgClientInfo.UpdateEdit. Неизвестная роль клиента 'X'"_s);
    }

    // The editor, as the user sees it.
    TClientInfoF editor;
    editor.SetDataSet(&reopened.qrClientInfo());
    EXPECT_TRUE(test::TShotFolder::HasContent(m_shots.Save(editor, u"client_info_edit"_s)));
}

// Rows are stored as they are posted: a list added to and closed unsaved keeps row 500, so a
// reopened list numbers above the highest stored row. A row the database refuses (here its
// number taken behind the list's back) is said in words and dropped; later adds and the save
// go on.
TEST_P(RegistrarFrames, ClientListsNumberAboveStoredRowsAndGoOnAfterARefusedRow)
{
    // Calls AddRow directly rather than through the button, so an exception that escaped from a
    // refused row would be caught by the expectation around it.
    const auto add = [](TfrmPgClientInfo &list, const QString &code) {
        test::WhenModalShown([code](QDialog *dialog) {
            ReplaceText(*qobject_cast<TClientInfoF *>(dialog)->ceClientCode(), code);
            dialog->accept();
        });
        EXPECT_NO_THROW(list.AddRow());
    };
    const auto stored = [this] {
        // Number of rows, then lowest and highest number: rows 500 and 501 give "2:500-501". Rows
        // of both client types would be counted.
        return value(u"select count(*) || ':' || min(client_id) || '-' || max(client_id) "
                     "from pg_client_info where tranzit_doc_id = 91"_s)
            .toString();
    };
    {
        // Goes out of scope without UpdateEdit, which leaves its client stored under temporary
        // number 500.
        TfrmPgClientInfo unsaved;
        unsaved.Open(91, false, u"S"_s);
        add(unsaved, u"CL001"_s);
    }
    TfrmPgClientInfo reopened;
    reopened.Open(91, false, u"S"_s);
    EXPECT_EQ(reopened.NextClientId(), 501);
    add(reopened, u"CL002"_s);
    EXPECT_EQ(stored(), u"2:500-501"_s);

    // The reopened list has just used 501, so 502 is the number it will take next. This row
    // occupies it without the list knowing.
    exec(u"insert into pg_client_info (tranzit_doc_id, client_type, client_id, client_code) "
         "values (91, 'S', 502, 'CL009')"_s);
    add(reopened, u"CL001"_s);
    ASSERT_EQ(m_messages->Shown().size(), 1);
    EXPECT_TRUE(m_messages->Shown().last().startsWith(u"Клиент не добавлен: "_s))
        << m_messages->Shown().last().toStdString();
    EXPECT_EQ(reopened.qrClientInfo().State(), TDataSetState::Browse);
    // Rows 500 and 501. Number 502 belongs to the row inserted directly, which this list never
    // read.
    EXPECT_EQ(reopened.qrClientInfo().RecordCount(), 2) << "the refused row is dropped";
    add(reopened, u"CL002"_s);
    // Still only the earlier message: this add got past the taken number and was stored.
    EXPECT_EQ(m_messages->Shown().size(), 1);
    EXPECT_NO_THROW(reopened.UpdateEdit());
    // The list's own three clients now have numbers 1 to 3, and the row inserted directly keeps
    // 502, because the save renumbers only what the list holds.
    EXPECT_EQ(value(u"select count(*) from pg_client_info where tranzit_doc_id = 91 and "
                    "client_id in (1, 2, 3, 502)"_s)
                  .toInt(),
              4);
}

// Each test runs once per kind of database, and TestDbKindName puts the kind into the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, RegistrarFrames,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
