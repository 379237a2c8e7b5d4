#pragma once

#include <QList>

#include <functional>

namespace tarn {

class TDataSet;

// Writes the pending changes of several datasets as one unit: write(set) is called by
// writeAll for each dataset as it likes (TDataSet::WriteUpdates), all inside one
// TTransactionScope on the calling thread's connection and a savepoint of its own. A failure
// undoes everything written by this call, drops the written marks of every dataset and is
// thrown: every change stays pending, and a retry writes each row once. On success the
// changes are forgotten (cleared from the logs) when the outermost transaction commits, at
// once when there is none around, and stay pending if the caller's transaction rolls back.
// Every SQL dataset must be on the thread's connection (else Exception, nothing written).
void WriteDataSetsInOneTransaction(const QList<TDataSet *> &sets,
                                   const std::function<void()> &writeAll);

} // namespace tarn
