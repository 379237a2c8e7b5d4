/*
 * Holds the one set of windows through which the crypto subsystem asks its user. SetCryptoDialogs
 * swaps the object in a function-local slot, and CryptoDialogs looks in that slot on each call,
 * falling back to an object that throws when it is empty. The slot has no lock, so installing must
 * not run while another thread asks.
 */
#include "crypto_dialogs.h"

#include <platform/core/exceptions.h>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

class TRefusingCryptoDialogs final : public ICryptoDialogs
{
public:
    bool SelectCertificates(TVcertWrapper &, const QString &, QString &, bool, bool) override
    {
        refuse();
    }
    bool SelectRecipientCertificates(TVcertWrapper &, QString &) override { refuse(); }
    bool SelectDepositoryCertificates(TVcertWrapper &, QString &) override { refuse(); }
    bool SelectRecipientKeys(QString &) override { refuse(); }
    bool SelectSignatureKeys(const QString &, QString &) override { refuse(); }
    bool SelectDepositorySignatureKeys(QString &) override { refuse(); }
    bool ConfirmLdapUnreachable(const TLDAPDictionary &) override { refuse(); }
    int ChooseOne(const QStringList &, const QString &, const QString &, int,
                  const QStringList &) override
    {
        refuse();
    }
    std::optional<TCryptoFileChoice> AskOpenFile(const TCryptoOpenFileRequest &) override
    {
        refuse();
    }
    std::optional<QString> AskSaveFile(const QString &, const QStringList &,
                                       const QString &) override
    {
        refuse();
    }

private:
    // Being noreturn lets the overrides that promise a value end in this call without a return
    // statement.
    [[noreturn]] static void refuse()
    {
        throw Exception(u"Окна криптографической подсистемы не подключены"_s);
    }
};

} // namespace

static std::unique_ptr<ICryptoDialogs> &installedCryptoDialogs()
{
    static std::unique_ptr<ICryptoDialogs> dialogs;
    return dialogs;
}

// Passing null uninstalls. The caller owns what comes back, and references obtained earlier from
// CryptoDialogs stay valid only while that object lives.
std::unique_ptr<ICryptoDialogs> SetCryptoDialogs(std::unique_ptr<ICryptoDialogs> dialogs)
{
    return std::exchange(installedCryptoDialogs(), std::move(dialogs));
}

ICryptoDialogs &CryptoDialogs()
{
    if (ICryptoDialogs *dialogs = installedCryptoDialogs().get())
        return *dialogs;
    static TRefusingCryptoDialogs refusing;
    return refusing;
}

} // namespace tarn
