#pragma once

#include <QString>

namespace tarn {

// The wrapper's lines in the calling thread's log: step-by-step lines at level 15 (above the
// thread log's fixed threshold of 10, so they cost a call and are not written) and error lines
// at level 1. Never a password or a key.
void VcertTrace(const QString &text);
void VcertTraceError(const QString &text);

} // namespace tarn
