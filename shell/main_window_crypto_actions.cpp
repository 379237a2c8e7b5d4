// The main window's crypto actions: sessions, file signatures and encryption, key directories
// and the crypto parameters. They stand disabled without the crypto manager.

#include "main_window.h"

#include "ui_main_window.h"

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <crypto/widgets/verbakeys/open_key_list.h>
#include <foundation/services/message_service.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Passed as the availability condition of each action connected below. Their handlers dereference
// CryptoManager() with no null test of their own, so a new crypto action needs this condition too.
static bool cryptoAvailable()
{
    return CryptoManager() != nullptr;
}

void TfrmMain::connectCryptoActions()
{
    connectAction(
        ui->acCryptoInit,
        [this] {
            // The guard refreshes the list on leaving the handler, also when Initialize throws.
            const auto refresh = qScopeGuard([this] { Refresh(); });
            CryptoManager()->Initialize(true, true);
        },
        TActionCursor::Arrow, cryptoAvailable);
    // The file actions ask for their file themselves.
    const std::pair<QAction *, void (*)(TCryptoManager &)> fileActions[] = {
        {ui->acSignFile, [](TCryptoManager &crypto) { crypto.SignFile({}, true); }},
        {ui->acCheckFileSign, [](TCryptoManager &crypto) { crypto.CheckFileSign({}, true); }},
        {ui->acAttachSign, [](TCryptoManager &crypto) { crypto.AttachSign({}); }},
        {ui->acDetachSign, [](TCryptoManager &crypto) { crypto.DetachSign({}); }},
        {ui->acEncryptFile, [](TCryptoManager &crypto) { crypto.EncryptFile({}, true); }},
        {ui->acDecryptFile, [](TCryptoManager &crypto) { crypto.DecryptFile({}, true); }},
    };
    // The table is local and gone once this method returns, so each handler must hold its own copy
    // of the function pointer, not a reference to the entry.
    for (const auto &entry : fileActions) {
        // A copy: clang 14 cannot capture a structured binding.
        const auto operation = entry.second;
        QAction *action = entry.first;
        connectAction(
            action,
            [this, operation] {
                // The manager is looked up when the action runs, not when it is connected. If the
                // operation throws, the refresh below is skipped, unlike in acCryptoInit.
                operation(*CryptoManager());
                Refresh();
            },
            TActionCursor::Arrow, cryptoAvailable);
    }
    connectAction(
        ui->acCryptoKeyDict, [this] { acCryptoKeyDictExecute(); }, TActionCursor::Arrow,
        cryptoAvailable);
    // Through the settings gate, as every way into the settings dialog.
    connectAction(
        ui->acCryptoParams, [this] { Refresh(CryptoManager()->EditCryptoParams()); },
        TActionCursor::Arrow, cryptoAvailable);
}

// Outside Validata mode the program shows its own key list; in that mode the separate certificate
// program is used, started only if installed and the user agrees.
void TfrmMain::acCryptoKeyDictExecute()
{
    TCryptoManager &crypto = *CryptoManager();
    if (!crypto.ValidataMode()) {
        // Comes before the list opens; an exception here leaves the list closed and skips the
        // final refresh.
        crypto.Initialize(true, false);
        ShowOpenKeyList();
    } else if (!crypto.CertificateManagerInstalled()) {
        ShowInfo(u"Для просмотра справочника сертификатов воспользуйтесь\rПО «Справочник "
                 u"Сертификатов»"_s);
    } else if (AskYes(u"Для просмотра справочника сертификатов используйте\rПО "
                      u"«Справочник Сертификатов»\rЗапустить «Справочник Сертификатов» "
                      u"сейчас?"_s)) {
        crypto.RunCertificateManager();
    }
    // Reached from every branch, also when the user answers no.
    Refresh();
}

} // namespace tarn
