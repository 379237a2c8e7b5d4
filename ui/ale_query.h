#pragma once

#include <ui/ale_query_log.h>

#include <foundation/data/sql_dataset.h>

#include <QString>

namespace tarn {

// The query component of the lookup edits and older forms: an SQL dataset that can rewrite
// its text with GROUP BY clauses (AutoGroup), writes its statements, their parameters and
// their run times to the thread's query log while AleQueryLogOn is set, writes every failure
// there, and shows floating-point fields with up to four decimals. Owned by its parent or
// creator; one thread.
class TAleQuery : public TSqlDataSet
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAleQuery)

public:
    explicit TAleQuery(QObject *parent = nullptr);
    ~TAleQuery() override;

    // The query itself, for forms that reach it through this name.
    TAleQuery *ViewData() { return this; }

    // Kept for the forms; the component itself does not use them.
    QString ResultTable;
    bool ConvertNulls = true;

    bool AutoGroup() const { return m_autoGroup; }
    // A new value applies the automatic grouping at once (ApplyAutoGroup).
    void SetAutoGroup(bool value);
    // With AutoGroup on: the SQL text with every UNION part's GROUP BY rebuilt from its select
    // list (see tarn::ApplyAutoGroup); a text it refuses stays as it is.
    void ApplyAutoGroup();

    // With AleQueryLogOn: the query's name, connection, parameters (password values masked)
    // and statement as an entry of the thread's query log.
    void LogSQL() override;
    // One exception line with the query's name in the thread's query log (when it has a name).
    void LogError(const Exception &error) override;

protected:
    QList<TFieldDef> InternalOpen() override;
    void Opened() override;
    void Closed() override;

private:
    bool m_autoGroup = true;
};

// The same component under the name forms declare it with.
class TViewDataSQL final : public TAleQuery
{
    Q_OBJECT
public:
    using TAleQuery::TAleQuery;
};

// The display and edit formats of the query's floating-point fields.
inline constexpr char16_t kAleQueryFloatDisplayFormat[] = u",0.####";
inline constexpr char16_t kAleQueryFloatEditFormat[] = u"#.##";

} // namespace tarn
