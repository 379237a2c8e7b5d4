/*
 * Moves the editable document-number counters between table s_counters and a vector that the
 * caller holds. Reading fills the vector, the caller edits entries and sets Changed, and saving
 * writes just those entries. Neither saving nor reloading clears Changed, so the same vector can
 * tell the reload, once the writing is committed, whether the program's counter list is out of
 * date.
 */
#include "doc_counters.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Blanks around the digit are ignored: " 2 " gives 2, while "7", "-1" and empty text all give 0.
static int docCounterPeriod(const QString &stored)
{
    bool ok = false;
    const int period = stored.trimmed().toInt(&ok);
    return ok && period >= 0 && period <= 3 ? period : 0;
}

std::vector<TCounterProps> ReadDocCounters()
{
    std::vector<TCounterProps> counters;
    TQuerySlot slot;
    // Ordering by counter_id as well keeps counters with equal captions in a fixed order.
    TQVTQuery &rows = slot.Open(u"select counter_id, caption, prefix, suffix, period, "
                                u"counter_value from s_counters where system = 'N' "
                                u"order by caption, counter_id"_s);
    PreScan(&rows);
    while (Scan(rows)) {
        counters.push_back(TCounterProps{
            .Caption = rows.GetStr(u"caption"_s),
            .Suffix = rows.GetStr(u"suffix"_s),
            .Prefix = rows.GetStr(u"prefix"_s),
            .Period = docCounterPeriod(rows.GetStr(u"period"_s)),
            .CurrentValue = rows.GetInt(u"counter_value"_s),
            .CounterId = rows.GetStr(u"counter_id"_s),
        });
    }
    return counters;
}

void SaveChangedCounters(const std::vector<TCounterProps> &counters)
{
    if (std::none_of(counters.begin(), counters.end(),
                     [](const TCounterProps &counter) { return counter.Changed; }))
        return;
    {
        // Commit is reached only after every update has returned; an exception from one of them
        // leaves the scope before it.
        TTransactionScope transaction;
        for (const TCounterProps &counter : counters) {
            if (!counter.Changed)
                continue;
            // The period is bound as text, matching the way it is read; the caption is not written
            // back.
            ExecSQLFmt(u"update s_counters set prefix = :prefix, suffix = :suffix, "
                       u"period = :period, counter_value = :value where counter_id = :id"_s,
                       {{u"prefix"_s, counter.Prefix},
                        {u"suffix"_s, counter.Suffix},
                        {u"period"_s, QString::number(counter.Period)},
                        {u"value"_s, counter.CurrentValue},
                        {u"id"_s, counter.CounterId}});
        }
        transaction.Commit();
    }
}

void ReloadChangedCounters(const std::vector<TCounterProps> &counters)
{
    if (std::none_of(counters.begin(), counters.end(),
                     [](const TCounterProps &counter) { return counter.Changed; }))
        return;
    const TDU *du = DU();
    GetCounterList(du ? du->Connection() : QString()).Reload();
}

} // namespace tarn
