/*
 * Sets up, in a temporary folder and a temporary SQLite database, what the order benchmarks share.
 * One field list serves both the empty file stored as the layout template and the generated
 * orders, so the two have the same structure. The constructor stores the template and its
 * descriptor, then makes the database the thread's data module and, if asked, writes the orders. A
 * setup query that fails ends the process through qFatal.
 */
#pragma once

// The world of the DBF order benchmarks: a file database with the format 1 layout of orders 01
// registered, and a DBF file of kOrders orders of two securities each (kOrders * 2 records).

#include <documents/dbf/dbf_order_loader.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/sql_dialect.h>
#include <foundation/dm/system_settings.h>
#include <platform/dbf/dbf_writer.h>

#include <tests/support/temp_program_dir.h>
#include <tests/support/test_databases.h>

#include <QDate>
#include <QFile>
#include <QSqlQuery>

namespace tarn::bench {

using namespace Qt::Literals::StringLiterals;

// A field's position in this list is the index given to SetValue, here and in the bare export, so
// moving or inserting a field shifts those numbers too.
inline const QList<TDbfFieldDef> &OrderDbfLayout()
{
    static const QList<TDbfFieldDef> fields{
        {u"ID"_s, 'N', 10, 0},          {u"SEC_ID"_s, 'N', 10, 0},
        {u"ORDER_T_ID"_s, 'C', 8, 0},   {u"CONTR_D_ID"_s, 'C', 25, 0},
        {u"CREATEDATE"_s, 'D', 8, 0},   {u"CONTRAG_C"_s, 'C', 12, 0},
        {u"SECURITY_C"_s, 'C', 12, 0},  {u"SECURITY_Q"_s, 'N', 19, 2},
        {u"CONTR_NUM"_s, 'C', 25, 0}};
    return fields;
}

inline void OrderDbfExec(QSqlQuery &query, const QString &sql)
{
    if (!query.exec(sql))
        qFatal("%s failed", qPrintable(sql));
}

class TOrderDbfWorld
{
public:
    static constexpr int kOrders = 10000;

    explicit TOrderDbfWorld(bool writeRecords)
    {
        const QString layout = m_home.filePath(u"layout.dbf"_s);
        // Closed without a record, the file holds only the structure; its bytes become the stored
        // template.
        TDbfWriter(layout, OrderDbfLayout()).Close();
        QFile image(layout);
        if (!image.open(QIODevice::ReadOnly))
            qFatal("layout not written");
        QSqlQuery query(m_database.db());
        query.prepare(u"insert into dbf_templates (template_id, dbf_template) values (1, ?)"_s);
        query.addBindValue(image.readAll());
        if (!query.exec())
            qFatal("layout not stored");
        // The benchmarks' own statements repeat the descriptor id 9101 and the body table order01.
        OrderDbfExec(query, u"insert into order_descriptors (order_desc_id, order_type_id, "
                            "isactive, template_id, body_table) "
                            "values (9101, '01', 'Y', 1, 'order01')"_s);
        InitThreadDU(m_database.connectionName());
        SetCurrentDBKind(TDBKind::SQLite);
        SetControlVar(u"SYS"_s, u"IMPORT_STATE"_s, u"IMPORT"_s);
        if (writeRecords)
            writeFile();
    }
    // Runs before the members are destroyed, so the data module is released while the database
    // still exists.
    ~TOrderDbfWorld() { FreeThreadDU(); }

    QSqlDatabase Db() const { return m_database.db(); }
    const QString &File() const { return m_file; }
    QString Path(const QString &name) const { return m_home.filePath(name); }

    void EmptyOrders()
    {
        // Rows that belong to a document go before documents itself; the template and the
        // descriptor stay for the next run.
        QSqlQuery query(Db());
        for (const QString &table : {u"order_sec"_s, u"order01"_s, u"orders"_s,
                                     u"s_change_log"_s, u"documents"_s})
            OrderDbfExec(query, u"delete from "_s + table);
    }

private:
    void writeFile()
    {
        m_file = m_home.filePath(u"orders.dbf"_s);
        TDbfWriter writer(m_file, OrderDbfLayout());
        int id = 0;
        for (int order = 1; order <= kOrders; ++order) {
            // SEC_ID repeats the ID of the order's first record and so ties its two lines
            // together: order 1 takes IDs 1 and 2 with SEC_ID 1, order 2 takes 3 and 4 with SEC_ID
            // 3.
            const int first = id + 1;
            for (int line = 0; line < 2; ++line) {
                writer.Append();
                writer.SetValue(0, ++id);
                writer.SetValue(1, first);
                writer.SetValue(2, u"01"_s);
                writer.SetValue(3, u"N-%1"_s.arg(order));
                writer.SetValue(4, QDate(2024, 3, 1));
                writer.SetValue(5, u"Контрагент"_s);
                writer.SetValue(6, u"SEC%1"_s.arg(line));
                writer.SetValue(7, u"%1.25"_s.arg(order));
                writer.SetValue(8, u"Договор %1"_s.arg(order));
                writer.Post();
            }
        }
        writer.Close();
    }

    test::TempProgramDir m_home;
    test::TempSqliteDatabase m_database;
    QString m_file;
};

} // namespace tarn::bench
