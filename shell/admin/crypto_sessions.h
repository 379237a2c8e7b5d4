#pragma once

#include <QList>
#include <QString>

namespace tarn {

// One open session of the certificate library as the crypto sessions window lists it: the
// owner identifier of the session's own certificate, its key identifier and algorithm.
struct TCryptoSessionLine
{
    QString Owner;
    QString KeyId;
    QString Algorithm;
};

// What the crypto sessions window needs of the crypto manager. GUI thread.
class ICryptoSessions
{
public:
    virtual ~ICryptoSessions() = default;
    // The open sessions in the library's order; empty when none is open.
    virtual QList<TCryptoSessionLine> Sessions() = 0;
    // Opens sessions again, asking the user, even when one is open. A cancel raises the silent
    // abort; failures their own exceptions.
    virtual void Initialize() = 0;
    // Closes the session at index of Sessions(), or every session with -1.
    virtual void Close(int index) = 0;
};

class TCryptoManager;

// The sessions of the crypto manager's certificate library: one line per open context, its own
// certificate's owner, key identifier and algorithm. Holds the manager's lock while it reads or
// closes them. manager is not owned and outlives this object.
class TCryptoManagerSessions final : public ICryptoSessions
{
public:
    explicit TCryptoManagerSessions(TCryptoManager &manager);

    QList<TCryptoSessionLine> Sessions() override;
    void Initialize() override;
    void Close(int index) override;

private:
    TCryptoManager &m_manager;
};

} // namespace tarn
