#pragma once

#include <foundation/data/sql_dataset.h>
#include <foundation/text/bcd.h>

namespace tarn {

// The program's table component: a whole table as a dataset, with typed getters that trim
// texts on both sides and read nulls as zeros or empty texts, number formats for floating-point
// fields, and decimal columns edited as texts with "." that must read as numbers. Owned by its
// parent or creator; one thread.
class TQVTADOTable : public TSqlDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQVTADOTable)

public:
    explicit TQVTADOTable(QObject *parent = nullptr);
    ~TQVTADOTable() override;

    bool ZeroIfNull = true;

    const QString &TableName() const { return m_tableName; }
    // Closes the table when the name changes.
    void SetTableName(const QString &name);
    // Closes, takes the name (an alias prefix "alias:" or ":alias:" is dropped) and opens.
    void OpenTable(const QString &name);

    QVariant GetValue(const QString &name) const;
    int GetInt(const QString &name) const;
    QString GetStr(const QString &name) const;
    TBcd GetBCD(const QString &name) const;
    // Sets the field; the table must already be in edit or insert state.
    void SetValue(const QString &name, const QVariant &value);

protected:
    TStatement EffectiveStatement() const override;
    void Opened() override;
    void Closed() override;

private:
    void setupDecimalField(TField &field);

    QString m_tableName;
};

class TQVTTable final : public TQVTADOTable
{
    Q_OBJECT
public:
    using TQVTADOTable::TQVTADOTable;
};

} // namespace tarn
