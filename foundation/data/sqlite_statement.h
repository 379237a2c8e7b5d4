#pragma once

// Statements of Qt's SQLite driver run straight on the C library: the driver binds each value
// by name through a hash, converts it through QVariant and rebuilds its result's columns on
// every run, which costs more than the run itself for a short statement run thousands of
// times. The handle is only usable with the C library the driver uses: the system SQLite,
// which we link as well; SqliteStatement gives none when the driver was found to use another
// (sqlite_library.h), and every statement then runs through Qt.

#include <QSqlError>
#include <QStringList>
#include <QVariantList>

#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace tarn {

// The statement under a query of Qt's SQLite driver; null for any other query, one whose
// statement the driver let go of (a failed run, the connection closed), or any at all when the
// driver runs another SQLite library than ours.
sqlite3_stmt *SqliteStatement(const QSqlQuery &query);

// Whether Qt's drivers bind value as NULL: an empty variant, and since Qt 6 also a variant that
// holds a null text or body or an invalid date or time (the variant itself is not null).
bool DriverBindsNull(const QVariant &value);

// Binds value to parameter index as Qt's driver binds it: a null (DriverBindsNull) as NULL,
// integers, doubles and bodies as they are, anything else as its text. The C library's result
// code. kept: where a text's UTF-8 bytes are kept for the statement, bound without a copy; the
// caller keeps them until the parameter is bound anew or the statement is gone. Null: the
// library copies them.
int BindSqliteValue(sqlite3_stmt *statement, int index, const QVariant &value,
                    QByteArray *kept = nullptr);

// Whether binding value again would change what a statement holds from binding bound: the same
// type and the same value (an int and a long long of one number bind differently). Inline for
// the unset values most columns of a new row hold, compared for every column of every row.
bool SameBoundSetValue(const QVariant &bound, const QVariant &value);
inline bool SameBoundValue(const QVariant &bound, const QVariant &value)
{
    const bool set = bound.isValid();
    if (set != value.isValid())
        return false;
    return !set || SameBoundSetValue(bound, value);
}

// The values of one run of a statement, one per placeholder in order. A writer of many rows
// hands over where its row's values lie rather than a list made for every run. What At gives
// holds until the next call.
class TBindValues
{
public:
    TBindValues() = default;
    virtual ~TBindValues() = default;
    Q_DISABLE_COPY_MOVE(TBindValues)

    virtual qsizetype Count() const = 0;
    virtual const QVariant &At(qsizetype i) = 0;
    // Every value in a list (for a run through Qt, or a failure's text).
    QVariantList List();
};

// A list's values as they are.
class TBindList final : public TBindValues
{
public:
    explicit TBindList(const QVariantList &values) : m_values(values) {}
    qsizetype Count() const override { return m_values.size(); }
    const QVariant &At(qsizetype i) override { return m_values.at(i); }

private:
    const QVariantList &m_values;
};

// Binds through bind(i, value) the values of a run that differ from those bound holds from the
// statement's last run (every value when it held another count), and keeps each in bound, value
// by value: a writer that fills one list row after row would otherwise have it copied whole for
// its next row. False as soon as bind refuses one (bound then holds a part of the run).
template <typename Bind>
bool BindChangedValues(QVariantList &bound, TBindValues &values, Bind &&bind)
{
    const qsizetype count = values.Count();
    const bool known = bound.size() == count;
    if (!known) {
        bound.clear();
        bound.resize(count);
    }
    for (qsizetype i = 0; i < count; ++i) {
        const QVariant &value = values.At(i);
        if (known && SameBoundValue(bound.at(i), value))
            continue;
        if (!bind(i, value))
            return false;
        bound[i] = value;
    }
    return true;
}

// A statement run straight on SQLite once Qt's driver has run it: each value bound by number (a
// value the statement holds from its last run is not bound again), stepped and reset. One that
// returns no rows (an INSERT without RETURNING) is written; one armed for its rows gives the
// first column of each, as the driver gives it. Anything it does not cover goes back to Qt,
// which then runs and reports as it always did.
class TSqliteStraight final
{
public:
    // After Qt's driver ran query with values bound to placeholders in order: runs it straight
    // from now on when it is a statement of the driver that numbers its parameters as
    // placeholders lists them and, without rows, returns none; with rows, returns columns and
    // reads its numbers in a floating-point policy that keeps REAL values as they are.
    void Arm(const QSqlQuery &query, const QStringList &placeholders, bool rows = false);
    // The query was (or will be) bound outside a straight run: those wait for the next Arm.
    void Disarm();
    bool Armed() const { return m_armed; }

    // Runs query with values straight, for a caller that otherwise runs it through Qt: true
    // when written; false when Qt must run it (not armed without rows, or a failure that left
    // the transaction as it was, so Qt fails as it always did). A failure that rolled the
    // transaction back is not run again (that would write outside it): it throws as
    // FailStatement, with sql and placeholders naming the statement.
    bool Wrote(const QSqlQuery &query, const QString &sql, const QStringList &placeholders,
               TBindValues &values);
    bool Wrote(const QSqlQuery &query, const QString &sql, const QStringList &placeholders,
               const QVariantList &values)
    {
        TBindList list(values);
        return Wrote(query, sql, placeholders, list);
    }
    // As Wrote, for a statement armed with rows: appends the first column of each row to
    // column; on false column is as it was.
    bool Read(const QSqlQuery &query, const QString &sql, const QStringList &placeholders,
              TBindValues &values, QVariantList &column);

private:
    enum class TOutcome {
        Done,      // written
        ThroughQt, // not run, or failed leaving the transaction as it was: run it through Qt
        Failed,    // failed, and the failure rolled the transaction back: m_error says why
    };
    TOutcome run(const QSqlQuery &query, TBindValues &values, QVariantList *column);
    bool ranStraight(TOutcome outcome, const QString &sql, const QStringList &placeholders,
                     TBindValues &values);

    bool m_armed = false;
    bool m_rows = false; // armed for a statement's rows
    // What the statement holds bound, in parameter order; empty when not known.
    QVariantList m_bound;
    // The UTF-8 bytes of the texts bound straight, by parameter: the statement reads them
    // where they lie. Let go only once Qt has bound every parameter anew (Arm), so never while
    // the statement may still refer to them.
    std::vector<QByteArray> m_texts;
    // The failure of the last Failed run, as Qt's driver reports a failed run.
    QSqlError m_error;
};

} // namespace tarn
