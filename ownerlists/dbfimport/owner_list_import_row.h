#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarn {

// One row of an owner-list file as the import reads it: the text of each mapped column of the
// import format (OwnerID, INN, SECURITYID, ...), names compared without regard to case. A
// column that was not mapped is absent, which differs from an empty value.
class TOwnerListImportRow final
{
public:
    void Set(const QString &column, const QString &text) { m_values.insert(column.toLower(), text); }
    // Set for a reader filling every row's columns: the name lower-cased once, room made for
    // columns values at once.
    void SetLowered(const QString &lowerColumn, const QString &text)
    {
        m_values.insert(lowerColumn, text);
    }
    void Reserve(qsizetype columns) { m_values.reserve(columns); }
    bool Has(const QString &column) const { return find(column) != nullptr; }
    // '' when absent.
    QString Value(const QString &column) const
    {
        const QString *text = find(column);
        return text ? *text : QString();
    }
    QString Trimmed(const QString &column) const { return Value(column).trimmed(); }
    // The owner's key: OwnerID trimmed and upper-cased.
    QString OwnerKey() const { return Trimmed(QStringLiteral("OwnerID")).toUpper(); }
    // Whether both rows describe the same client: every column but the security's, the
    // quantity's and the encumbrance's has the same trimmed text in both.
    bool SameClient(const TOwnerListImportRow &other) const;
    const QHash<QString, QString> &Values() const { return m_values; }

private:
    // The text of a column, null when absent.
    const QString *find(const QString &column) const;

    QHash<QString, QString> m_values; // lower-case column -> text
};

// The columns of the import format in the order the mapping lists show them, with their
// captions, types and sizes. Type: 'C' text, 'N' number, 'D' date.
struct TOwnerListImportColumn
{
    QString Name;
    char Type = 'C';
    int Size = 0;
    QString Caption;
    bool Required = false; // the import cannot do without it
};
const QList<TOwnerListImportColumn> &OwnerListImportColumns();

// A date as the rows carry it ("yyyy-MM-dd", "dd.MM.yyyy" or "yyyyMMdd", a time after a blank
// ignored); invalid for anything else.
QDate OwnerListImportDate(const QString &text);

} // namespace tarn
