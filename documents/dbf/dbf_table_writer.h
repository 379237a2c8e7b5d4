#pragma once

#include <foundation/dm/data_module.h>

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace tarn {

class TDataSet;
class TField;
class TSqlResolver;
struct TRowChange;

// The rows of one table that a file's load appends, written by a plan made once for the table
// and the file: the table's columns as the program's datasets read them, the file's fields
// matched to them by name, and each INSERT the rows need (the dataset resolver's, one per set
// of columns, without the RETURNING of the keys nobody reads) prepared once and kept for the
// rest of the load. A value is converted as a dataset's field converts what is set into it and
// what it writes to its column, so the rows are the ones a dataset would write (dates and
// decimals in the stored forms the lookups by date rely on); the values are then bound by
// position, nothing looked up by name per row.
// The row lives in the writer only until the next one: nothing of the file stays in memory.
// Calling thread's data module and connection.
class TDbfTableWriter final
{
public:
    // dbf: the file CopyFromDbf copies from; it must outlive the writer and keep its fields.
    TDbfTableWriter(const QString &table, const TDataSet &dbf);
    ~TDbfTableWriter();
    TDbfTableWriter(const TDbfTableWriter &) = delete;
    TDbfTableWriter &operator=(const TDbfTableWriter &) = delete;

    // A new row, every column null.
    void StartRow();
    // The column (a name in any case) takes the value as a dataset's field takes it; a column
    // the table lacks throws EDatabaseError as FieldByName does.
    void Set(const QString &column, const QVariant &value);
    // Every column the file has a field of the same name for takes the current record's value
    // as CopyRecordFromDBF gives it.
    void CopyFromDbf();
    // Inserts the row. The database's errors are thrown (the dataset's message, naming the
    // statement and its columns) after the dataset's log of failed statements has them.
    void WriteRow();

private:
    class TColumns;
    struct TKeptInsert;
    class TRowBinds;

    void set(int column, const QVariant &value);
    TKeptInsert &keptInsert();

    std::unique_ptr<TColumns> m_columns;
    QSqlDatabase m_db;
    // Column index and the file's field, for every column the file has.
    std::vector<std::pair<int, const TField *>> m_fromDbf;
    std::unique_ptr<TSqlResolver> m_resolver;
    std::vector<std::unique_ptr<TKeptInsert>> m_inserts;
    // The row being made, in the form TSqlResolver takes it.
    std::unique_ptr<TRowChange> m_row;
    std::vector<std::pair<QString, int>> m_named; // columns set by name so far
    std::vector<TRunDbValue> m_dbValues;          // per column
};

} // namespace tarn
