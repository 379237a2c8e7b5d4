#pragma once

#include <tests/support/test_databases.h>

#include <QDateTime>
#include <QSqlQuery>

namespace tarn::bench {

// The rows the list benchmarks read: table "wide" of 100,000 rows and ten columns (texts with
// Cyrillic, integers, a double, an amount, a date-time, a boolean) in a file database made on
// first use and kept for the run.
inline constexpr int kWideRows = 100000;

inline test::TempSqliteDatabase &WideTableDatabase()
{
    using namespace Qt::Literals::StringLiterals;
    static test::TempSqliteDatabase *database = [] {
        auto *db = new test::TempSqliteDatabase;
        QSqlQuery query(db->db());
        query.exec(u"create table wide (id integer primary key, name varchar(40), code char(6), "
                   "qty integer, price double precision, amount numeric(15,2), note varchar(100), "
                   "created datetime, region integer, flag boolean)"_s);
        db->db().transaction();
        query.prepare(u"insert into wide (name, code, qty, price, amount, note, created, region, "
                      "flag) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < kWideRows; ++i) {
            query.addBindValue(u"Клиент %1"_s.arg(i));
            query.addBindValue(u"C%1"_s.arg(i % 1000));
            query.addBindValue(i % 97);
            query.addBindValue(i * 1.25);
            query.addBindValue(u"%1.%2"_s.arg(i).arg(i % 100, 2, 10, QChar(u'0')));
            query.addBindValue(u"Примечание к строке номер %1"_s.arg(i));
            query.addBindValue(QDateTime(QDate(2024, 1, 1), QTime(9, 0))
                                   .addSecs(i * 37)
                                   .toString(u"yyyy-MM-dd HH:mm:ss"_s));
            query.addBindValue(i % 85);
            query.addBindValue(i % 2);
            query.exec();
        }
        db->db().commit();
        return db;
    }();
    return *database;
}

} // namespace tarn::bench
