// The order types' records fill every registry they name: the pages by UID, the list's filler,
// the DBF rule of the body table.

#include <orders/order_types/order_type_table.h>
#include <orders/pages/order04_view.h>

#include <platform/core/exceptions.h>
#include <xml/typed/doc_unloader.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tarn::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Fresh registries filled by the program's records.
struct TRegistries
{
    TOrderEditorFactory Pages;
    TFillFieldsForOrderList Fillers;
    TDbfBodyRules DbfRules;
    TUnloaderCollection Unloaders;

    TOrderTypeRegistries Refs() { return {Pages, Fillers, DbfRules, Unloaders}; }
};

struct TRecordCase
{
    const char16_t *Type;
    std::vector<const char16_t *> PageUids;
    std::optional<TOrderFillerKind> Filler;
    const char16_t *BodyTable; // with a DBF rule of its own; null: none
    std::optional<TDbfBodyRuleKind> DbfRule;
};

TEST(OrderTypeRecords, RecordFillsEveryRegistryItNames)
{
    using F = TOrderFillerKind;
    using R = TDbfBodyRuleKind;
    const TRecordCase cases[] = {
        {u"10", {u"10_1"}, F::Order10Debit, nullptr, {}},
        {u"16/1", {u"161_1"}, F::Order10Corr, nullptr, {}},
        {u"17/0",
         {u"170_1", u"170_2", u"170_3", u"170_4"},
         F::Order170Debit,
         u"order170",
         R::Order170},
        {u"41", {u"41_1", u"41_2"}, F::Order40, u"order40", R::Order40},
        {u"70", {u"70_1"}, F::Order70, u"order70", R::Order70},
        {u"84", {u"84_1", u"84_2"}, {}, nullptr, {}},
        {u"4DLOTCH", {u"rd_RedemptRep"}, {}, nullptr, {}},
    };
    TRegistries registries;
    RegisterOrderTypes(OrderTypeRecords(), registries.Refs());
    for (const TRecordCase &c : cases) {
        const QString type = QString::fromUtf16(c.Type);
        SCOPED_TRACE(type.toStdString());
        for (const char16_t *uid : c.PageUids) {
            EXPECT_NE(registries.Pages.Find(QString::fromUtf16(uid)), nullptr)
                << QString::fromUtf16(uid).toStdString();
        }
        const TOrderFieldFiller *filler = registries.Fillers.FillerFor(type);
        if (c.Filler) {
            EXPECT_EQ(filler, &OrderFieldFiller(*c.Filler));
        } else {
            EXPECT_EQ(filler, nullptr);
        }
        if (c.BodyTable) {
            EXPECT_EQ(registries.DbfRules.Find(QString::fromUtf16(c.BodyTable)),
                      &DbfBodyRuleOf(*c.DbfRule));
        }
    }
    // The shared tabs and the deal questionnaire come with the records too.
    for (const QString &uid :
         {u"regform"_s, u"reports"_s, u"history"_s, u"files"_s, u"ANK_DEAL_1"_s}) {
        EXPECT_NE(registries.Pages.Find(uid), nullptr) << uid.toStdString();
    }
    EXPECT_EQ(registries.Unloaders.Count(), 0);
}

TEST(OrderTypeRecords, EveryListedTypeHasOneFiller)
{
    TRegistries registries;
    RegisterOrderTypes(OrderTypeRecords(), registries.Refs());
    const QStringList types{
        u"01"_s,   u"02"_s, u"03"_s,   u"05"_s,   u"06"_s,   u"07"_s,   u"17/4"_s,  u"17/5"_s,
        u"16/4"_s, u"35"_s, u"35/1"_s, u"37"_s,   u"70"_s,   u"90"_s,   u"91"_s,    u"4C"_s,
        u"40"_s,   u"48"_s, u"36"_s,   u"38"_s,   u"38/1"_s, u"16/2"_s, u"17/30"_s, u"16/3"_s,
        u"17/6"_s, u"10"_s, u"16"_s,   u"20/2"_s, u"30"_s,   u"11"_s,   u"13/1"_s,  u"16/1"_s};
    const TOrderFieldFiller *plain = registries.Fillers.FillerFor(u"16"_s);
    for (const QString &type : types) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_NE(registries.Fillers.FillerFor(type), nullptr);
    }
    EXPECT_NE(registries.Fillers.FillerFor(u"16/1"_s), plain);
    EXPECT_EQ(registries.Fillers.FillerFor(u"1"_s), nullptr);
    EXPECT_EQ(registries.Fillers.FillerFor(u"17"_s), nullptr);
}

