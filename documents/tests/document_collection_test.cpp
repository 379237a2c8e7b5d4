/*
 * Checks a document collection against real rows: what an added item remembers, what it reads from
 * the database on each call, and how indexes behave. The document and its transit row must exist
 * before the item is added without a type, because the type is then looked up.
 */
#include <documents/store/doc_rows.h>
#include <documents/store/document_collection.h>

#include "doc_test_database.h"

#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using DocCollection = test::DocStoreTest;

TEST_P(DocCollection, ItemsKeepIdAndTypeAndReadTheRestFresh)
{
    const int doc = AddDoc(TDocType::dtTranzit, TDocStatus::dsReceived);
    AddTranzitRow(doc, u"2LISTRU"_s);

    TDocumentCollection collection;
    // An explicit type is taken as given, without asking the database.
    collection.Add(999, TDocType::dtOrder);
    const TDocumentItem &read = collection.Add(doc);
    EXPECT_EQ(read.DocType(), TDocType::dtTranzit);
    // The refused document must leave no item behind, so the count below is still 2.
    EXPECT_THROW(collection.Add(998), Exception);
    ASSERT_EQ(collection.Count(), 2);
    EXPECT_EQ(&collection.Items(1), &read);
    EXPECT_THROW(collection.Items(2), EArgumentError);
    EXPECT_THROW(collection.Items(-1), EArgumentError);

    EXPECT_EQ(read.GetDocStatus(), TDocStatus::dsReceived);
    // The row changes without the item being told; the next call has to see AGREED.
    Exec(u"update documents set doc_status = 'AGREED' where doc_id = :d"_s, {{u"d"_s, doc}});
    EXPECT_EQ(read.GetDocStatus(), TDocStatus::dsAgreed);
    EXPECT_EQ(read.GetDocState().KeepStatus, TDocKeepStatus::dksWork);
    EXPECT_EQ(read.GetOrderTypeId(), u"2LISTRU"_s);
    EXPECT_EQ(read.GetOrderDescId(), Descriptor(u"2LISTRU"_s));

    // Item 1 is copied over the order 999, so both items now name the same document.
    collection.Items(1).AssignTo(collection.Items(0));
    EXPECT_EQ(collection.Items(0).DocId(), doc);
    EXPECT_EQ(collection.Items(0).DocType(), TDocType::dtTranzit);
    collection.Delete(0);
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_EQ(collection.Items(0).DocId(), doc);
}

INSTANTIATE_TEST_SUITE_P(Db, DocCollection, ::testing::Values(test::TestDbKind::SQLite),
                         test::TestDbKindName);

} // namespace tarn
