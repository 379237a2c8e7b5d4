// The comparison of a received registrar document's party with the transit participants
// directory, on both databases.

#include "xml_writer_fixture.h"

#include <xml/checks/registrar_doc_checker.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_node.h>

#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {
namespace {

// Runs the registrar document check against participants written into the test database, then the
// document list comparison by itself. The fixture fills the directory tables, builds an
// instruction in XML, hands both to the checker and reduces its result to one string that a table
// of cases can compare. Further tests follow a passed result into the database and a receipt, and
// feed in modes and dates that must be refused. Participants have to be inserted before the check
// runs, since they are looked up by code.
constexpr char16_t kRegCheckSender[] =
    u"Проверять соответствие лицевого счета и информации об участнике транзита сертификату";
constexpr char16_t kRegCheckOwn[] = u"Проверять, что получен документ по Вашей организации";

// An instruction naming its account holder with two registration documents (the second without
// a date) and the account.
QString regCheckDocument(const QString &name, const QString &accountId,
                         const QString &date = u"2001-05-17"_s)
{
    // The three-argument arg() replaces all markers in one pass, so a percent sign inside a name
    // is not expanded again. Values go in unescaped and must already be valid XML text. The date
    // stays a string so that a malformed one can reach the reader.
    return u"<INSTRUCTION_TO_DELIVER><account_dtls><account_id><id>%2</id></account_id>"
           "</account_dtls><account_holder><name>%1</name><ogrn>1027700000001</ogrn>"
           "<entity_reg_dtls><reg_doc_type><entity_reg_doc_code>OGRN</entity_reg_doc_code>"
           "</reg_doc_type><reg_num>1027700000001</reg_num><reg_doc_part>77</reg_doc_part>"
           "<date_of_incorporation>%3</date_of_incorporation></entity_reg_dtls>"
           "<entity_reg_dtls><reg_doc_type><entity_reg_doc_code>LIC</entity_reg_doc_code>"
           "</reg_doc_type><reg_num>045-1</reg_num></entity_reg_dtls></account_holder>"
           "</INSTRUCTION_TO_DELIVER>"_s.arg(name, accountId, date);
}

// Supplies directory rows and a one-call check to the TEST_P cases below.
class RegistrarDocChecker : public test::XmlWriterTest
{
protected:
    // A participant with its name and document check modes, name, OGRN, documents
    // ("code|number|part|yyyy-mm-dd", empty parts none) and accounts.
    void addParticipant(const QString &code, const QString &nameMode, const QString &docMode,
                        const QString &name, const QString &ogrn, const QStringList &docs,
                        const QStringList &accounts)
    {
        // This id links the participant to its documents and accounts, so it is taken once, before
        // the three kinds of insert.
        const int id = ++m_lastId;
        Run(u"insert into tranzit_contragents (person_code, name, check_type_name, ogrn, "
            "check_type_doc, tranzit_contragent_id) values (:c, :n, :nm, :o, :dm, :id)"_s,
            {{u"c"_s, code},
             {u"n"_s, name},
             {u"nm"_s, nameMode},
             {u"o"_s, ogrn},
             {u"dm"_s, docMode},
             {u"id"_s, id}});
        for (const QString &doc : docs) {
            // Empty parts are kept by split, so positions hold: "LIC|||" yields the code and three
            // empty strings. A shorter text also works, because value() returns an empty string
            // past the end.
            const QStringList parts = doc.split(u'|');
            // A given date is bound as text with midnight added, "2001-05-17 00:00:00"; an empty
            // one as a null that still carries the QDateTime type.
            Run(u"insert into person_reg_docs (person_reg_doc_id, person_id, person_type, "
                "doc_type, doc_num, doc_ser, doc_date) values (:r, :id, 'DC', :t, :n, :s, :d)"_s,
                {{u"r"_s, ++m_lastRow},
                 {u"id"_s, id},
                 {u"t"_s, parts.value(0)},
                 {u"n"_s, parts.value(1)},
                 {u"s"_s, parts.value(2)},
                 {u"d"_s, parts.value(3).isEmpty()
                              ? QVariant(QMetaType::fromType<QDateTime>())
                              : QVariant(parts.value(3) + u" 00:00:00"_s)}});
        }
        for (const QString &account : accounts)
            Run(u"insert into tranzit_contragent_accounts (account_id, tranzit_contragent_id, "
                "account_code) values (:a, :id, :c)"_s,
                {{u"a"_s, ++m_lastRow}, {u"id"_s, id}, {u"c"_s, account}});
    }
    // "severity text" of the one result.
    static QString checked(const QString &xml, const QString &code, int kind)
    {
        TXMLDocHelper doc;
        doc.LoadFromString(xml);
        // The kind also picks the control's wording, which reappears in the "not checked" message:
        // 0 is the sender check, any other value the own organisation check.
        const TRegistrarDocErrors result =
            TRegistrarXmlDocChecker(doc, code,
                                    QString::fromUtf16(kind == 0 ? kRegCheckSender : kRegCheckOwn),
                                    kind)
                .Check();
        // A passed check is also expected to hold one entry, with severity 0 and no text. EXPECT
        // is used because the ASSERT macros need a function returning void.
        EXPECT_EQ(result.Count(), 1);
        // The blank is added even when the text is empty, so success reads "0 " with a trailing
        // space.
        return QString::number(result.GetError(0).Severity) + u' ' + result.GetError(0).Text;
    }

