/*
 * Connects the crypto code to its windows. RegisterCryptoWidgets hands over a password prompt and
 * an object that implements ICryptoDialogs; calls through that interface then open the matching
 * dialog, wait for it and turn its result into a plain value, with false or nullopt for a
 * cancelled one.
 */
#include "crypto_widgets.h"

#include "certlist/ldap_ping_status_form.h"
#include "certlist/validata_cert_list.h"
#include "pse_password_dialog.h"
#include "verbakeys/open_key_list.h"

#include <crypto/crypto_dialogs.h>
#include <crypto/pse_password_prompt.h>
#include <ui/dialogs/choice_form.h>
#include <ui/dialogs/file_dialogs.h>

#include <QApplication>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds no state: each call builds its own window, so nothing carries over from one question to
// the next except what the dialogs store themselves.
class TCryptoWidgetDialogs final : public ICryptoDialogs
{
public:
    bool SelectCertificates(TVcertWrapper &wrapper, const QString &caption, QString &owners,
                            bool showLdap, bool multiSelect) override
    {
        // The tarn qualifier is needed: inside the class the bare name finds this member first,
        // and the call would repeat itself without end. The same goes for the other forwarding
        // methods.
        return tarn::SelectCertificates(wrapper, caption, owners, showLdap, multiSelect);
    }
    bool SelectRecipientCertificates(TVcertWrapper &wrapper, QString &owners) override
    {
        return tarn::SelectRecipientCertificates(wrapper, owners);
    }
    bool SelectDepositoryCertificates(TVcertWrapper &wrapper, QString &owners) override
    {
        return tarn::SelectDepositoryCertificates(wrapper, owners);
    }
    bool SelectRecipientKeys(QString &keys) override { return tarn::SelectRecipientKeys(keys); }
    bool SelectSignatureKeys(const QString &caption, QString &keys) override
    {
        return tarn::SelectSignatureKeys(caption, keys);
    }
    bool SelectDepositorySignatureKeys(QString &keys) override
    {
        return tarn::SelectDepositorySignatureKeys(keys);
    }
    bool ConfirmLdapUnreachable(const TLDAPDictionary &directory) override
    {
        // Anything but Accepted, closing the window included, counts as a refusal to go on.
        return ShowLdapPingStatus(directory) == QDialog::Accepted;
    }
    int ChooseOne(const QStringList &variants, const QString &caption, const QString &prompt,
                  int defaultIndex, const QStringList &hints) override
    {
        return ChooseOneOfCombo(variants, caption, prompt, defaultIndex, hints);
    }

    std::optional<TCryptoFileChoice> AskOpenFile(const TCryptoOpenFileRequest &request) override
    {
        TabOpenDialog dialog(QApplication::activeWindow());
        dialog.setDirectory(request.Folder);
        dialog.SetShowAdditionalCheck(false);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(request.Filters);
        if (!request.Preset.isEmpty()) {
            // An absolute preset replaces the requested folder with its own, while a relative one
            // gives only a file name: C:/out/a.txt opens C:/out, but a.txt stays in Folder.
            if (QFileInfo(request.Preset).isAbsolute())
                dialog.setDirectory(QFileInfo(request.Preset).absolutePath());
            dialog.selectFile(QFileInfo(request.Preset).fileName());
        }
        dialog.SetAdditionalCheckCaption(u"Подпись в отдельном файле"_s);
        dialog.SetShowAdditionalCheck(request.ShowSignCheck);
        // The box starts cleared each time, so the choice does not depend on an earlier answer.
        dialog.SetAdditionalCheckValue(false);
        if (!dialog.Execute())
            return std::nullopt;
        return TCryptoFileChoice{dialog.FileName(), dialog.AdditionalCheckValue()};
    }

    std::optional<QString> AskSaveFile(const QString &folder, const QStringList &filters,
                                       const QString &fileName) override
    {
        TabSaveDialog dialog(QApplication::activeWindow());
        dialog.setDirectory(folder);
        dialog.setNameFilters(filters);
        dialog.selectFile(fileName);
        // Cancel gives nullopt, which a caller can tell apart from any returned name.
        if (!dialog.Execute())
            return std::nullopt;
        return dialog.FileName();
    }
};

} // namespace

void RegisterCryptoWidgets()
{
    SetPsePasswordPrompt(&AskPsePasswordInDialog);
    // Ownership of the dialogs object passes to the receiver.
    SetCryptoDialogs(std::make_unique<TCryptoWidgetDialogs>());
}

} // namespace tarn
