/*
 * Runs the transit document functions against small hand-filled tables and compares their answers
 * with fixed expectations. The parameterised fixtures repeat their tests on SQLite and on
 * PostgreSQL, so the same SQL has to hold on both; only the code and name conversions run without
 * a database. Tests usually add a document, give it a transit row, then call the function under
 * test with the document id or with the id of its current version. Failures are checked by the
 * exact message text, so rewording a message breaks these tests.
 */
#include <documents/store/tranzit_doc_rows.h>

#include "doc_test_database.h"
#include "filestore_test_support.h"

#include <documents/codes/tranzit_groups.h>
#include <documents/filestore/file_store.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using TranzitDocRows = test::DocStoreTest;

// A conversation continued on another thread makes a new current version between two calls:
// the second call must see it.
TEST_P(TranzitDocRows, CurrentVersionFollowsEveryNewVersion)
{
    const int doc = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    const int order = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    AddTranzitRow(doc, u"4RESTR01"_s);
    // Only one row exists for the document at this point, so the query needs no is_current
    // condition. The later query does need it, since by then two rows share the doc_id.
    const int first =
        Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s, {{u"d"_s, doc}})
            .toInt();
    EXPECT_EQ(GetCurrentTranzitDocId(doc), first);
    // A document that has no transit row is answered with -1, not with an exception.
    EXPECT_EQ(GetCurrentTranzitDocId(order), -1);

    // The old version is demoted by hand before the next one is added, so that one row at most is
    // current and the select below finds a single id.
    Exec(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :t"_s,
         {{u"t"_s, first}});
    AddTranzitRow(doc, u"4RESTR01"_s);
    const int second = Value(u"select tranzit_doc_id from tranzit_docs "
                             "where doc_id = :d and is_current = 'Y'"_s,
                             {{u"d"_s, doc}})
                           .toInt();
    ASSERT_NE(second, first);
    // The same document was already asked about above, so an answer remembered from that call
    // would return first and fail here.
    EXPECT_EQ(GetCurrentTranzitDocId(doc), second);

    // The way back from a version to its document works for superseded versions too, not just for
    // the current one.
    EXPECT_EQ(GetTranzitDocDocId(first), doc);
    EXPECT_EQ(GetTranzitDocDocId(second), doc);
    try {
        // An id beyond the rows of this test stands for a missing version. The lookup must throw
        // with that id in the text, unlike GetCurrentTranzitDocId, which reports absence by its
        // return value.
        GetTranzitDocDocId(second + 100);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Недействительный tranzit_doc_id=%1"_s.arg(second + 100));
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitDocRows,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn

namespace tarn {

class TranzitAgreementRows : public test::FileStoreTest
{
protected:
    // A current version of a new transit document of the type; its tranzit_doc_id.
    int AddVersion(const QString &orderTypeId, int *docId = nullptr)
    {
        const int doc = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
        AddTranzitRow(doc, orderTypeId);
        if (docId)
            *docId = doc;
        // The id is read back through GetCurrentTranzitDocId, so a break in that function shows up
        // in the tests of this fixture as well.
        return GetCurrentTranzitDocId(doc);
    }
};

TEST_P(TranzitAgreementRows, CurrencyKindFollowsTheAgreementType)
{
    const struct
    {
        const char16_t *type;
        // No value means that GetCurType has to throw for this type.
        std::optional<TBankPropType> kind;
    } cases[] = {
        {u"2SELL_RU", TBankPropType::Rouble},   {u"2SELL4RU", TBankPropType::Rouble},
        {u"2LISTRU", TBankPropType::Rouble},    {u"2SELL_CU", TBankPropType::Currency},
        {u"2SELL4CU", TBankPropType::Currency}, {u"QVT0STND", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString type = QString::fromUtf16(c.type);
        SCOPED_TRACE(type.toStdString());
        const int version = AddVersion(type);
        if (c.kind) {
            EXPECT_EQ(GetCurType(version), *c.kind);
            continue;
        }
        // The type code itself goes into the message, so QVT0STND must appear there in quotes.
        // ADD_FAILURE records a missing exception without leaving the test, and further cases
        // would still run.
        try {
            GetCurType(version);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), u"Не транзитный тип документа \"%1\" /GetCurType"_s.arg(type));
        }
    }
}

// A subscription list's sides acting for themselves, other than the own participant, become
// parties of its agreement once; repeating it inside a transaction keeps the transaction
// usable on the server too.
TEST_P(TranzitAgreementRows, SubscriptionSidesBecomeAgreementPartiesOnce)
{
    // The own participant is recognised by this control variable. The second case uses the same
    // code as its first side and therefore expects DEP2 alone.
    SetControlVar(u"SYS"_s, u"OWN_CODE"_s, u"OWN000000001"_s);
    const struct
    {
        const char *name;
        QVariant side1, side2, repr1, repr2;
        // The expected codes are listed in person_code order, as the query below sorts them. The
        // apostrophe in DEP'1 checks that a code reaches the SQL as data and does not end a string
        // literal.
        QStringList parties;
    } cases[] = {
        {"both sides", u"DEP'1"_s, u"DEP2"_s, {}, {}, {u"DEP'1"_s, u"DEP2"_s}},
        {"the own side is left out", u"OWN000000001"_s, u"DEP2"_s, {}, {}, {u"DEP2"_s}},
        {"a represented side adds nothing", u"DEP1"_s, u"DEP2"_s, u"REP1"_s, {}, {u"DEP2"_s}},
        {"no deponent", {}, u"DEP2"_s, {}, {}, {u"DEP2"_s}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int doc = 0;
        const int version = AddVersion(u"2LISTRU"_s, &doc);
        // Each case gets its own agreement code, AGR1 to AGR4, so the parties left by earlier
        // cases stay out of its result.
        const QString agreement = u"AGR%1"_s.arg(++n);
        Exec(u"insert into trzt_subscrlist (tranzit_doc_id, agrement_code, side1_deponent_code, "
             "side2_deponent_code, side1_represent_code, side2_represent_code) values (:t, :a, "
             ":s1, :s2, :r1, :r2)"_s,
             {{u"t"_s, version}, {u"a"_s, agreement}, {u"s1"_s, c.side1}, {u"s2"_s, c.side2},
              {u"r1"_s, c.repr1}, {u"r2"_s, c.repr2}});
        {
            // On PostgreSQL a failed statement makes the transaction refuse further commands until
            // a rollback. If the second call ran into a duplicate key and merely swallowed the
            // error, the update after it would fail. The doc_num read back after the commit proves
            // that the update went through.
            TTransactionScope transaction;
            AddAgreementContragents(doc);
            AddAgreementContragents(doc);
            ExecSQLFmt(u"update documents set doc_num = '2' where doc_id = :d"_s, {{u"d"_s, doc}});
            transaction.Commit();
        }
        QStringList parties;
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select person_code from trzt_agr_contragents where "
                                    "agrement_code = :a order by person_code"_s,
                                    {{u"a"_s, agreement}});
        PreScan(&rows);
        while (Scan(rows))
            parties << rows.GetStr(u"person_code"_s);
        EXPECT_EQ(parties, c.parties);
        EXPECT_EQ(Value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, doc}}),
                  QVariant(u"2"_s));
    }
    // A document without a subscription list adds nothing.
    int plain = 0;
    AddVersion(u"QVT0STND"_s, &plain);
    AddAgreementContragents(plain);
    // The total is what the four cases left, 2 + 1 + 1 + 1 = 5, so neither the plain document nor
    // a repeated call has added a row.
    EXPECT_EQ(Value(u"select count(*) from trzt_agr_contragents"_s).toInt(), 5);
}

