/*
 * Lets the mail code ask for a profile through a callback, without knowing the dialog, which opens
 * over the active window.
 */
#include "exchange_widgets.h"

#include "mail/mail_profile_dialog.h"

#include <exchange/mail/mapi_session.h>
#include <foundation/services/message_service.h>

#include <QApplication>

namespace tarn {

void RegisterExchangeWidgets()
{
    SetMailProfilePrompt([](const QList<TMailProfile> &profiles) {
        TfrmMailProfile dialog(profiles, QApplication::activeWindow());
        return dialog.Execute();
    });
}

} // namespace tarn