TEST(OrderTypeRecords, EachTypeAndPageHasOneRecord)
{
    std::set<QString> types;
    std::set<QString> uids;
    for (const TOrderTypeRecord &record : OrderTypeRecords()) {
        if (!record.TypeCode.isEmpty()) {
            EXPECT_TRUE(types.insert(record.TypeCode).second) << record.TypeCode.toStdString();
        }
        for (const TOrderPage &page : record.Pages)
            EXPECT_TRUE(uids.insert(page.Uid.toLower()).second) << page.Uid.toStdString();
    }
    // A type's filler registered a second time is a programming error.
    TRegistries registries;
    RegisterOrderTypes(OrderTypeRecords(), registries.Refs());
    TOrderEditorFactory otherPages;
    EXPECT_THROW(
        RegisterOrderTypes(OrderTypeRecords(), {otherPages, registries.Fillers, registries.DbfRules,
                                                registries.Unloaders}),
        EArgumentError);
}

// A typed kind that writes and reads nothing: only its registration is looked at.
class TTestUnloader final : public TCustomDocUnloader
{
public:
    TTestUnloader()
        : TCustomDocUnloader(u"TEST_DOC"_s, u"1.0"_s, u"test_body"_s, 9901, false)
    {}
    void UnloadDoc(int, const QString &) const override {}
    void LoadDoc(const QString &, int, int) const override {}
    void InitNewDocument(int, int) const override {}
};

TEST(OrderTypeRecords, RecordWithEveryPartFillsEachRegistry)
{
    TRegistries registries;
    RegisterOrderTypes({{.TypeCode = u"T1"_s,
                         .Pages = {OrderPage<TfrmOrder04View>(u"T1_1")},
                         .Filler = TOrderFillerKind::Order70,
                         .DbfRule = TDbfBodyRuleKind::Order70,
                         .Unloader = []() -> std::unique_ptr<TCustomDocUnloader> {
                             return std::make_unique<TTestUnloader>();
                         }}},
                       registries.Refs());
    ASSERT_NE(registries.Pages.Find(u"t1_1"_s), nullptr);
    EXPECT_EQ(registries.Pages.Find(u"t1_1"_s)->ClassName, u"TfrmOrder04View"_s);
    EXPECT_EQ(registries.Fillers.FillerFor(u"T1"_s), &OrderFieldFiller(TOrderFillerKind::Order70));
    EXPECT_EQ(registries.DbfRules.Find(u"order70"_s), &DbfBodyRuleOf(TDbfBodyRuleKind::Order70));
    ASSERT_EQ(registries.Unloaders.Count(), 1);
    EXPECT_NE(registries.Unloaders.FindByOrderDescId(9901), nullptr);
}

TEST(OrderTypeRecords, BodyTableRuleIsOneRulePerTable)
{
    TDbfBodyRules rules;
    rules.Register(DbfBodyRuleOf(TDbfBodyRuleKind::Order40));
    rules.Register(DbfBodyRuleOf(TDbfBodyRuleKind::Order40));
    EXPECT_EQ(rules.Find(u"ORDER40"_s), &DbfBodyRuleOf(TDbfBodyRuleKind::Order40));
    EXPECT_EQ(rules.Find(u"order70"_s), nullptr);
    // The loader's own tables have their rules from the start and take no other.
    ASSERT_NE(rules.Find(u"orders"_s), nullptr);
    static const TDbfBodyTableRule otherOrders{u"orders", nullptr, nullptr};
    EXPECT_THROW(rules.Register(otherOrders), EArgumentError);
}

} // namespace
} // namespace tarn::test
