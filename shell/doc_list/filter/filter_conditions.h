#pragma once

#include <QString>
#include <QVariantMap>

namespace tarn {

// Conditions for the WHERE clause of a document-list statement and the values they bind.
// sql is empty or a sequence of conditions each beginning with " and"; it names its values as
// ":name" placeholders, and values holds them by name (without the colon): texts, integers,
// and dates as zone-less "yyyy-MM-dd HH:mm:ss" texts, which both database kinds compare with
// their date columns. The caller appends sql to the statement and binds every value.
struct TFilterConditions
{
    QString sql;
    QVariantMap values;

    bool IsEmpty() const { return sql.isEmpty(); }
    // Appends other's text and values; placeholder names are unique across the filter frame.
    void Append(const TFilterConditions &other)
    {
        sql += other.sql;
        values.insert(other.values);
    }
};

} // namespace tarn