    int m_lastId = 0;
    int m_lastRow = 0;
};

TEST_P(RegistrarDocChecker, PartyIsComparedAsTheDirectorySays)
{
    // Both %1 markers take the participant code and %2 the control's wording. The leading 1 is the
    // severity, the same for both kinds of check.
    const QString noCheck = u"1 Для «%1» не заполнены поля справочника «Участники транзита», "
                            "участвующие в проверке «%2». Проверка правильности предоставленной "
                            "информации о «%1» не производилась"_s;
    // Nearly all participants have one criterion filled and the others switched off, mode "0" or
    // no accounts, so a result can be traced to that criterion.
    addParticipant(u"P_OGRN"_s, u"0"_s, u"0"_s, {}, u"1027700000001"_s, {}, {});
    // Mode "3" accepts a part of the name, ignoring case: "Альфа" is found in "ООО «АЛЬФА-ПЛЮС»".
    // Mode "1" on the next line fails with the same value.
    addParticipant(u"P_PART"_s, u"3"_s, u"0"_s, u"Альфа"_s, {}, {}, {});
    addParticipant(u"P_EXACT"_s, u"1"_s, u"0"_s, u"Альфа"_s, {}, {}, {});
    addParticipant(u"P_CASE"_s, u"2"_s, u"0"_s, u"ооо «альфа-плюс»"_s, {}, {}, {});
    addParticipant(u"P_ACC1"_s, u"0"_s, u"0"_s, {}, {}, {}, {u"40701"_s});
    addParticipant(u"P_ACC2"_s, u"0"_s, u"0"_s, {}, {}, {}, {u"40702"_s, u"40703"_s});
    // The LIC entry gives only a code, and its empty fields match whatever the document holds,
    // here number 045-1.
    addParticipant(u"P_DOCS"_s, u"0"_s, u"2"_s, {}, {},
                   {u"OGRN|1027700000001|77|2001-05-17"_s, u"LIC|||"_s}, {});
    // The OGRN entry matches, yet mode "1" also requires that no document is left over, and the
    // instruction carries LIC as well.
    addParticipant(u"P_DOCX"_s, u"0"_s, u"1"_s, {}, {}, {u"OGRN|1027700000001||"_s}, {});
    addParticipant(u"P_DATE"_s, u"0"_s, u"3"_s, {}, {}, {u"OGRN||77|2001-05-18"_s}, {});
    // Modes are set but there is no name or document to compare with, so this gives the same
    // outcome as an unknown participant.
    addParticipant(u"P_EMPTY"_s, u"1"_s, u"1"_s, {}, {}, {}, {});
    const QString alpha = regCheckDocument(u"ООО «АЛЬФА-ПЛЮС»"_s, u"40701"_s);
    // An empty account id drops the "по счету" ending from the mismatch message.
    const QString noAccount = regCheckDocument(u"ООО «АЛЬФА-ПЛЮС»"_s, {});
    struct Case
    {
        const char *name;
        QString code;
        int kind;
        QString xml;
        QString expected;
    };
    const QString sender = QString::fromUtf16(kRegCheckSender);
    const QString own = QString::fromUtf16(kRegCheckOwn);
    // A mismatch weighs 2 for the sender and 1 for the own organisation. Accounts count for the
    // sender only, so P_ACC1 passes with kind 0 and is reported as not checked with kind 1.
    const QList<Case> cases{
        {"unknown participant", u"NOBODY"_s, 0, alpha, noCheck.arg(u"NOBODY"_s, sender)},
        {"nothing to compare", u"P_EMPTY"_s, 1, alpha, noCheck.arg(u"P_EMPTY"_s, own)},
        {"OGRN alone", u"P_OGRN"_s, 0, alpha, u"0 "_s},
        {"part of the name", u"P_PART"_s, 0, alpha, u"0 "_s},
        {"exact name differs", u"P_EXACT"_s, 0, alpha,
         u"2 Отправитель «P_EXACT» не является зарегистрированным лицом по счету «40701»"_s},
        {"exact name differs, no account", u"P_EXACT"_s, 0, noAccount,
         u"2 Отправитель «P_EXACT» не является зарегистрированным лицом"_s},
        {"name ignoring case", u"P_CASE"_s, 0, alpha, u"0 "_s},
        {"own organisation differs", u"P_EXACT"_s, 1, alpha,
         u"1 Получен документ, не относящийся к Вашей организации"_s},
        {"the one account", u"P_ACC1"_s, 0, alpha, u"0 "_s},
        {"another account", u"P_ACC2"_s, 0, alpha,
         u"2 Отправитель «P_ACC2» не является зарегистрированным лицом по счету «40701»"_s},
        {"accounts are not the own check's", u"P_ACC1"_s, 1, alpha,
         noCheck.arg(u"P_ACC1"_s, own)},
        {"all listed documents", u"P_DOCS"_s, 0, alpha, u"0 "_s},
        // The formats after "2" name the type entity_reg_doc_type_code.
        {"all listed documents, typed as the later formats", u"P_DOCS"_s, 0,
         QString(alpha).replace(u"entity_reg_doc_code"_s, u"entity_reg_doc_type_code"_s), u"0 "_s},
        {"exactly one document of two", u"P_DOCX"_s, 0, alpha,
         u"2 Отправитель «P_DOCX» не является зарегистрированным лицом по счету «40701»"_s},
        {"a document of another date", u"P_DATE"_s, 0, alpha,
         u"2 Отправитель «P_DATE» не является зарегистрированным лицом по счету «40701»"_s},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as all cases share one EXPECT line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checked(c.xml, c.code, c.kind), c.expected);
    }
}

