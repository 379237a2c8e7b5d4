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
    void Set(const QString &column, const QString &text) { m_values.insert({column}, text); }
    // Room for columns values at once, for a reader filling every row's columns.
    void Reserve(qsizetype columns) { m_values.reserve(columns); }
    bool Has(const QString &column) const { return Find(column) != nullptr; }
    // '' when absent.
    QString Value(const QString &column) const
    {
        const QString *text = Find(column);
        return text ? *text : QString();
    }
    QString Trimmed(const QString &column) const { return Value(column).trimmed(); }
    // The text of a column, null when absent: one look-up where Has and Value would make two.
    const QString *Find(const QString &column) const;
    // The owner's key: OwnerID trimmed and upper-cased.
    QString OwnerKey() const { return Trimmed(QStringLiteral("OwnerID")).toUpper(); }
    // Whether both rows describe the same client: every column but the security's, the
    // quantity's and the encumbrance's has the same trimmed text in both.
    bool SameClient(const TOwnerListImportRow &other) const;

    // A column's name as the row keys it: hashed and compared as lower-cased (ASCII letters
    // folded in place, any other text through QString::toLower), so a look-up makes no
    // lower-cased copy of the name it is given.
    struct TColumnName
    {
        QString Name;
        friend bool operator==(const TColumnName &a, const TColumnName &b);
        friend size_t qHash(const TColumnName &column, size_t seed) noexcept;
    };

private:
    QHash<TColumnName, QString> m_values;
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