// The package's files are written under plain names inside the folder: a stored name with a
// path never leaves it.
TEST_P(TranzitAgreementRows, PackageFilesAreExtractedUnderPlainNames)
{
    int doc = 0;
    const int version = AddVersion(u"QVT0STND"_s, &doc);
    const QByteArray first = Body(3000, 1);
    const QByteArray second = Body(10, 2);
    const qint64 letter = AddToFiles(WriteFile(u"WINF.XML"_s, first), u"TRZT"_s, false, true);
    const qint64 other = AddToFiles(WriteFile(u"A.BIN"_s, second), u"TRZT"_s, false, false);
    // The stored name is changed directly in the table, after the file was added under an ordinary
    // one, to give it a path with two steps up.
    Exec(u"update files set file_name = '../../escape.bin' where file_id = :f"_s,
         {{u"f"_s, other}});
    Exec(u"insert into imp_packages (package_id, file_id) values (5, null)"_s);
    Exec(u"insert into imp_files (imp_file_id, file_id, package_id) values (1, :a, 5), "
         "(2, :b, 5)"_s,
         {{u"a"_s, letter}, {u"b"_s, other}});
    // Only the first file is tied to the document's version. The second can be reached just
    // through package 5, which both share in imp_files, so finding it in the folder proves that
    // the whole package is extracted. The name W1 differs from the stored one on purpose: the
    // output is expected as WINF.XML.
    Exec(u"insert into tranzit_files_dtl (tranzit_doc_id, file_id, sendfilename, store_in_qvt) "
         "values (:t, :f, 'W1', 'Y')"_s,
         {{u"t"_s, version}, {u"f"_s, letter}});
    // The target lies two levels below the test's folder, so '../../escape.bin' followed literally
    // would land in Folder() itself. That place and the level between are checked at the end.
    const QString target = Folder() + u"/out/inner"_s;
    ASSERT_TRUE(QDir().mkpath(target));
    ExtractImportPackageFiles(doc, target);
    EXPECT_EQ(ReadFile(target + u"/WINF.XML"_s), first);
    EXPECT_EQ(ReadFile(target + u"/escape.bin"_s), second);
    EXPECT_FALSE(QFile::exists(Folder() + u"/escape.bin"_s));
    EXPECT_FALSE(QFile::exists(Folder() + u"/out/escape.bin"_s));
}

