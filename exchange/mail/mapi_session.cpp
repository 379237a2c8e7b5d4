/*
 * Opens a mail session for a profile and builds its message store with the folders. MAPILogon
 * settles the profile, by name or through the prompt, and creates the session, whose constructor
 * opens the store through Refresh. The session owns the store and the store its folders, each
 * referring back to its owner. Having no profile gives a null pointer, while a missing inbox or
 * outbox throws.
 */
#include "mapi_session.h"

#include "mapi_errors.h"
#include "mapi_folder.h"
#include "mapi_log.h"

#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/mail/maildir.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &mapiOutboxName()
{
    static const QString name = u"Outbox"_s;
    return name;
}

TMAPIMsgStore::TMAPIMsgStore(TMAPISession &session, const QString &root)
    : m_session(session)
    , m_maildir(std::make_unique<TMaildir>(root))
{
    if (!m_maildir->FolderExists(QString()))
        RaiseMapiFixedError(kMapiNotFound, u"InBox folder not found."_s);
    if (!m_maildir->FolderExists(mapiOutboxName()))
        RaiseMapiFixedError(kMapiNotFound, u"OuBox folder not found."_s);
    // The folders receive the store while it is still being built, which works because their
    // constructor only keeps the reference.
    m_inbox = std::make_unique<TMapiFolder>(*this, QString());
    m_outbox = std::make_unique<TMapiFolder>(*this, mapiOutboxName());
    // Sent and Trash are optional: their pointers stay null when the folder is missing, and Submit
    // tests for that.
    if (m_maildir->FolderExists(u"Sent"_s))
        m_sent = std::make_unique<TMapiFolder>(*this, u"Sent"_s);
    if (m_maildir->FolderExists(u"Trash"_s))
        m_deleted = std::make_unique<TMapiFolder>(*this, u"Trash"_s);
}

TMAPIMsgStore::~TMAPIMsgStore() = default;

TMAPISession::TMAPISession(TMailProfile profile)
    : m_profile(std::move(profile))
{
    Refresh();
}

TMAPISession::~TMAPISession() = default;

void TMAPISession::Refresh()
{
    // The old store goes first, and with it its folders, so messages obtained from them must not
    // be used after this. If opening the new one throws, the session has no store.
    m_store.reset();
    m_store = std::make_unique<TMAPIMsgStore>(*this, m_profile.Root);
}

static TMailProfilePrompt &mapiProfilePrompt()
{
    // A local static is built on first use, so a prompt can be set even during static
    // initialisation.
    static TMailProfilePrompt prompt;
    return prompt;
}

TMailProfilePrompt SetMailProfilePrompt(TMailProfilePrompt prompt)
{
    // The previous prompt is returned so that the caller can put it back.
    return std::exchange(mapiProfilePrompt(), std::move(prompt));
}

std::unique_ptr<TMAPISession> MAPILogon(const QString &profileName)
{
    const TTARNParamStore *settings = SettingsStore();
    const QList<TMailProfile> profiles =
        settings ? ReadMailProfiles(*settings) : QList<TMailProfile>();
    // Without a settings store the list is empty, and a logon by name ends in the "not found"
    // branch below.
    QString name = profileName;
    if (name.isEmpty()) {
        // The prompt is used on the GUI thread only; any other thread that gives no name gets a
        // null pointer and a log line.
        const std::optional<QString> chosen =
            IsGuiThread() && mapiProfilePrompt() ? mapiProfilePrompt()(profiles) : std::nullopt;
        if (!chosen) {
            WriteMAPILog(u"MAPILogonEx: профиль не выбран"_s);
            return nullptr;
        }
        name = *chosen;
    }
    // A name from the prompt takes the same lookup as one passed in, so "@" works for both.
    const std::optional<TMailProfile> profile = FindMailProfile(profiles, name);
    if (!profile) {
        WriteMAPILog(MapiErrorCodeText(kMapiNotFound, u"MAPILogonEx(%1)"_s.arg(name)));
        return nullptr;
    }
    return std::make_unique<TMAPISession>(*profile);
}

QList<TMAPIProfileItem> GetMAPIProfileList()
{
    QList<TMAPIProfileItem> items;
    if (const TTARNParamStore *settings = SettingsStore()) {
        for (const TMailProfile &profile : ReadMailProfiles(*settings))
            items << TMAPIProfileItem{profile.Name, profile.Default};
    }
    return items;
}

} // namespace tarn
