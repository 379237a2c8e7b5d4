/*
 * Checks the lookups around orders and transit documents that decide numbering, periods,
 * categories, XML printing, descriptors, the status of imports and permissions. A test inserts the
 * rows it needs, calls the store function and compares its answer, mostly from a table of cases
 * traced by name. Missing rows and null columns are covered beside the ordinary ones, because the
 * callers get a fallback value there. Texts with quotes are passed in to show that they are
 * compared as data and do not become part of the SQL.
 */
#include <documents/store/doc_orders.h>
#include <documents/store/user_permissions.h>

#include "doc_test_database.h"

#include <platform/core/exceptions.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using DocOrders = test::DocStoreTest;

TEST_P(DocOrders, OrderNumbersClashOnlyWithinTheirFamilyAndDate)
{
    // Two stored orders serve the cases: N'1 of type 01 and D-7 of type 62, both created on 1
    // March 2024.
    const int ordinary = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const int direction = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const QString insert = u"insert into orders (doc_id, order_desc_id, contr_d_id, createdate) "
                           "values (:d, :od, :n, '2024-03-01 00:00:00')"_s;
    Exec(insert, {{u"d"_s, ordinary}, {u"od"_s, Descriptor(u"01"_s)}, {u"n"_s, u"N'1"_s}});
    Exec(insert, {{u"d"_s, direction}, {u"od"_s, Descriptor(u"62"_s)}, {u"n"_s, u"D-7"_s}});

    struct Case
    {
        const char16_t *number;
        const char16_t *orderType;
        // A document left out of the comparison, so that an order being edited does not clash with
        // its own number; 0 leaves none out.
        int excluded;
        QDate date;
        bool unique;
    };
    // Has to stay the date written in the insert above, or the clashing cases would find nothing
    // to clash with.
    const QDate day(2024, 3, 1);
    // N'1 asked for type 03 clashes with the stored order of type 01, so the two types share a
    // family, while type 63 is outside it. Excluding that order frees the number; excluding the
    // other one does not, and the next day is free as well. The number with "or '1'='1" would
    // match every row if it were pasted into the query, so it has to come back unique.
    const Case cases[] = {
        {u"N'1", u"03", 0, day, false},           {u"N'1", u"03", ordinary, day, true},
        {u"N'1", u"03", direction, day, false},   {u"N'1", u"63", 0, day, true},
        {u"N'1", u"03", 0, day.addDays(1), true}, {u"N'1' or '1'='1", u"03", 0, day, true},
        {u"D-7", u"62", 0, day, false},           {u"D-7", u"01", 0, day, true},
        {u"D-7", u"63", direction, day, true},
    };
    for (const Case &c : cases) {
        const QString number = QString::fromUtf16(c.number);
        SCOPED_TRACE(number.toStdString() + ' ' + QString::fromUtf16(c.orderType).toStdString() +
                     ' ' + std::to_string(c.excluded));
        EXPECT_EQ(IsOrderNumberUnique(number, QString::fromUtf16(c.orderType), c.excluded, c.date),
                  c.unique);
    }
}

TEST_P(DocOrders, PeriodsFallBackToTheDefaultAndToThree)
{
    // Type 01 has no period of its own and takes its default, 2; type 03 has 1, which wins over
    // its default of 2. Type 99 has no row at all and gets 3.
    Exec(u"insert into order_codes (order_type_id, period, hde_def_period, hde_max_period) "
         "values ('01', null, 2, null), ('03', 1, 2, 5)"_s);
    EXPECT_EQ(GetOrderTypePeriods(u"01"_s), 2);
    EXPECT_EQ(GetOrderTypePeriods(u"03"_s), 1);
    EXPECT_EQ(GetOrderTypePeriods(u"99"_s), 3);
    // A null maximum reads as 0 and an unknown type as -1, so the two can be told apart.
    EXPECT_EQ(GetHdeMaxPeriod(u"01"_s), 0);
    EXPECT_EQ(GetHdeMaxPeriod(u"03"_s), 5);
    EXPECT_EQ(GetHdeMaxPeriod(u"99"_s), -1);

    const int doc = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, doc}, {u"od"_s, Descriptor(u"01"_s)}});
    // The period is found through the order's descriptor: type 01 gives 2 again. An id without a
    // document ends in the same 3 as an unknown type, with no exception.
    EXPECT_EQ(GetDocOrderPeriod(doc), 2);
    EXPECT_EQ(GetDocOrderPeriod(999), 3);
}

