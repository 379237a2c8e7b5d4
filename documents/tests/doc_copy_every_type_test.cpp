// "Создать по образцу" over the order catalog as shipped: one order of every active order type
// whose body is a row of its body table, with every column of that row filled, is copied, and
// the copy's row holds the same in every column. The same after the catalog of a database made
// by an earlier program (without the copy statements of the transfer orders, 70 and 91, nor the
// unknown file's kind) is brought up to date by the start-up check's catalog update.

#include "doc_manager_fixture.h"

#include <documents/codes/doc_codes.h>
#include <foundation/data/column_info.h>
#include <schema/schema.h>

#include <QSqlQuery>
#include <QSqlRecord>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

struct TCopiedType
{
    int DescId = 0;
    QString OrderType;
    QString BodyTable;
};

} // namespace

class DocCopyEveryType : public test::DocManagerTest
{
protected:
    DocCopyEveryType() { m_catalog = test::TestCatalog::AsShipped; }

    void SetUp() override
    {
        DocManagerTest::SetUp();
        if (!m_ready)
            return;
        Grant({u"CREATE"_s});
        m_editor->OnEdit = [this](int docId, bool) {
            m_copy = docId;
            return true;
        };
    }

    // The active descriptors of orders with a body table. Order 62 is left out: its header is
    // copied by code together with its owner list, which the owner lists' tests copy.
    QList<TCopiedType> CopiedTypes() const
    {
        QSqlQuery query(m_db->db());
        EXPECT_TRUE(query.exec(
            u"select od.order_desc_id, od.order_type_id, od.body_table from order_descriptors od "
            "inner join order_codes oc on oc.order_type_id = od.order_type_id "
            "where od.isactive = 'Y' and oc.doc_type = 'ORDER' and od.body_table <> '' "
            "order by od.order_desc_id"_s));
        QList<TCopiedType> types;
        while (query.next()) {
            const QString type = query.value(1).toString().trimmed();
            if (type != GetOrder62TypeId())
                types.append({query.value(0).toInt(), type, query.value(2).toString().trimmed()});
        }
        return types;
    }

    // A value for each column that no other column of the row has, within the column's size.
    static QVariant ColumnValue(const TColumnInfo &column, int index)
    {
        if (IsDateTimeType(column.DataType))
            return QDateTime(QDate(2021, 1 + index % 12, 1 + index % 28), QTime(10, index % 60, 7));
        if (IsIntegerType(column.DataType))
            return 100 + index;
        if (IsNumericType(column.DataType))
            return u"%1.25"_s.arg(100 + index);
        const QString text = u"Ж%1 «б»"_s.arg(index);
        return column.Size > 0 ? text.left(column.Size) : text;
    }

    // An order of the type with its header and a body row filled in every column.
    int AddFilledOrder(const TCopiedType &type)
    {
        const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
        Exec(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
             "createdate) values (:d, :od, 'QVT000000000', 'DEP000000001', 'A-1', "
             "'2024-03-01 00:00:00')"_s,
             {{u"d"_s, docId}, {u"od"_s, type.DescId}});
        QStringList names;
        QStringList binds;
        QVariantMap values;
        int index = 0;
        for (const TColumnInfo &column : TableColumns(m_db->db(), type.BodyTable)) {
            const QString bind = u"c%1"_s.arg(index);
            names << QuoteDictIdentifier(column.Name);
            binds << u':' + bind;
            values.insert(bind, column.Name.compare(u"doc_id"_s, Qt::CaseInsensitive) == 0
                                    ? QVariant(docId)
                                    : ColumnValue(column, index));
            ++index;
        }
        Exec(u"insert into %1 (%2) values (%3)"_s.arg(QuoteDictIdentifier(type.BodyTable),
                                                      names.join(u", "_s), binds.join(u", "_s)),
             values);
        return docId;
    }