TEST_P(RegistrarDocChecker, PassedCheckWritesNothingAndSaysSuccess)
{
    addParticipant(u"P_OGRN"_s, u"0"_s, u"0"_s, {}, u"1027700000001"_s, {}, {});
    const int docId = AddDocument(TDocType::dtTranzit, u"1"_s);
    const int version = AddTranzitVersion(docId, 85);
    TXMLDocHelper doc;
    doc.LoadFromString(regCheckDocument(u"Альфа"_s, u"40701"_s));
    // The checker is a temporary that ends with this statement; the steps below work from the
    // result alone.
    const TRegistrarDocErrors result =
        TRegistrarXmlDocChecker(doc, u"P_OGRN"_s, QString::fromUtf16(kRegCheckSender), 0).Check();
    EXPECT_EQ(result.MaxSeverity(), 0);
    result.SaveToDB(version);
    // Counts the whole table, not just this version, so a row saved under a wrong version would
    // show too.
    EXPECT_EQ(Value(u"select count(*) from tranzit_doc_checkings"_s).toInt(), 0);
    TXMLDocHelper receipt;
    // A bare root is enough, since the block is only attached beneath it.
    receipt.LoadFromString(u"<R/>"_s);
    const TXMLNode block = result.WriteCheckingBlock(receipt, receipt.GetDocumentElement());
    EXPECT_EQ(TXMLDocHelper::GetAttribute(block, u"RESULT"_s), u"SUCCESS"_s);
    EXPECT_TRUE(block.FirstChildElement().IsNull());
}

