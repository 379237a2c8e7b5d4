#include "exchange_widgets.h"

#include "mail/mail_profile_dialog.h"
#include "outgoing/send_docs_dialog.h"

#include <exchange/mail/mapi_session.h>
#include <foundation/services/exchange_services.h>

#include <QApplication>

namespace tarn {

void RegisterExchangeWidgets()
{
    ExchangeServices().ShowSendDocsForm = [] { ShowSendDocsForm(); };
    SetMailProfilePrompt([](const QList<TMailProfile> &profiles) {
        TfrmMailProfile dialog(profiles, QApplication::activeWindow());
        return dialog.Execute();
    });
}

} // namespace tarn
