#pragma once

#include <QtGlobal>

namespace tarn {

// The unit one ApplyUpdates run writes its changes in. A source with transactions makes all the
// rows one transaction, and a row whose failure the caller tolerates is undone alone (a
// savepoint); this base, for sources without transactions, does nothing. Leaving the scope
// without Commit undoes every row. Made and used by the dataset's thread.
class TWriteScope
{
public:
    TWriteScope() = default;
    virtual ~TWriteScope() = default;
    Q_DISABLE_COPY_MOVE(TWriteScope)

    // Around one row that may fail alone: BeginRow, then EndRow(true) to keep what it wrote or
    // EndRow(false) to undo it. Throw EDatabaseError when the source refuses. oneStatement:
    // the row is written by a single statement that writes nothing when it fails (an insert
    // of one row), so a source whose failed statements undo themselves need not guard it.
    virtual void BeginRow(bool oneStatement) { Q_UNUSED(oneStatement); }
    virtual void EndRow(bool keep) { Q_UNUSED(keep); }
    // Makes every kept row permanent; throws EDatabaseError when the source refuses (the rows
    // are then undone when the scope is left).
    virtual void Commit() {}
};

} // namespace tarn
