#pragma once

#include <QStringList>

namespace tarn {

// The clients of the source owner list's "ADD" register list whose shareholder_code is one of
// codes (whole codes, in the order given; an unknown code is skipped) become "ADD" clients of
// a new "ADD" register list of the target list. Each gets a new code from its detail code and
// id, and keeps the source's code in old_shareholder_code. The target is saved in one
// transaction (a savepoint of the caller's). Calling thread's data module.
void CopyShareholdersToAmendedList(int sourceDocId, int targetDocId, const QStringList &codes);

} // namespace tarn
