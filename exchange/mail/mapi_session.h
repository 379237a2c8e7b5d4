#pragma once

#include "mail_profiles.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn {

class TMAPISession;
class TMapiFolder;
class TMaildir;

// The message store of a session: the profile's Maildir with its standard folders: the inbox
// is the root, "Outbox", "Sent" and "Trash" are Maildir++ folders. Inbox and outbox must
// exist; sent and deleted items may be absent (null). Owned by its session.
class TMAPIMsgStore final
{
public:
    // Throws Exception "Error code: $8004010F - InBox folder not found." or "... OuBox folder
    // not found." (written to the mail log too).
    TMAPIMsgStore(TMAPISession &session, const QString &root);
    ~TMAPIMsgStore();
    Q_DISABLE_COPY_MOVE(TMAPIMsgStore)

    TMapiFolder &Inbox() const { return *m_inbox; }
    TMapiFolder &Outbox() const { return *m_outbox; }
    TMapiFolder *SentItems() const { return m_sent.get(); }
    TMapiFolder *DeletedItems() const { return m_deleted.get(); }
    TMAPISession &Session() const { return m_session; }
    const TMaildir &Maildir() const { return *m_maildir; }

private:
    TMAPISession &m_session; // not owned: the session owns the store
    std::unique_ptr<TMaildir> m_maildir;
    std::unique_ptr<TMapiFolder> m_inbox;
    std::unique_ptr<TMapiFolder> m_outbox;
    std::unique_ptr<TMapiFolder> m_sent;
    std::unique_ptr<TMapiFolder> m_deleted;
};

// A logon to one mail profile with its default message store. Owner: whoever logged on (the
// MAPI sender keeps its session for the life of the program). One thread at a time.
class TMAPISession final
{
public:
    // Opens the profile's store; throws as TMAPIMsgStore.
    explicit TMAPISession(TMailProfile profile);
    ~TMAPISession();
    Q_DISABLE_COPY_MOVE(TMAPISession)

    const TMailProfile &Profile() const { return m_profile; }
    TMAPIMsgStore &DefaultStore() const { return *m_store; }
    // Frees the store and opens it again.
    void Refresh();

private:
    TMailProfile m_profile;
    std::unique_ptr<TMAPIMsgStore> m_store;
};

// Logs on to a profile of the settings store: "@" the default one without asking; an empty
// name asks which (the profile prompt, on the GUI thread only; elsewhere nobody is asked);
// any other name that profile. None when there is no such profile or nobody chose one (the
// mail log says why). The store's failures throw (TMAPIMsgStore).
std::unique_ptr<TMAPISession> MAPILogon(const QString &profileName);

// Asks the user for a profile among profiles; none when cancelled.
using TMailProfilePrompt =
    std::function<std::optional<QString>(const QList<TMailProfile> &profiles)>;
// Replaces the prompt and answers the one before: the exchange widgets install TfrmMailProfile
// (RegisterExchangeWidgets), tests a scripted one. Without one nobody is asked: the mail log
// tells that no profile was chosen.
TMailProfilePrompt SetMailProfilePrompt(TMailProfilePrompt prompt);

// One profile as the mail settings dialog lists it.
struct TMAPIProfileItem
{
    QString DisplayName;
    bool DefaultProfile = false;
};
// The profiles of the settings store, in their order.
QList<TMAPIProfileItem> GetMAPIProfileList();

} // namespace tarn
