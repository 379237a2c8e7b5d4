#pragma once

#include <QString>

namespace tarn {

// The recipients of a package message: the depository's address, then the additional address
// only when it is set and its use flag is on; ";"-separated.
QString DepositoryRecipients(const QString &address, const QString &additional, bool useAdditional);

// The subject of a package message: "TEST" for a test send, none otherwise.
QString PackageSubject(bool testMessage);

// Ends a send run before anything was sent (the transport cannot work). On the GUI thread the
// user is warned and the text logged; on any other thread nobody could answer a box, so it is
// only logged. Throws EAbort: the caller has nothing more to show.
[[noreturn]] void AbortSendRun(const QString &text);

} // namespace tarn
