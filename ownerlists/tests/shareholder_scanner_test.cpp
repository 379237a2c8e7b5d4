/*
 * Runs one scanner over a six-record in-memory table and compares the ids it visits, in order,
 * with the expected list for each filter. Start takes the dataset and the filter, and each
 * successful Next leaves the dataset itself on a matching record, which is why the id is read from
 * the dataset.
 */
#include <ownerlists/lookups/shareholder_scanner.h>

#include <foundation/data/memory_dataset.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(ShareholderScanner, VisitsTheRowsOfOneOwnerAccountAndCategory)
{
    TMemoryDataSet shareholders;
    shareholders.AddField(u"ol_shareholder_id"_s, TFieldType::Integer);
    shareholders.AddField(u"sh_dtl_code"_s, TFieldType::String, 25);
    shareholders.AddField(u"account_code"_s, TFieldType::String, 35);
    shareholders.AddField(u"shareholder_category"_s, TFieldType::String, 3);
    shareholders.AppendRecord({1, u"OWN"_s, u"ACC1"_s, u"ADD"_s});
    shareholders.AppendRecord({2, u"OTHER"_s, u"ACC1"_s, u"ADD"_s});
    shareholders.AppendRecord({3, u"OWN"_s, u"ACC1"_s, u"DEL"_s});
    shareholders.AppendRecord({4, u"OWN"_s, u"ACC2"_s, u"ADD"_s});
    // Differs from record 1 only in letter case, so "OWN" must skip it and "own" must find nothing
    // else.
    shareholders.AppendRecord({5, u"own"_s, u"ACC1"_s, u"ADD"_s});
    shareholders.AppendRecord({6, u"OWN"_s, u"ACC1"_s, u"ADD"_s});

    struct Case
    {
        QString code, category, account;
        QList<int> ids;
    };
    // An empty category matches both ADD and DEL, while the trailing space in "OWN " must prevent
    // a match.
    const Case cases[] = {
        {u"OWN"_s, {}, u"ACC1"_s, {1, 3, 6}},
        {u"OWN"_s, u"ADD"_s, u"ACC1"_s, {1, 6}},
        {u"OWN"_s, u"DEL"_s, u"ACC1"_s, {3}},
        {u"own"_s, {}, u"ACC1"_s, {5}},
        {u"OWN"_s, {}, u"ACC3"_s, {}},
        {u"OWN "_s, {}, u"ACC1"_s, {}},
    };
    // Shared by all cases, so Start must also work after a finished scan.
    TShareholderScanner scanner;
    for (const Case &c : cases) {
        QList<int> visited;
        scanner.Start(shareholders, c.code, c.category, c.account);
        while (scanner.Next())
            visited << shareholders.FieldByName(u"ol_shareholder_id"_s).AsInteger();
        EXPECT_EQ(visited, c.ids) << c.code.toStdString() << '/' << c.category.toStdString();
    }
}

} // namespace tarn
