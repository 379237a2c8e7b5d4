/*
 * Checks how schema version texts, enum values and doc_versions rows translate into each other.
 * The first test needs no database and compares the text conversions and the view names. The
 * DocVersionsDb tests fill a temporary SQLite database in SetUp and open the thread's data module
 * on it, since the lookups take no connection argument. They then ask by order type, by
 * doc_versions id and by descriptor with version, including keys that match nothing or match
 * twice.
 */
#include <xml/doc_versions.h>

#include "xml_test_support.h"

#include <foundation/dm/data_module.h>

#include <tests/support/test_databases.h>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

TEST(DocVersions, VersionTexts)
{
    struct Case
    {
        const char16_t *text;
        TXMLSchemaVersion version;
    };
    // The match is exact: "frd_07_01" differs from a known text by case alone and " 1.0" by a
    // leading blank, and both give xsvNone.
    const Case cases[] = {
        {u"1.2", TXMLSchemaVersion::xsv1_2},
        {u"FRD_07_01", TXMLSchemaVersion::xsvFRD_07_01},
        {u"FRCI_08_02", TXMLSchemaVersion::xsvFRCI_08_02},
        {u"frd_07_01", TXMLSchemaVersion::xsvNone},
        {u"3.0", TXMLSchemaVersion::xsvNone},
        {u"", TXMLSchemaVersion::xsvNone},
        {u" 1.0", TXMLSchemaVersion::xsvNone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(StrToSchemaVersion(QString::fromUtf16(c.text)), c.version);
    }
    EXPECT_EQ(SchemaVersionToStr(TXMLSchemaVersion::xsvNone), QString());
    EXPECT_EQ(SchemaVersionToStr(TXMLSchemaVersion::xsv2_0), u"2.0"_s);
    // Unlike version texts, the schema type is trimmed and compared without regard to case: "
    // partad_rci " finds the RCI view.
    EXPECT_EQ(GetPartadDictView(u" partad_rci "_s), u"v_partad_dicts_rci"_s);
    EXPECT_EQ(GetPartadDictView(u"PARTAD"_s), u"v_partad_dicts"_s);
}

// Descriptors, schemas and versions of two document types in a database built from the schema.
class DocVersionsDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QSqlDatabase db = m_db.db();
        for (const QString &sql : {
                 u"insert into order_descriptors (order_desc_id, order_type_id, isactive) "
                 "values (1, '4RESTR01', 'Y'), (2, '4RESTR01', 'N'), (3, 'OTHER', 'Y')"_s,
                 u"insert into xml_schemas (xml_schema_id, description, version, schema_type) "
                 "values (10, 'a', '2.0', 'PARTAD'), (11, 'b', '1.1', 'PARTAD'), "
                 "(12, 'c', '1.2', 'PARTAD_RCI'), (13, 'd', '1.0', 'PARTAD'), "
                 "(14, 'e', '1.2', 'PARTAD'), (15, 'f', '9.9', 'PARTAD')"_s,
                 // Descriptor 1 has "1.2" twice, descriptor 2 is inactive.
                 u"insert into doc_versions (doc_version_id, order_desc_id, xml_schema_id) "
                 "values (100, 1, 10), (101, 1, 11), (102, 1, 12), (103, 2, 13), (104, 3, 14), "
                 "(105, 3, 12), (106, 3, 15)"_s,
             })
            ASSERT_EQ(test::ExecSql(db, sql), QString()) << sql.toStdString();
        InitThreadDU(m_db.connectionName());
    }
    void TearDown() override { FreeThreadDU(); }

    test::TempSqliteDatabase m_db;
};

TEST_F(DocVersionsDb, VersionsOfADocumentType)
{
    // Found versions are added after what the list already holds. Descriptor 1 reaches schemas 10,
    // 11 and 12, but 12 is of type PARTAD_RCI, so its "1.2" is left out here; inactive descriptor
    // 2 would have added "1.0".
    QStringList list{u"kept"_s};
    GetOrderTypeSchemaVersions(u"4RESTR01"_s, list, u"PARTAD"_s);
    EXPECT_EQ(list, QStringList({u"kept"_s, u"1.1"_s, u"2.0"_s}));
    list.clear();
    // A blank schema type switches the type filter off, which brings "1.2" of schema 12 back.
    GetOrderTypeSchemaVersions(u"4RESTR01"_s, list, u"  "_s);
    EXPECT_EQ(list, QStringList({u"1.1"_s, u"1.2"_s, u"2.0"_s}));
    EXPECT_EQ(GetOrderTypeSchemaVersionsText(u"4RESTR01"_s), u"1.1, 1.2, 2.0"_s);
    // The quotes belong to the value: taken as a whole it equals no order_type_id, so no version
    // is listed.
    EXPECT_EQ(GetOrderTypeSchemaVersionsText(u"NONE' or '1'='1"_s), QString());
}

TEST_F(DocVersionsDb, VersionRows)
{
    EXPECT_EQ(GetDocVersionSchemaVersion(100), TXMLSchemaVersion::xsv2_0);
    // Row 106 exists, but its schema has version "9.9", which has no enum value; row 999 does not
    // exist. Both end as xsvNone.
    EXPECT_EQ(GetDocVersionSchemaVersion(106), TXMLSchemaVersion::xsvNone);
    EXPECT_EQ(GetDocVersionSchemaVersion(999), TXMLSchemaVersion::xsvNone);

    EXPECT_EQ(GetDocVersionId(1, u"1.1"_s), 101);
    EXPECT_EQ(GetDocVersionIdForSchemaVersion(1, TXMLSchemaVersion::xsv2_0), 100);
    try {
        GetDocVersionId(1, u"1.0"_s);
        FAIL() << "no exception";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), u"GetDocVersionId: не найдена версия [1.0] документа [1]"_s);
    }
    // Row 107 links descriptor 1 to schema 14, also "1.2" like schema 12 of row 102. With two
    // candidates the lookup throws instead of picking one.
    ASSERT_EQ(test::ExecSql(m_db.db(), u"insert into doc_versions values (107, 1, 14)"_s),
              QString());
    EXPECT_THROW(GetDocVersionId(1, u"1.2"_s), Exception);
    // The query slots are given back also after a failure.
    const int slot = DU()->FirstUnusedQuery();
    EXPECT_EQ(slot, 11);
    DU()->ReleaseQuery(slot);
}

} // namespace tarn