TEST_P(RegistrarDocChecker, DocumentAndDirectoryValuesThatCannotBeRead)
{
    addParticipant(u"P_BAD_NAME"_s, u"7"_s, u"0"_s, u"Альфа"_s, {}, {}, {});
    // The name mode is a valid "0", leaving the document mode "9" as the value to be refused.
    addParticipant(u"P_BAD_DOC"_s, u"0"_s, u"9"_s, u"Альфа"_s, {}, {}, {});
    TXMLDocHelper doc;
    doc.LoadFromString(regCheckDocument(u"Альфа"_s, u"40701"_s));
    // The message is compared as well as the type, hence try and catch. ADD_FAILURE covers the
    // path where nothing is thrown.
    try {
        TRegistrarXmlDocChecker(doc, u"P_BAD_NAME"_s, u"C"_s, 0).Check();
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Неверное значение поля \"Способ проверки наименования участника "
                               "транзита\"\r\n(tranzit_contragents::check_type_name) - \"7\" для "
                               "участника \"P_BAD_NAME\""_s);
    }
    EXPECT_THROW(TRegistrarXmlDocChecker(doc, u"P_BAD_DOC"_s, u"C"_s, 0).Check(), Exception);

    // The party as read: both documents, the second without a date; a date that is none throws.
    const TRegistrarXmlDocChecker checker(doc, u"X"_s, u"C"_s, 0);
    // ASSERT stops the test here, before a shorter list is indexed below.
    ASSERT_EQ(checker.RegDocs().size(), 2);
    EXPECT_EQ(checker.RegDocs()[0].Date, QDate(2001, 5, 17));
    EXPECT_EQ(checker.RegDocs()[1].Code, u"LIC"_s);
    EXPECT_TRUE(checker.RegDocs()[1].Date.isNull());
    EXPECT_EQ(checker.AccountId(), u"40701"_s);
    TXMLDocHelper broken;
    broken.LoadFromString(regCheckDocument(u"Альфа"_s, u"40701"_s, u"17.05.2001"_s));
    // Construction alone must throw, as the day-first date is parsed there.
    EXPECT_THROW(TRegistrarXmlDocChecker(broken, u"X"_s, u"C"_s, 0), Exception);
}

// The document comparison alone, over the four modes.
TEST(RegistrarRegDocs, ModesCompareTheListsAsTheySay)
{
    // The fields are code, number, part and date; only the second document is dated, which the
    // "another date" case relies on.
    const TRegDoc a{u"A"_s, u"1"_s, {}, {}};
    const TRegDoc b{u"B"_s, u"2"_s, {}, QDate(2020, 1, 2)};
    const TRegDoc c{u"C"_s, u"3"_s, {}, {}};
    struct Case
    {
        const char *name;
        QList<TRegDoc> directory;
        QList<TRegDoc> document;
        bool exactly, allListed, atLeastOne;
    };
    // Order does not matter, and an empty directory field matches any value. The listed mode lets
    // one document satisfy two equal entries, so {A,A} passes against {A,C}; the exact mode pairs
    // them one to one, and the second A finds no partner.
    const QList<Case> cases{
        {"{A,B} in {A,B,C}", {a, b}, {a, b, c}, false, true, true},
        {"{A,B} in {B,A}", {a, b}, {b, a}, true, true, true},
        {"{A,A} in {A,C}", {a, a}, {a, c}, false, true, true},
        {"{A,A} in {A,A}: each takes its own", {a, a}, {a, a}, true, true, true},
        {"{B} in {C}", {b}, {c}, false, false, false},
        {"{B} in {B of another date}", {b}, {{u"B"_s, u"2"_s, {}, QDate(2020, 1, 3)}}, false, false,
         false},
        {"code only in {A of any number}", {{u"A"_s, {}, {}, {}}}, {{u"A"_s, u"9"_s, u"x"_s, {}}},
         true, true, true},
    };
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.name);
        // The directory list goes first: its empty fields are the ones that act as wildcards.
        EXPECT_EQ(CompareRegDocs(cs.directory, cs.document, TDocCheckMode::dcExactly), cs.exactly);
        EXPECT_EQ(CompareRegDocs(cs.directory, cs.document, TDocCheckMode::dcAllListed),
                  cs.allListed);
        EXPECT_EQ(CompareRegDocs(cs.directory, cs.document, TDocCheckMode::dcAtLeastOne),
                  cs.atLeastOne);
        // With no check asked for, even {B} against {C} counts as a match.
        EXPECT_TRUE(CompareRegDocs(cs.directory, cs.document, TDocCheckMode::dcNone));
    }
}

// Repeats the TEST_P cases on both databases; the plain TEST above uses none and runs once.
INSTANTIATE_TEST_SUITE_P(Db, RegistrarDocChecker,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace
} // namespace tarn
