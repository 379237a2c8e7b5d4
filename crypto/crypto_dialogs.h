#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarn {

class TLDAPDictionary;
class TVcertWrapper;

// A file the crypto manager asks the user to pick.
struct TCryptoOpenFileRequest
{
    QString Folder;      // where the dialog starts
    QString Preset;      // the file offered; an absolute name names the folder too
    QStringList Filters; // "Описание (*.a *.b)"
    bool ShowSignCheck = false; // the check box "Подпись в отдельном файле"
};

struct TCryptoFileChoice
{
    QString FileName;
    bool SignCheck = false; // the check box's state (false when it was not shown)
};

// The windows the crypto subsystem opens for a user: the certificate and key pickers, the
// network directory's refusal, the profile choice and the file questions. The crypto manager
// and the certificate library's wrapper link no widgets (they run on workers too); the crypto
// widgets (crypto/widgets) implement this and RegisterCryptoWidgets installs it. Callers ask
// on the GUI thread only. The pickers answer false on Cancel, the questions nothing.
class ICryptoDialogs
{
public:
    virtual ~ICryptoDialogs() = default;

    // The certificate picker; owners: the chosen owner identifiers joined by CR LF.
    virtual bool SelectCertificates(TVcertWrapper &wrapper, const QString &caption,
                                    QString &owners, bool showLdap, bool multiSelect) = 0;
    // Recipients among certificates with the recipient flag, several, no network pages.
    virtual bool SelectRecipientCertificates(TVcertWrapper &wrapper, QString &owners) = 0;
    // The depository's certificates, several, no network pages.
    virtual bool SelectDepositoryCertificates(TVcertWrapper &wrapper, QString &owners) = 0;
    // The second library's key lists: keys are the chosen identifiers joined by ";".
    virtual bool SelectRecipientKeys(QString &keys) = 0;
    virtual bool SelectSignatureKeys(const QString &caption, QString &keys) = 0;
    virtual bool SelectDepositorySignatureKeys(QString &keys) = 0;
    // Tells that the network directory did not answer; true when the user goes on.
    virtual bool ConfirmLdapUnreachable(const TLDAPDictionary &directory) = 0;
    // One of variants in a combo box with a hint per entry; -1 when cancelled.
    virtual int ChooseOne(const QStringList &variants, const QString &caption,
                          const QString &prompt, int defaultIndex, const QStringList &hints) = 0;
    virtual std::optional<TCryptoFileChoice> AskOpenFile(const TCryptoOpenFileRequest &request) = 0;
    // Where to write a file: starting in folder with fileName offered.
    virtual std::optional<QString> AskSaveFile(const QString &folder, const QStringList &filters,
                                               const QString &fileName) = 0;
};

// Installs dialogs and hands back the previous ones (null for the refusing ones).
std::unique_ptr<ICryptoDialogs> SetCryptoDialogs(std::unique_ptr<ICryptoDialogs> dialogs);
// The installed dialogs; without them, ones whose every call throws Exception
// "Окна криптографической подсистемы не подключены" and shows nothing.
ICryptoDialogs &CryptoDialogs();

} // namespace tarn