TEST_P(DocOrders, CategoriesAnswerByMembership)
{
    // The doubled quote is SQL escaping; the stored type is O'1.
    Exec(u"insert into doc_type_categories (doc_tc_id, order_type_id) values "
         "('RDC', '4RESTR01'), ('RZQ', '3RZQ05'), ('DRV', 'O''1')"_s);
    EXPECT_TRUE(IsRegistrarDocType(u"4RESTR01"_s));
    EXPECT_TRUE(IsRDCDocType(u"4RESTR01"_s));
    EXPECT_FALSE(IsRZQDocType(u"4RESTR01"_s));
    EXPECT_TRUE(IsRZQDocType(u"3RZQ05"_s));
    EXPECT_TRUE(IsRegistrarDocType(u"O'1"_s));
    // Blanks around a category name do not prevent the match, and an empty list matches no type.
    EXPECT_TRUE(IsOrderTypeInCategories({u" RPO"_s, u"DRV "_s}, u"O'1"_s));
    EXPECT_FALSE(IsOrderTypeInCategories({}, u"O'1"_s));
    EXPECT_FALSE(IsOrderTypeInCategory(u"RDC' or ''='"_s, u"4RESTR01"_s));
}

TEST_P(DocOrders, TransitDocumentsPrintedAsXml)
{
    // The shipped category row of the bank's type, made here whatever the catalog holds.
    Exec(u"delete from doc_type_categories where order_type_id = '3RZQ01'"_s);
    Exec(u"insert into doc_type_categories (doc_tc_id, order_type_id) values ('RZQ', '3RZQ01')"_s);
    Exec(
        u"insert into xml_templates (xml_template_id, xml_template_version) values (1, 1), (2, 2)"_s);
    struct Case
    {
        const char16_t *orderType;
        int templateId;
        bool expected;
    };
    // The first three types print as XML without a template set here. For the others the
    // descriptor's template decides: template 1 leaves 4RESTR01 out, template 2 brings 4RESTR02
    // in.
    const Case cases[] = {
        {u"5RESTR03", 0, true}, {u"2200", 0, true},      {u"3RZQ01", 0, true},
        {u"2LISTRU", 0, false}, {u"4RESTR01", 1, false}, {u"4RESTR02", 2, true},
    };
    for (const Case &c : cases) {
        const QString type = QString::fromUtf16(c.orderType);
        SCOPED_TRACE(type.toStdString());
        const int doc = AddDoc(TDocType::dtTranzit, TDocStatus::dsReceived);
        AddTranzitRow(doc, type);
        if (c.templateId > 0) {
            Exec(u"update order_descriptors set xml_template_id = :x where order_type_id = :t"_s,
                 {{u"x"_s, c.templateId}, {u"t"_s, type}});
        }
        EXPECT_EQ(IsPrintedAsXML(doc), c.expected);
    }
}

TEST_P(DocOrders, DescriptorsOfOrdersAndTransitVersions)
{
    const int order = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    const int versioned = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    const int plain = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, order}, {u"od"_s, Descriptor(u"01"_s)}});
    // The last argument is the version: 12 makes the reference point to version 12, while 0 below
    // leaves the document with the descriptor of its type.
    AddTranzitRow(versioned, u"2LISTRU"_s, 12);
    AddTranzitRow(plain, u"QVT0STND"_s, 0);
    // An inactive type must still resolve for documents that already carry it; only the lookup of
    // an active descriptor by type, further down, refuses it.
    Exec(u"update order_descriptors set isactive = 'N' where order_type_id = 'QVT0STND'"_s);

    const TDocDescriptorRef ofVersion = GetDocDescriptorRef(versioned);
    EXPECT_TRUE(ofVersion.IsVersion);
    EXPECT_EQ(ofVersion.Id, 12);
    const TDocDescriptorRef ofPlain = GetDocDescriptorRef(plain);
    EXPECT_FALSE(ofPlain.IsVersion);
    EXPECT_EQ(ofPlain.Id, Descriptor(u"QVT0STND"_s));
    EXPECT_EQ(GetDocDescriptorRef(order).Id, Descriptor(u"01"_s));
    EXPECT_EQ(GetOrderTypeId(plain), u"QVT0STND"_s);
    EXPECT_EQ(GetAgreementTableOfDoc(versioned), u"trzt_SubscrList"_s);

    EXPECT_EQ(GetActiveOrderDescId(u"2SELL4RU"_s), Descriptor(u"2SELL4RU"_s));
    try {
        GetActiveOrderDescId(u"QVT0STND"_s);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(
            e.Message(),
            u"Тип поручения \"QVT0STND\" в базе данных не зарегистрирован либо не активен."_s);
    }
    Exec(u"insert into ol_advice (doc_id, provision) values (:d, 'O')"_s, {{u"d"_s, order}});
    EXPECT_EQ(GetOLAdviceProvision(order), TOLProvision::olpO);
    // A document without an advice row answers olpN; it is not an error.
    EXPECT_EQ(GetOLAdviceProvision(versioned), TOLProvision::olpN);
}

