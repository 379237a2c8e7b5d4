#pragma once

#include <QString>

namespace tarn {

// Prepares a message for the user to send: a draft ".eml" (To, Subject, the file attached,
// "X-Unsent: 1" so that the mail client opens it for editing and sending) in a private folder
// of the run, handed to the desktop's mail client through OpenFileOnDesktop.
// Nothing is sent by the program. Throws EFileError when the file cannot be read or the draft
// written, EInfoException when no application takes the draft. GUI thread.
void ShowOutlookMailItem(const QString &attachmentFile, const QString &recipient,
                         const QString &subject);

} // namespace tarn
