#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace tarn {

// A column's name as rows key it: hashed and compared as lower-cased (ASCII letters folded in
// place, any other text through QString::toLower, since some characters lower into ASCII), so
// a look-up makes no lower-cased copy of the name it is given.
struct TOwnerListColumnName
{
    QString Name;
    friend bool operator==(const TOwnerListColumnName &a, const TOwnerListColumnName &b);
    friend size_t qHash(const TOwnerListColumnName &column, size_t seed) noexcept;
};

// The columns of rows, each name once at its index. The rows read from one file share one set,
// resolved once by the reader, and hold only their texts by index.
class TOwnerListImportColumns final
{
public:
    TOwnerListImportColumns();
    // A copy is another set: it has a generation of its own.
    TOwnerListImportColumns(const TOwnerListImportColumns &other);
    TOwnerListImportColumns &operator=(const TOwnerListImportColumns &) = delete;

    // The index of name, added at the end when the set has no such column.
    int Add(const QString &name);
    // -1 when the set has no such column.
    int IndexOf(const QString &name) const;
    qsizetype Size() const { return m_names.size(); }
    const TOwnerListColumnName &NameAt(int index) const { return m_names.at(index); }
    // Unique among all sets and renewed by each Add: what was looked up in a set of this
    // generation still holds.
    quint64 Generation() const { return m_generation; }

private:
    QList<TOwnerListColumnName> m_names;
    QHash<TOwnerListColumnName, int> m_indexes;
    quint64 m_generation;
};

// One row of an owner-list file as the import reads it: the text of each mapped column of the
// import format (OwnerID, INN, SECURITYID, ...), names compared without regard to case. A
// column that was not mapped is absent, which differs from an empty value.
class TOwnerListImportRow final
{
public:
    using TColumnName = TOwnerListColumnName;

    // A row of no columns, for rows made by name with Set.
    TOwnerListImportRow() = default;
    // A row of the given columns (a file's, shared by all its rows), each absent until set.
    explicit TOwnerListImportRow(std::shared_ptr<TOwnerListImportColumns> columns);

    // The column added when the row has none of the name (into a set of its own when the set
    // is shared).
    void Set(const QString &column, const QString &text);
    // The text of the column at index of Columns().
    void SetAt(int index, QString text);
    // The text of the column at index of Columns(); null when absent or index is -1.
    const QString *At(int index) const
    {
        return size_t(index) < m_texts.size() && m_texts[size_t(index)] ? &*m_texts[size_t(index)]
                                                                        : nullptr;
    }
    const TOwnerListImportColumns &Columns() const;

    bool Has(const QString &column) const { return Find(column) != nullptr; }
    // '' when absent.
    QString Value(const QString &column) const
    {
        const QString *text = Find(column);
        return text ? *text : QString();
    }
    QString Trimmed(const QString &column) const { return Value(column).trimmed(); }
    // The text of a column, null when absent: one look-up where Has and Value would make two.
    const QString *Find(const QString &column) const
    {
        return m_columns ? At(m_columns->IndexOf(column)) : nullptr;
    }
    // The owner's key: OwnerID trimmed and upper-cased.
    QString OwnerKey() const { return Trimmed(QStringLiteral("OwnerID")).toUpper(); }
    // Whether both rows describe the same client: every column but the security's, the
    // quantity's and the encumbrance's has the same trimmed text in both, the owner's code
    // without regard to case (as OwnerKey).
    bool SameClient(const TOwnerListImportRow &other) const;

private:
    bool sameClientByName(const TOwnerListImportRow &other) const;

    // Shared with the other rows of its file, or the row's own (changed only while no other
    // row holds it).
    std::shared_ptr<TOwnerListImportColumns> m_columns;
    // By column index; a column past the end is absent.
    std::vector<std::optional<QString>> m_texts;
};

// The columns of rows under a fixed list of names, looked up once per set of columns: the
// import reads the same columns of every row of a file by their place in the list instead of
// by name each time, and looks them up anew for rows of another set. On its owner's thread.
class TOwnerListColumnRefs final
{
public:
    explicit TOwnerListColumnRefs(QStringList names);

    // A row's columns under the names, by place in the list; valid while the row lives and
    // until this is asked about a row of another set of columns.
    class TRowColumns
    {
    public:
        const QString *Find(int place) const { return m_row.At(m_indexes[size_t(place)]); }
        bool Has(int place) const { return Find(place) != nullptr; }
        // '' when absent.
        QString Value(int place) const
        {
            const QString *text = Find(place);
            return text ? *text : QString();
        }
        QString Trimmed(int place) const { return Value(place).trimmed(); }
        // The same without a copy, for a comparison.
        QStringView TrimmedView(int place) const
        {
            const QString *text = Find(place);
            return text ? QStringView(*text).trimmed() : QStringView();
        }
        const TOwnerListImportRow &Row() const { return m_row; }

    private:
        friend class TOwnerListColumnRefs;
        TRowColumns(const TOwnerListImportRow &row, const std::vector<int> &indexes)
            : m_row(row), m_indexes(indexes)
        {}
        const TOwnerListImportRow &m_row;
        const std::vector<int> &m_indexes;
    };

    TRowColumns Of(const TOwnerListImportRow &row);

private:
    QStringList m_names;
    std::vector<int> m_indexes; // m_names' indexes in the set of m_generation
    quint64 m_generation = 0;   // none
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