TEST_P(DocOrders, ImportedDocumentsStartInEditWhileTheAutomaticModeRuns)
{
    EXPECT_EQ(GetImportDocStatus(), TDocStatus::dsImport);
    // The update below needs this row to exist, otherwise it would change nothing and the CHECK
    // case would fail.
    EXPECT_EQ(Value(u"select count(*) from control where varname = 'IMPORT_STATE'"_s).toInt(), 1);
    Exec(u"update control set varvalue = 'CHECK' where varname = 'IMPORT_STATE'"_s);
    EXPECT_EQ(GetImportDocStatus(), TDocStatus::dsCheck);
    // The lock outranks the configured state: the setting is still CHECK, yet the answer becomes
    // EDIT.
    Exec(u"insert into locks (lock_id, lock_type, user_id, create_date) "
         "values ('L1', 'AUTO_IE', 3, '2024-03-01 10:00:00')"_s);
    EXPECT_EQ(GetImportDocStatus(), TDocStatus::dsEdit);
}

TEST_P(DocOrders, PermissionsAreGrantedToUsersAndThroughGroups)
{
    Exec(
        u"insert into s_users (user_id, user_code, user_name, user_status) values "
        "(7, 'IVANOV', 'Иванов', 'A'), (8, 'PETROV', 'Петров', 'A'), (9, 'SIDOROV', 'Сидоров', 'A')"_s);
    Exec(
        u"insert into s_groups (group_id, group_name) values (2, 'Операторы'), (3, 'Контролеры')"_s);
    Exec(u"insert into s_group_members (user_id, group_id) values (8, 2), (9, 3)"_s);
    Exec(u"insert into s_permissions (permission_id, permission_short_name) values "
         "('SIGN', 'Подпись'), ('SEND', 'Отправка'), ('ARC''H', 'Архив')"_s);
    // A negative object is a group; user 2's grant must not reach group 2's members.
    Exec(u"insert into s_perm_items (object_id, permission_id) values "
         "(7, 'SEND'), (-2, 'SIGN'), (2, 'ARC''H'), (9, 'UNLISTED')"_s);
    struct Case
    {
        const char16_t *permission;
        int userId;
        bool granted;
    };
    // User 0 is answered like user 7, with SEND and without SIGN. User 8 gets SIGN through group
    // 2, and user 9, in group 3, does not. UNLISTED has a grant row for user 9 but no row in
    // s_permissions, so it counts as not granted.
    const Case cases[] = {
        {u"SEND", 7, true},      {u"SEND", 0, true},
        {u"SEND", 8, false},     {u"SIGN", 8, true},
        {u"SIGN", 9, false},     {u"SIGN", 0, false},
        {u"ARC'H", 2, true},     {u"ARC'H", 8, false},
        {u"UNLISTED", 9, false}, {u"SEND' or '1'='1", 8, false},
    };
    for (const Case &c : cases) {
        const QString permission = QString::fromUtf16(c.permission);
        SCOPED_TRACE(permission.toStdString() + ' ' + std::to_string(c.userId));
        EXPECT_EQ(UserHasPermission(permission, c.userId), c.granted);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DocOrders,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
