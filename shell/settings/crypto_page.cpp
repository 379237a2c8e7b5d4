/*
 * Moves the crypto settings between three places: the database (key lists and two system
 * parameters), the settings store and the page's controls. LoadPage fills the controls, the
 * handlers change them and note in m_cryptoChanged that sessions need reopening, and SavePage
 * writes them back; ApplySaved then hands changed key folders to the crypto manager. The crypto
 * server's switch lives in the settings store, so it is loaded and saved without a connection too.
 * UpdateControlStates decides what is enabled and is called after whatever can alter the answer.
 */
#include "crypto_page.h"

#include "crypto_server_dialog.h"
#include "ui_crypto_page.h"

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <documents/codes/doc_codes.h>
#include <documents/lookups/reference_lookups.h>
#include <documents/lookups/system_params.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QStyle>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char16_t kCrlModeDescription[] = u"Настройка обновления СОС";
constexpr char16_t kUseLdapDescription[] = u"Исп.сетевые справочники при шифровании в закр.конв.";
constexpr int kDefaultCrlMode = 1;
// The highest mode accepted from the database: LoadCrlMode turns 4, -1 or a text that is no number
// into kDefaultCrlMode.
constexpr int kLastCrlMode = 3;
// Without an installed manager the lists are shown as the certificate library, the program's
// one working library, lists them.
constexpr char16_t kLineDelimiter[] = u"\r\n";

QString KeyListDelimiter()
{
    const TCryptoManager *manager = CryptoManager();
    return manager ? manager->GetKeyListDelimiter() : QString::fromUtf16(kLineDelimiter);
}

// The list's rows: one row per piece between ";" (a list with line breaks stays one row, whose
// names the manager finds inside it). Empty pieces make no row.
void WriteKeyList(const QString &personCode, const QString &keys)
{
    // The person's old rows go before the new ones are added, so a failure between the statements
    // would lose the list; SaveKeyLists wraps the calls in a transaction for this. An empty text
    // leaves the person without rows.
    ExecSQLFmt(u"delete from sig_keys where person_code = :code"_s, {{u"code"_s, personCode}});
    for (const QString &key : keys.split(u';', Qt::SkipEmptyParts))
        ExecSQLFmt(u"insert into sig_keys (key_id, person_code) values (:key, :code)"_s,
                   {{u"key"_s, key}, {u"code"_s, personCode}});
}

} // namespace

