#pragma once

#include <foundation/system/desktop_hand_over.h>

#include <QString>

namespace tarn {

// Prepares a message for the user to send: a draft ".eml" (To, Subject, the file attached,
// "X-Unsent: 1" so that the mail client opens it for editing and sending) in a private folder
// of the run, handed to the desktop's mail client (HandFileToDesktop). Nothing is sent by the
// program. Throws EFileError when the file cannot be read or the draft written,
// EInfoException when the hand-over cannot start. The desktop answers later: notTaken runs
// when it says that no mail program took the draft (unset: its box says so). GUI thread.
void ShowOutlookMailItem(const QString &attachmentFile, const QString &recipient,
                         const QString &subject, TDesktopRefused notTaken = {});

} // namespace tarn
