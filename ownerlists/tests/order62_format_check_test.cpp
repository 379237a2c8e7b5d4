/*
 * Checks how the format rules stored for a notice turn into per-field checks for each kind of
 * person. The fixture fills two tables, one tying XML paths to field names and one giving a rule
 * code per path and kind of person. The tests load a notice through LoadRules, then ask for the
 * checks and the unused fields by kind, by type and status strings, or by a dataset's current row.
 * Both tests run on SQLite and on PostgreSQL.
 */
#include <ownerlists/widgets/checks/order62_format_check.h>

#include <foundation/data/memory_dataset.h>
#include <platform/core/exceptions.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Notice 500's rules: INN required for everyone but individual non-residents (desirable there),
// add_info not to be filled by legal non-residents only, the OGRN block with an unknown code.
class Order62FormatRules : public test::OnBothDatabasesWithDataModule
{
protected:
    void SetUp() override
    {
        OnBothDatabasesWithDataModule::SetUp();
        // A skip in the base SetUp only returns from that function, so without this test the
        // inserts below would still run.
        if (IsSkipped())
            return;
        exec(u"insert into xmlpath_rel_field (xml_path, field_name, table_name) values "
             "('Owner/INN', 'inn', 'ol_shareholders'), ('Owner/AddInfo', 'add_info', 'ol_shareholders'), "
             "('Owner/OGRN', 'ogrn', 'ol_shareholders')"_s);
        // The last four codes of a row serve kinds 0, 1, 2 and 3 in that order. For Owner/INN, M,
        // M, M, D are expected as check kinds 0, 0, 0, 6.
        exec(u"insert into ol_advice_fields (ol_field_id, doc_id, block_name, reg_field_, "
             "jury_res, pers_res, jury_nres, pers_nres) values "
             "(1, 500, 'Owner/INN', 'ИНН', 'M', 'M', 'M', 'D'), "
             "(2, 500, 'Owner/AddInfo', 'Доп. информация', 'O', 'O', 'N', 'O'), "
             "(3, 500, 'Owner/OGRN', 'ОГРН', 'B', 'X', 'N', 'N')"_s);
    }

    static QString kindsOf(const TCheckCollection &rules)
    {
        QStringList out;
        for (int i = 0; i < rules.Count(); ++i) {
            // The cast to a reference throws std::bad_cast if an item is of another class, so a
            // wrong item fails the test.
            const auto &check = dynamic_cast<const TCustomCheckItem &>(rules.GetItem(i));
            out << u"%1=%2"_s.arg(check.FieldName).arg(int(check.Kind));
        }
        return out.join(u',');
    }
};

TEST_P(Order62FormatRules, TheNoticesCodesBecomeChecksPerKindOfPerson)
{
    TXMLOrder62FormatCheck rules;
    rules.LoadRules(500);
    struct Case
    {
        const char *personType;
        const char *taxStatus;
        int kind;
        QString checks;
        QStringList notUsed;
    };
    // A legal person with an empty status or "3" counts as kind 0, like "1"; only "2" selects the
    // non-resident kinds. The unknown code X gives the same check kind 3 as O, and the unused
    // fields are those whose check kind is 2.
    const Case cases[] = {
        {"LEGL", "1", 0, u"inn=0,add_info=3,ogrn=7"_s, {}},
        {"LEGL", "", 0, u"inn=0,add_info=3,ogrn=7"_s, {}},
        {"LEGL", "3", 0, u"inn=0,add_info=3,ogrn=7"_s, {}},
        {"INDV", "1", 1, u"inn=0,add_info=3,ogrn=3"_s, {}},
        {"LEGL", "2", 2, u"inn=0,add_info=2,ogrn=2"_s, {u"add_info"_s, u"ogrn"_s}},
        {"INDV", "2", 3, u"inn=6,add_info=3,ogrn=2"_s, {u"ogrn"_s}},
    };
    for (const Case &c : cases) {
        const QString type = QString::fromLatin1(c.personType);
        const QString status = QString::fromLatin1(c.taxStatus);
        EXPECT_EQ(TXMLOrder62FormatCheck::GetPersonKind(type, status), c.kind) << c.personType << c.taxStatus;
        EXPECT_EQ(kindsOf(rules.GetRules(c.kind)), c.checks) << c.kind;
        EXPECT_EQ(rules.GetNotUsedFields(type, status), c.notUsed) << c.kind;
    }
    // Type matching is case-sensitive: "legl" is as undefined as a null string. Such a type yields
    // no unused fields, while asking for the rules of kind 4 throws.
    for (const QString &undefined : {QString(), u"legl"_s}) {
        EXPECT_EQ(TXMLOrder62FormatCheck::GetPersonKind(undefined, u"1"_s), 4);
        EXPECT_TRUE(rules.GetNotUsedFields(undefined, u"2"_s).isEmpty());
    }
    try {
        rules.GetRules(4);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), u"Формат неопределенного типа лица неопределен."_s);
    }

    TMemoryDataSet shareholder;
    shareholder.AddField(u"individual_or_entity"_s, TFieldType::String, 4);
    shareholder.AddField(u"tax_status_code"_s, TFieldType::String, 10);
    shareholder.AppendRecord({u"LEGL"_s, u"2"_s});
    EXPECT_TRUE(rules.IsAddInfoNotUsed(shareholder));
    // The appended row becomes current, so the answer changes from true to false with the same
    // dataset.
    shareholder.AppendRecord({u"LEGL"_s, u"1"_s});
    EXPECT_FALSE(rules.IsAddInfoNotUsed(shareholder));
    TMemoryDataSet owner;
    // An owner's type and status are read from other field names than a shareholder's.
    owner.AddField(u"person_type"_s, TFieldType::String, 4);
    owner.AddField(u"tax_category"_s, TFieldType::String, 10);
    owner.AppendRecord({u"INDV"_s, u"2"_s});
    EXPECT_EQ(rules.GetNotUsedFieldsOfOwner(owner), QStringList{u"ogrn"_s});
}

TEST_P(Order62FormatRules, RulesAreReadOncePerNotice)
{
    TXMLOrder62FormatCheck rules;
    EXPECT_EQ(rules.NoticeDocID(), -1);
    rules.LoadRules(500);
    // With the rows gone, a second read of notice 500 would give 0 checks, so the count of 3 shows
    // that the loaded rules were kept.
    exec(u"delete from ol_advice_fields"_s);
    rules.LoadRules(500);
    EXPECT_EQ(rules.GetRules(0).Count(), 3) << "the same notice is not read again";
    rules.LoadRules(501);
    EXPECT_EQ(rules.GetRules(0).Count(), 0) << "a notice without rules has none";
    rules.LoadRules(-1);
    EXPECT_EQ(rules.NoticeDocID(), -1);
}

INSTANTIATE_TEST_SUITE_P(Databases, Order62FormatRules,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
