/*
 * Serves one folder of a message store: makes new messages, lists the unread ones and deletes. The
 * folder holds just its name and a reference to the store, and works on the store's Maildir.
 * Messages keep a pointer to their folder, so they must not be used after the folder is gone.
 * Maildir failures leave as EMAPIError.
 */
#include "mapi_folder.h"

#include "mapi_errors.h"
#include "mapi_message.h"
#include "mapi_session.h"

#include <platform/mail/maildir.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TMapiFolder::TMapiFolder(TMAPIMsgStore &store, QString name)
    : m_store(store)
    , m_name(std::move(name))
{}

TMapiFolder::~TMapiFolder() = default;

std::unique_ptr<TMAPIMessage>
TMapiFolder::CreateMessage(const QString &recipients, const QString &body, const QString &subject)
{
    auto message = std::make_unique<TMAPIMessage>(*this);
    message->SetSubject(subject);
    message->SetBody(body);
    message->SetReciver(recipients);
    return message;
}

std::unique_ptr<TMAPIMessage> TMapiFolder::CreateMessage(const QString &addressType,
                                                         const QString &recipients,
                                                         const QString &body,
                                                         const QString &subject)
{
    auto message = std::make_unique<TMAPIMessage>(*this);
    message->SetSubject(subject);
    message->SetBody(body);
    // Appends where SetReciver would replace; on a new message the list is empty, so both give the
    // same result.
    message->SetReciverProtocol(addressType, recipients);
    return message;
}

void TMapiFolder::DeleteMessage(const TMAPIMessage &message)
{
    // A message that was never saved has no file to remove.
    if (!message.Entry())
        return;
    try {
        m_store.Maildir().Remove(*message.Entry());
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"DeleteMessage"_s, e.Message());
    }
}

std::vector<std::unique_ptr<TMAPIMessage>> TMapiFolder::GetUnreadMessages()
{
    std::vector<std::unique_ptr<TMAPIMessage>> messages;
    try {
        for (const TMaildirEntry &entry : m_store.Maildir().List(m_name)) {
            if (entry.Unread())
                messages.push_back(std::make_unique<TMAPIMessage>(*this, entry));
        }
    } catch (const EMAPIError &) {
        // An unreadable message has already been logged by its constructor; passing the error on
        // avoids a second log line. This handler must stand before the one for Exception, the base
        // class. One such message ends the whole listing.
        throw;
    } catch (const Exception &e) {
        RaiseMapiError(kMapiCallFailed, u"GetUnreadMessages"_s, e.Message());
    }
    return messages;
}

} // namespace tarn
