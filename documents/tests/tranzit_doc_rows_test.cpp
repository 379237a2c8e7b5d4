#include <documents/store/tranzit_doc_rows.h>

#include "doc_test_database.h"

#include <platform/core/exceptions.h>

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
    const int first =
        Value(u"select tranzit_doc_id from tranzit_docs where doc_id = :d"_s, {{u"d"_s, doc}})
            .toInt();
    EXPECT_EQ(GetCurrentTranzitDocId(doc), first);
    EXPECT_EQ(GetCurrentTranzitDocId(order), -1);

    Exec(u"update tranzit_docs set is_current = 'N' where tranzit_doc_id = :t"_s,
         {{u"t"_s, first}});
    AddTranzitRow(doc, u"4RESTR01"_s);
    const int second = Value(u"select tranzit_doc_id from tranzit_docs "
                             "where doc_id = :d and is_current = 'Y'"_s,
                             {{u"d"_s, doc}})
                           .toInt();
    ASSERT_NE(second, first);
    EXPECT_EQ(GetCurrentTranzitDocId(doc), second);

    EXPECT_EQ(GetTranzitDocDocId(first), doc);
    EXPECT_EQ(GetTranzitDocDocId(second), doc);
    try {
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
