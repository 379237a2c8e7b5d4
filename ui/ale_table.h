#pragma once

#include <foundation/data/qvt_table.h>

namespace tarn {

// The table component of the user and group editors: a whole table as a dataset that, with
// LogEnabled and AleQueryLogOn, writes the row's field values to the thread's query log before
// posting it, and writes a refused post there (with the values) before raising it again.
// Columns whose name contains "password" are never written. Floating-point fields show two
// decimals. Owned by its parent or creator; one thread.
class TAleTable : public TQVTADOTable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAleTable)

public:
    explicit TAleTable(QObject *parent = nullptr);
    // A table of the named connection, not yet open.
    TAleTable(QObject *parent, const QString &connectionName, const QString &tableName);
    ~TAleTable() override;

    // The table itself, for forms that reach it through this name.
    TAleTable *ViewData() { return this; }

    bool LogEnabled = false;

protected:
    void Opened() override;
    void Closed() override;
    void WriteChange(TRowChange &change) override;

private:
    void LogFieldValues();
};

// The same component under the name forms declare it with.
class TViewData final : public TAleTable
{
    Q_OBJECT
public:
    using TAleTable::TAleTable;
};

// The display and edit formats of the table's floating-point fields.
inline constexpr char16_t kAleTableFloatDisplayFormat[] = u",0.00;; ";
inline constexpr char16_t kAleTableFloatEditFormat[] = u"0.00;;";

} // namespace tarn
