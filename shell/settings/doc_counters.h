#pragma once

#include <QString>

#include <vector>

namespace tarn {

// The composition of a document-number counter of table s_counters as the settings page edits
// it. Period: 0 day, 1 month, 2 quarter, 3 year.
struct TCounterProps
{
    QString Caption;
    QString Suffix;
    QString Prefix;
    int Period = 0;
    int CurrentValue = 0;
    bool Changed = false;
    QString CounterId;
};

// The counters the user may edit (system 'N'), by caption. A period that
// is no digit of 0 to 3 reads as a day, as the draw takes it. Calling thread's data module;
// database failures pass to the caller.
std::vector<TCounterProps> ReadDocCounters();

// Writes the changed counters in one transaction (joining the caller's when one is open).
void SaveChangedCounters(const std::vector<TCounterProps> &counters);
// After the writing was committed: when any counter changed, the program's counter list reads
// its rows again, so the next number drawn is built from what was written.
void ReloadChangedCounters(const std::vector<TCounterProps> &counters);

} // namespace tarn