TCryptoSettingsPage::TCryptoSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Криптозащита"_s, parent), ui(std::make_unique<Ui::TCryptoSettingsPage>())
{
    ui->setupUi(this);
    setObjectName(u"tsCrypto"_s);
    const QIcon clear = style()->standardIcon(QStyle::SP_DialogDiscardButton);
    for (QToolButton *button : {ui->btnClearQVTKeys, ui->btnClearOwnKeys}) {
        button->setIcon(clear);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // activated answers the user's choice and not setCurrentIndex, so loading does not trigger the
    // handler and LoadPage calls it itself.
    connect(ui->cbxCRLUpdateMode, &QComboBox::activated, this,
            &TCryptoSettingsPage::cbxCRLUpdateModeChange);
    connect(ui->cbUseRemoteCerts, &QCheckBox::clicked, this,
            &TCryptoSettingsPage::cbUseRemoteCertsClick);
    connect(ui->btnSelectQVTKeys, &QToolButton::clicked, this,
            &TCryptoSettingsPage::btnSelectQVTKeysClick);
    connect(ui->btnSelectOwnKeys, &QToolButton::clicked, this,
            &TCryptoSettingsPage::btnSelectOwnKeysClick);
    connect(ui->btnClearQVTKeys, &QToolButton::clicked, this,
            [this] { ClearKeys(*ui->ceQVTKeys, u"Очистить перечень ключей ЖВТ?"_s); });
    connect(ui->btnClearOwnKeys, &QToolButton::clicked, this,
            [this] { ClearKeys(*ui->ceOwnKeys, u"Очистить перечень собственных ключей?"_s); });
    // toggled also follows setChecked, so the server button's state is brought up to date when
    // loading changes the box.
    connect(ui->cbUsingCriptoServQVT, &QCheckBox::toggled, this,
            &TCryptoSettingsPage::UpdateControlStates);
    connect(ui->btnCryptoServSettings, &QPushButton::clicked, this,
            &TCryptoSettingsPage::btnCryptoServSettingsClick);
}

TCryptoSettingsPage::~TCryptoSettingsPage() = default;

void TCryptoSettingsPage::LoadPage(bool connected)
{
    m_connected = connected;
    // Comes before the connection check because it reads the settings store alone and must work
    // without a database.
    LoadCryptoServer();
    if (!connected) {
        ShowNeedsConnection();
        UpdateControlStates();
        return;
    }
    LoadCrlMode();
    LoadUseLdap();
    // Runs after both the mode and the box are loaded, since mode 0 has to clear a box that
    // LoadUseLdap has just checked.
    cbxCRLUpdateModeChange();
    LoadKeyLists();
    // Reset last: cbxCRLUpdateModeChange above has set the flag, though the user has changed
    // nothing yet.
    m_cryptoChanged = false;
}

void TCryptoSettingsPage::LoadCrlMode()
{
    bool whole = false;
    int mode = GetControlVar(u"SYS"_s, u"CRL_UPDATE_MODE"_s, QString::fromUtf16(kCrlModeDescription),
                             QString::number(kDefaultCrlMode), true)
                   .toInt(&whole);
    // A value the list has no line for would show no mode and save a wrong one.
    if (!whole || mode < 0 || mode > kLastCrlMode)
        mode = kDefaultCrlMode;
    TTARNParamStore &settings = *SettingsStore();
    // The database keeps the value; the store gets a copy for this run, marked not to go into the
    // ini file.
    settings.SetInt(u"crl_update"_s, mode);
    settings.SetSaveToIni(u"crl_update"_s, false);
    ui->cbxCRLUpdateMode->setCurrentIndex(mode);
}

void TCryptoSettingsPage::LoadUseLdap()
{
    TTARNParamStore &settings = *SettingsStore();
    settings.SetStr(u"use_ldap"_s,
                    GetControlVar(u"SYS"_s, u"USE_LDAP_IN_CE"_s,
                                  QString::fromUtf16(kUseLdapDescription), u"yes"_s, true));
    settings.SetSaveToIni(u"use_ldap"_s, false);
    // The box is set from the store's reading of the text as a boolean, so the page agrees with
    // other code that asks the store for use_ldap.
    ui->cbUseRemoteCerts->setChecked(settings.GetBool(u"use_ldap"_s));
}

void TCryptoSettingsPage::LoadKeyLists()
{
    const QString delimiter = KeyListDelimiter();
    // The list breaks at its delimiter; a list of one line wraps to stay readable.
    const auto wrap = delimiter == QString::fromUtf16(kLineDelimiter)
                          ? QPlainTextEdit::NoWrap
                          : QPlainTextEdit::WidgetWidth;
    ui->ceQVTKeys->setLineWrapMode(wrap);
    ui->ceOwnKeys->setLineWrapMode(wrap);
    ShowKeys(*ui->ceQVTKeys, GetSigKeyList(QString::fromUtf16(kDepositoryParticipantCode), false,
                                           true, delimiter));
    // The page "Общие" loads after this one: the stored code is the one in force.
    const QString ownCode = GetOwnCode();
    // Without a stored own code there is no person whose keys could be read, and the memo is
    // emptied.
    ShowKeys(*ui->ceOwnKeys,
             ownCode.isEmpty() ? QString() : GetSigKeyList(ownCode, false, true, delimiter));
}

void TCryptoSettingsPage::LoadCryptoServer()
{
    TTARNParamStore &settings = *SettingsStore();
    const bool offered = settings.GetBool(u"QVT"_s);
    ui->cbUsingCriptoServQVT->setVisible(offered);
    ui->btnCryptoServSettings->setVisible(offered);
    // When QVT is off the box is hidden, so a switch left on from earlier is turned off in the
    // store as well; otherwise it would stay in force with no control to change it.
    if (!offered && settings.GetBool(u"UseCryptoServQVT"_s))
        settings.SetBool(u"UseCryptoServQVT"_s, false);
    ui->cbUsingCriptoServQVT->setChecked(offered && settings.GetBool(u"UseCryptoServQVT"_s));
    UpdateControlStates();
}

void TCryptoSettingsPage::SavePage(bool connected)
{
    // The key lists and the two parameters are kept in the database and are skipped without a
    // connection; the controls then hold nothing loaded from it.
    if (connected) {
        SaveKeyLists();
        SetControlVar(u"SYS"_s, u"CRL_UPDATE_MODE"_s,
                      QString::number(ui->cbxCRLUpdateMode->currentIndex()),
                      QString::fromUtf16(kCrlModeDescription));
        SetControlVar(u"SYS"_s, u"USE_LDAP_IN_CE"_s,
                      ui->cbUseRemoteCerts->isChecked() ? u"yes"_s : u"no"_s,
                      QString::fromUtf16(kUseLdapDescription));
    }
    SettingsStore()->SetBool(u"UseCryptoServQVT"_s, ui->cbUsingCriptoServQVT->isChecked());
}

void TCryptoSettingsPage::ApplySaved()
{
    ApplyKeyDirs();
}

// Sessions opened over other key folders are closed, so the next one uses the new folders.
void TCryptoSettingsPage::ApplyKeyDirs()
{
    TCryptoManager *manager = CryptoManager();
    if (!manager)
        return;
    const TTARNParamStore &settings = *SettingsStore();
    const QString secretKeyDir = settings.GetStr(u"crypto_secretkeydir"_s);
    const QString openKeyDir = settings.GetStr(u"crypto_openkeydir"_s);
    // Unchanged folders leave an open session alone; a difference in either one is enough to go
    // on.
    if (secretKeyDir == manager->SecretKeyDir() && openKeyDir == manager->OpenKeyDir())
        return;
    manager->SetKeyDirs(secretKeyDir, openKeyDir);
    manager->Uninitialize();
}

// Both lists in one transaction (inside the dialog's): a failure leaves the lists as they
// were, never one emptied.
void TCryptoSettingsPage::SaveKeyLists()
{
    TTransactionScope transaction;
    WriteKeyList(QString::fromUtf16(kDepositoryParticipantCode), KeysText(*ui->ceQVTKeys));
    // Without an own code the participant's keys belong to no one: nothing is written.
    const QString ownCode = Host().OwnCode();
    // Loading takes the stored code from GetOwnCode, while saving asks the host for it, so the
    // keys go to the code the host gives at this moment.
    if (!ownCode.isEmpty())
        WriteKeyList(ownCode, KeysText(*ui->ceOwnKeys));
    transaction.Commit();
}

void TCryptoSettingsPage::SetPageUsable(bool usable)
{
    // The request is kept apart from the connection, because the crypto server's controls depend
    // on m_usable alone while the rest of the page needs both.
    m_usable = usable;
    TPropsPage::SetPageUsable(usable && m_connected);
    // Follows the base call so that the finer rules for single controls are the last ones applied.
    UpdateControlStates();
}

void TCryptoSettingsPage::UpdateControlStates()
{
    const bool keysUsable = m_usable && m_connected;
    const bool pickers = keysUsable && CryptoManager() != nullptr;
    ui->btnSelectQVTKeys->setEnabled(pickers);
    ui->btnSelectOwnKeys->setEnabled(pickers);
    // Index 0, like the empty choice -1, rules out the network directories; from index 1 on the
    // box is open, provided the page is usable and connected.
    const bool networkUsable = keysUsable && ui->cbxCRLUpdateMode->currentIndex() > 0;
    ui->cbUseRemoteCerts->setEnabled(networkUsable);
    ui->cbUsingCriptoServQVT->setEnabled(m_usable);
    ui->btnCryptoServSettings->setEnabled(m_usable && ui->cbUsingCriptoServQVT->isChecked());
}

void TCryptoSettingsPage::cbxCRLUpdateModeChange()
{
    // The box is cleared and not merely disabled, so SavePage stores "no" for it.
    if (ui->cbxCRLUpdateMode->currentIndex() <= 0)
        ui->cbUseRemoteCerts->setChecked(false);
    UpdateControlStates();
    m_cryptoChanged = true;
}

void TCryptoSettingsPage::cbUseRemoteCertsClick()
{
    m_cryptoChanged = true;
}

// Gives both key pickers a manager that is ready to use. The state is asked again after Initialize
// because opening may not succeed; the pickers then return without touching their lists.
TCryptoManager *TCryptoSettingsPage::SessionManager()
{
    TCryptoManager *manager = CryptoManager();
    if (!manager)
        return nullptr;
    if (!manager->IsInitialized())
        manager->Initialize(true, false);
    return manager->IsInitialized() ? manager : nullptr;
}

void TCryptoSettingsPage::btnSelectQVTKeysClick()
{
    TCryptoManager *manager = SessionManager();
    if (!manager)
        return;
    // The picker is given the memo's text and not the stored list, so choices made earlier in this
    // dialog and not yet saved are kept. On false the memo and the change flag stay as they were.
    QString keys = KeysText(*ui->ceQVTKeys);
    if (!manager->SelectDepositoryKeys(keys))
        return;
    ShowKeys(*ui->ceQVTKeys, keys);
    m_cryptoChanged = true;
}

void TCryptoSettingsPage::btnSelectOwnKeysClick()
{
    // Checked before a session is opened: SaveKeyLists writes no own keys without a code, so the
    // user's selection could be lost.
    if (Host().OwnCode().isEmpty()) {
        LogWarningMsg(u"Сначала необходимо указать \"Собственный код\" (страница \"Общие\")!"_s,
                      this);
        return;
    }
    TCryptoManager *manager = SessionManager();
    if (!manager)
        return;
    QString keys = KeysText(*ui->ceOwnKeys);
    if (!manager->SelectOwnKeys(u"Укажите ВСЕ собственные ключи ЭЦП"_s, keys, false, true))
        return;
    ShowKeys(*ui->ceOwnKeys, keys);
    m_cryptoChanged = true;
}

void TCryptoSettingsPage::ClearKeys(QPlainTextEdit &memo, const QString &question)
{
    // The second button is the default, so an accidental Enter keeps the list. The rows in the
    // database stay until SavePage.
    if (!LogYesNoMsg(question, this, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2))
        return;
    memo.clear();
    m_cryptoChanged = true;
}

void TCryptoSettingsPage::btnCryptoServSettingsClick()
{
    // That window writes its fields to the store itself on OK, so SavePage has no part in them.
    ShowCryptoServerSettings(this);
}

void TCryptoSettingsPage::ShowKeys(QPlainTextEdit &memo, const QString &keys)
{
    // The edit breaks lines at "\n" alone; a "\r" left in would show as a character.
    memo.setPlainText(QString(keys).replace(QString::fromUtf16(kLineDelimiter), u"\n"_s));
}

QString TCryptoSettingsPage::KeysText(const QPlainTextEdit &memo)
{
    // Undoes the change made by ShowKeys: "A\r\nB" is shown as "A\nB" and comes back as "A\r\nB".
    // A list joined with ";" passes through both unchanged.
    return memo.toPlainText().replace(u'\n', QString::fromUtf16(kLineDelimiter));
}

} // namespace tarn
