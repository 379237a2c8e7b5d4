#pragma once

#include <foundation/data/sql_dataset.h>
#include <foundation/data/sql_text.h>
#include <foundation/text/bcd.h>

#include <QPointer>
#include <QStringList>



namespace tarn {

// The program's query component: an SQL dataset with typed getters that read nulls as zeros
// or empty texts, texts without trailing blanks, '' stored as null, number formats for
// floating-point fields, filter conditions put in at a marker line of the SQL text, an optional
// record-count label, error lines in the thread's query log, and the automatic GROUP BY
// rewriter. Owned by its parent (a form, the data module) or its creator; one thread.
class TQVTADOQuery : public TSqlDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TQVTADOQuery)

public:
    explicit TQVTADOQuery(QObject *parent = nullptr);
    ~TQVTADOQuery() override;

    // Kept for callers; the component itself does not use them.
    QString ResultTable;
    QString KeyFields;

    // Null values read through GetValue become '' or 0 (by the field's type).
    bool ZeroIfNull = true;

    bool AutoGroup() const { return m_autoGroup; }
    // Switching it on rewrites the SQL text with GROUP BY clauses (ApplyAutoGroup).
    void SetAutoGroup(bool value);

    // The table posted rows are written to (empty: the one the fields come from).
    const QString &UniqueTable() const { return UpdateTable(); }
    void SetUniqueTable(const QString &table) { SetUpdateTable(table.trimmed()); }
    // A statement that reads a written row back (joined columns and all), its parameters
    // bound by name from the row's fields; empty: no reading back.
    QStringList ResyncCommand;

    // Filter conditions put in at the marker line ("-- SQLFILTERS") when SQLFiltered is on.
    TSqlCondition SQLGlobalFilter;
    QList<TSqlCondition> SQLFilters;
    bool SQLFiltered = false;

    // Shows "Найдено:  <count>" after every opening in label's "text" property (a QLabel);
    // not owned.
    void SetRecCntLabel(QObject *label);
    QObject *RecCntLabel() const { return m_recCntLabel; }

    // Field access by name; a missing field throws EDatabaseError. GetValue also takes
    // several names joined by ";" and gives a QVariantList.
    QVariant GetValue(const QString &name) const;
    int GetInt(const QString &name) const;
    double GetFloat(const QString &name) const;
    QString GetStr(const QString &name) const;
    QDateTime GetDateTime(const QString &name) const;
    // The field's text as an exact decimal; the null decimal when it is no number.
    TBcd GetBCD(const QString &name) const;
    // Puts the dataset into edit state and sets the field.
    void EditValue(const QString &name, const QVariant &value);

    // Closes, opens again on the same row, and reapplies the recordset properties.
    void RequeryEx();

    // Writes the statement to the thread's query log when its switch is on.
    void LogSQL() override;
    // One line in the thread's query log when the thread has a query-log name.
    void LogError(const Exception &error) override;

protected:
    TStatement EffectiveStatement() const override;
    // CHAR columns come padded with blanks: the text alone is the value.
    bool TrimsFetchedTexts() const override { return true; }
    bool StoresAsNull(const TField &field, const QVariant &value) const override;
    void WriteChange(TRowChange &change) override;
    // A row read back after its write may fail once the write is done.
    bool WritesInOneStatement(TUpdateStatus kind) const override
    {
        return ResyncCommand.isEmpty() && TSqlDataSet::WritesInOneStatement(kind);
    }

    void Opened() override;
    void Closed() override;

private:
    void resync(TRowChange &change);

    bool m_autoGroup = true;
    QPointer<QObject> m_recCntLabel;
};

// The same component for code that makes its own queries.
class TQVTQuery final : public TQVTADOQuery
{
    Q_OBJECT
public:
    using TQVTADOQuery::TQVTADOQuery;
};

// Runs the query's text as a statement without rows (logged, errors logged and thrown);
// returns the number of rows it touched.
int ExecQuery(TQVTADOQuery &query);

// What a query named name logs of sql it runs on connectionName: before the run (the SQL
// trace's start, the query log's line when it is on) and after a failure (the trace's line and
// the error in the query log). The trace's line of a success is TraceSqlDone's.
void LogQueryStart(const QString &name, const QString &sql);
void LogQueryError(const QString &name, const QString &connectionName, const QString &sql,
                   const Exception &error);

// The calling thread's query log: the file error lines of query components go to (empty:
// none), and the switch that also writes every statement (off in every new thread).
QString QueryLogName();
void SetQueryLogName(const QString &fileName);
bool QueryLogEnabled();
void SetQueryLogEnabled(bool value);

// The display and edit formats every floating-point field of the components gets.
inline constexpr char16_t kFloatDisplayFormat[] = u",0.00;; ";
inline constexpr char16_t kFloatEditFormat[] = u"#.##";

} // namespace tarn