// The catalog as shipped: the seeded transit types.
class TranzitSeededTypes : public test::DocStoreTest
{
protected:
    // Set in the constructor because googletest runs it before SetUp, so the choice is already
    // made when the fixture's set-up starts.
    TranzitSeededTypes() { m_catalog = test::TestCatalog::AsShipped; }
};

TEST_P(TranzitSeededTypes, SeededGroupsHaveActiveTypes)
{
    EXPECT_TRUE(HasActiveTranzitType(TTranzitGroup::tgUntyped));
    EXPECT_TRUE(HasActiveTranzitType(TTranzitGroup::tgRegistry));
    // The second argument narrows the question to one code within the group: the registry group
    // has active types, yet CREDI_DEAL is not answered as one of them.
    EXPECT_TRUE(HasActiveTranzitType(TTranzitGroup::tgRegistry, u"PARTAD_RCI"_s));
    EXPECT_FALSE(HasActiveTranzitType(TTranzitGroup::tgRegistry, u"CREDI_DEAL"_s));
    EXPECT_TRUE(HasActiveTranzitType(TTranzitGroup::tgRegistry, u"PARTAD"_s));
    EXPECT_TRUE(HasActiveTranzitType(TTranzitGroup::tgRZQ));
    EXPECT_FALSE(HasActiveTranzitType(TTranzitGroup::tgOther));
    // QVT0STND is the only code of the untyped group, so switching off this one descriptor must
    // turn the earlier true into false. An answer kept from the first call would fail here.
    Exec(u"update order_descriptors set isactive = 'N' where order_type_id = 'QVT0STND'"_s);
    EXPECT_FALSE(HasActiveTranzitType(TTranzitGroup::tgUntyped));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitSeededTypes,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

INSTANTIATE_TEST_SUITE_P(BothKinds, TranzitAgreementRows,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

TEST(TranzitCodes, GroupCodesSidesAndEnvelopes)
{
    // The codes come quoted and separated by commas, in the form an SQL "in" list takes. A group
    // without codes gives an empty string, which cannot fill such a list.
    EXPECT_EQ(GetTranzitGroupCodes(TTranzitGroup::tgAgreements), u"'2LISTRU', '2SELL4RU', '2SELL4CU'"_s);
    EXPECT_EQ(GetTranzitGroupCodes(TTranzitGroup::tgUntyped), u"'QVT0STND'"_s);
    EXPECT_EQ(GetTranzitGroupCodes(TTranzitGroup::tgOther), QString());
    const struct
    {
        TAgrSide side;
        const char16_t *code, *name, *key;
    } sides[] = {
        {TAgrSide::asSeller, u"S", u"Продавца", u"with"},
        {TAgrSide::asBuyer, u"B", u"Покупателя", u"dep"},
        {TAgrSide::asClearing, u"C", u"Клиринговой орг-и", u""},
        {TAgrSide::asSide1, u"1", u"Стороны 1", u"side1"},
        {TAgrSide::asSide2, u"2", u"Стороны 2", u"side2"},
        {TAgrSide::asSellerGuarantor, u"G", u"Поручителя Продавца", u"with_rep"},
        {TAgrSide::asBuyerGuarantor, u"W", u"Поручителя Покупателя", u"dep_rep"},
    };
    for (const auto &s : sides) {
        EXPECT_EQ(AgrSideToCode(s.side), QString::fromUtf16(s.code));
        EXPECT_EQ(AgrSideToName(s.side), QString::fromUtf16(s.name));
        EXPECT_EQ(AgrSideToKey(s.side), QString::fromUtf16(s.key));
    }
    // The two representatives have a key but neither a code nor a name, so they stand outside the
    // table above and the other two conversions must throw for them.
    EXPECT_EQ(AgrSideToKey(TAgrSide::asSellerRepresentative), u"with_repr"_s);
    EXPECT_EQ(AgrSideToKey(TAgrSide::asBuyerRepresentative), u"dep_repr"_s);
    EXPECT_THROW(AgrSideToCode(TAgrSide::asBuyerRepresentative), EArgumentError);
    EXPECT_THROW(AgrSideToName(TAgrSide::asSellerRepresentative), EArgumentError);

    EXPECT_EQ(StrToEnvelopeKind(u"OPN"_s), TEnvelopeKind::ekOpen);
    EXPECT_EQ(StrToEnvelopeKind(u"CLS"_s), TEnvelopeKind::ekClosed);
    // Matching is case-sensitive, and text that is not recognised falls back to ekInDocument
    // without an error: "cls" ends there just like "SET".
    EXPECT_EQ(StrToEnvelopeKind(u"cls"_s), TEnvelopeKind::ekInDocument);
    EXPECT_EQ(StrToEnvelopeKind(u"SET"_s), TEnvelopeKind::ekInDocument);
    // These are words for display, not the OPN and CLS codes, so the result cannot be passed back
    // to StrToEnvelopeKind.
    EXPECT_EQ(EnvelopeKindToStr(TEnvelopeKind::ekClosed), u"Закрытый конверт"_s);
    EXPECT_EQ(EnvelopeKindToStr(TEnvelopeKind::ekOpen), u"Открытый конверт"_s);
    EXPECT_EQ(EnvelopeKindToStr(TEnvelopeKind::ekInDocument), u"Указывается в документе"_s);
}

} // namespace tarn

namespace tarn {

using OperationReference = test::DocStoreTest;

TEST_P(OperationReference, OriginatorDateAndTheLastDigitsOfTheDocument)
{
    struct Case
    {
        int docId;
        QVariant originator;
        QString reference;
    };
    // A reference is up to seven characters of the originator, the document date as ddMMyy and the
    // last three digits of the id, padded with zeros. DEPOSITOR12 with 2024-03-01 and id 7 gives
    // DEPOSIT + 010324 + 007, while id 12345 keeps only 345. A null originator simply drops out,
    // leaving the date and digits.
    const Case cases[] = {
        {7, u"DEPOSITOR12"_s, u"DEPOSIT010324007"_s},
        {12345, u"QVT"_s, u"QVT010324345"_s},
        {100, QVariant(), u"010324100"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docId);
        // The rows are inserted by hand because the expected texts depend on an exact doc_id and
        // doc_date.
        Exec(u"insert into documents (doc_id, doc_date, doc_type, doc_status, doc_read) "
             "values (:d, '2024-03-01 10:00:00', 'TRANZIT', 'EDIT', 'N')"_s,
             {{u"d"_s, c.docId}});
        Exec(u"insert into tranzit_docs (doc_id, is_current, originator_code) "
             "values (:d, 'Y', :o)"_s,
             {{u"d"_s, c.docId}, {u"o"_s, c.originator}});
        EXPECT_EQ(MakeOperationReference(c.docId), c.reference);
    }
    // An order has no transit row to take the originator from, and the call must throw instead of
    // returning a partial reference.
    const int bare = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    try {
        MakeOperationReference(bare);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"Недостаточно данных для генерации референса операции!"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OperationReference,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
