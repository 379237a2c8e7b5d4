#pragma once

#include <foundation/services/hook_table.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace tarn {

// The crypto subsystem's session and signer as the exchange, the workflow and the shell reach
// them; installed at start-up.

// Signs, verifies and initialises crypto sessions for the rest of the program.
class ICryptoManager
{
public:
    virtual ~ICryptoManager() = default;
    // True when files are signed through the certificate library (orders are then signed as
    // XML files with detached signatures); false for the other provider.
    virtual bool ValidataMode() const = 0;
    // Whether the provider can put a detached signature into a file and take it out again.
    virtual bool CanAttachSigns() const = 0;
    // Initialises the crypto sessions unless done; a user's cancel raises the silent abort,
    // other failures their own exceptions.
    virtual void Initialize(bool interactive, bool force) = 0;
    // Verifies a signature over text; with show, lists the verdict of each signature.
    virtual bool CheckStringSign(const QByteArray &text, const QByteArray &signature,
                                 bool show) = 0;
    // Name of the key or certificate of the current crypto session.
    virtual QString GetCurrentKeyName() = 0;
    // Signs fileName into a detached signature: fileName with its extension replaced by ".SGN"
    // (an existing one, found whatever its case, gains this signature); non-interactive errors
    // throw.
    virtual void SignFile(const QString &fileName, bool interactive) = 0;
};

// Builds and signs the text of an order.
class IOrderSigner
{
public:
    virtual ~IOrderSigner() = default;
    // The rows of the order's signed statements, fields separated by TAB, rows ended by LF.
    virtual QByteArray GetSignText(int docId) = 0;
    // Signs that text, appends text and signature to the signing log; returns the signature.
    virtual QByteArray SignOrder(int docId) = 0;
};

// The one installed crypto session, made by the composition root and freed at the run's end,
// shared by the exchange's runs, the shell and the workflow's crypto part (read at each call, so
// tests put theirs in).
struct TCryptoServices
{
    std::unique_ptr<ICryptoManager> CryptoManager;
    std::unique_ptr<IOrderSigner> OrderSigner;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"CryptoManager", &TCryptoServices::CryptoManager},
                          THookMember{"OrderSigner", &TCryptoServices::OrderSigner}};
    }
};
static_assert(ListsEveryHook<TCryptoServices>());

// The process's crypto services; empty until the crypto subsystem installs them.
TCryptoServices &CryptoServices();

} // namespace tarn
