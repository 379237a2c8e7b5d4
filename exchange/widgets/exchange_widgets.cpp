#include "exchange_widgets.h"

#include "mail/mail_profile_dialog.h"
#include "outgoing/send_docs_dialog.h"

#include <documents/store/document_collection.h>
#include <exchange/mail/mapi_session.h>
#include <exchange/outgoing/order_sender.h>
#include <foundation/services/exchange_services.h>
#include <foundation/services/message_service.h>

#include <QApplication>

namespace tarn {

void RegisterExchangeWidgets()
{
    ExchangeServices().ShowSendDocsForm = [] { ShowSendDocsForm(); };
    // The user's send works behind the progress window; a send off the GUI thread (the
    // automation's) stays on its thread.
    ExchangeServices().SendDocuments = [](IOrderSender *sender, const QList<int> &docIds,
                                          const QStringList &files, bool filesOnly) {
        TDocumentCollection docs;
        for (int docId : docIds)
            docs.Add(docId);
        auto *orderSender = dynamic_cast<TOrderSender *>(sender);
        if (IsGuiThread())
            SendDocumentsWithProgress(orderSender, docs, files, filesOnly);
        else
            SendDocuments(orderSender, docs, files, filesOnly);
    };
    SetMailProfilePrompt([](const QList<TMailProfile> &profiles) {
        TfrmMailProfile dialog(profiles, QApplication::activeWindow());
        return dialog.Execute();
    });
}

} // namespace tarn