    // The body row of the document, column by column (doc_id left out), as texts.
    QMap<QString, QString> BodyRow(const TCopiedType &type, int docId) const
    {
        QSqlQuery query(m_db->db());
        query.prepare(u"select * from %1 where doc_id = :d"_s.arg(type.BodyTable));
        query.bindValue(u":d"_s, docId);
        EXPECT_TRUE(query.exec());
        QMap<QString, QString> row;
        if (!query.next())
            return row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i) {
            if (record.fieldName(i).compare(u"doc_id"_s, Qt::CaseInsensitive) != 0)
                row.insert(record.fieldName(i).toLower(), query.value(i).toString());
        }
        EXPECT_FALSE(query.next()) << "one body row";
        return row;
    }

    void ExpectEveryTypeCopiedWhole()
    {
        const QList<TCopiedType> types = CopiedTypes();
        ASSERT_GE(types.size(), 40) << "the catalog as shipped";
        for (const TCopiedType &type : types) {
            SCOPED_TRACE(type.OrderType.toStdString() + " on " + type.BodyTable.toStdString());
            const int source = AddFilledOrder(type);
            const QMap<QString, QString> sourceRow = BodyRow(type, source);
            ASSERT_FALSE(sourceRow.isEmpty());
            for (const QString &value : sourceRow)
                ASSERT_FALSE(value.isEmpty()) << "every column filled";
            m_copy = 0;

            ASSERT_TRUE(m_manager.CopyToNewDoc(source)) << m_manager.GetLastError().toStdString();

            ASSERT_NE(m_copy, 0);
            EXPECT_EQ(BodyRow(type, m_copy), sourceRow);
            EXPECT_EQ(
                Value(u"select contr_d_id from orders where doc_id = :d"_s, {{u"d"_s, m_copy}})
                    .toString(),
                Value(u"select doc_num from documents where doc_id = :d"_s, {{u"d"_s, m_copy}})
                    .toString())
                << "a number of its own";
            EXPECT_EQ(DateTimeOf(u"select createdate from orders where doc_id = :id"_s, m_copy),
                      QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
    }

    int m_copy = 0;
};

TEST_P(DocCopyEveryType, ACopyOfEveryOrderTypeCarriesEveryColumnOfItsBody)
{
    ExpectEveryTypeCopiedWhole();
}

TEST_P(DocCopyEveryType, TheCatalogOfAnEarlierDatabaseGetsTheMissingCopyStatementsOnce)
{
    // As a database made before the statements were shipped: the transfer orders other than
    // 30, 31, 13/0 and 13/1, 70 and 91 without any.
    Exec(u"delete from sql_descriptors where sql_type = 'CPY' and (sql_id in ('O70CPY', "
         "'O91CPY') or (sql_id = 'O30CPY' and order_desc_id not in (21300, 21310, 21130, "
         "21131)))"_s);
    Exec(u"delete from sqls where sql_id in ('O70CPY', 'O91CPY')"_s);
    Exec(u"delete from order_codes where order_type_id = 'EXT_FILE'"_s);
    const int before = Value(u"select count(*) from sql_descriptors"_s).toInt();

    UpdateShippedCatalog();
    const int after = Value(u"select count(*) from sql_descriptors"_s).toInt();
    UpdateShippedCatalog();

    EXPECT_EQ(after - before, 13) << "11 transfer orders, 70 and 91";
    EXPECT_EQ(Value(u"select count(*) from sql_descriptors"_s).toInt(), after)
        << "a second run adds nothing";
    EXPECT_EQ(Value(u"select count(*) from sqls where sql_id in ('O70CPY', 'O91CPY')"_s).toInt(),
              2);
    // The kind of a received unknown file, in words for its page and its list.
    EXPECT_EQ(Value(u"select order_name || ' ' || in_use from order_codes "
                    "where order_type_id = 'EXT_FILE'"_s),
              QVariant(u"Неизвестный документ N"_s));
    ExpectEveryTypeCopiedWhole();
}

INSTANTIATE_TEST_SUITE_P(Db, DocCopyEveryType,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
