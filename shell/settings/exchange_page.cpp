/*
 * Lets the user choose the one transport that carries documents and edit the options around it.
 * LoadPage finds the registered transports, has them read their own settings, fills the controls
 * and sets m_loaded last; CheckSave, SavePage and SetPageUsable all depend on that flag. The
 * folder paths travel through the transport objects, while the page's own keys go straight to the
 * settings store. CheckSave has to run before SavePage, so that a missing choice is refused before
 * anything is written. TransportClick keeps the enabled groups in step with the chosen transport.
 */
#include "exchange_page.h"

#include "depository_addresses.h"
#include "mail_props_form.h"

#include "ui_exchange_page.h"

#include <exchange/incoming/dir_order_receiver.h>
#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/mail/transport_type.h>
#include <exchange/outgoing/dir_order_sender.h>
#include <exchange/outgoing/mapi_order_sender.h>
#include <exchange/outgoing/order_sender.h>
#include <exchange/outgoing/smtp_order_sender.h>
#include <exchange/outgoing/ws_order_sender.h>

#include <ui/dialogs/file_dialogs.h>

#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <QButtonGroup>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A transport that stops its loading (EAbort) keeps what it had; the others still load.
template <class T> static void exchangePageLoad(T *transport, void (T::*load)())
{
    if (!transport)
        return;
    // Only EAbort ends here. Another exception leaves LoadPage with m_loaded still false, so a
    // later save writes nothing from this page. Callers name T themselves: the object is of a
    // derived class and the method belongs to the base, so deduction would find two different
    // types.
    try {
        (transport->*load)();
    } catch (const EAbort &) {
    }
}

TExchangeSettingsPage::TExchangeSettingsPage(ISettingsHost &host, QWidget *parent)
    : TPropsPage(host, u"Ввод - вывод"_s, parent)
    , ui(std::make_unique<Ui::TExchangeSettingsPage>())
{
    // Set before setupUi, which names the page only if it has no name yet.
    setObjectName(u"tsIO"_s);
    ui->setupUi(this);

    // The three transports exclude each other across their groups, as do the two mail kinds.
    auto *transports = new QButtonGroup(this);
    transports->setObjectName(u"bgTransport"_s);
    transports->addButton(ui->cbxUseMail);
    transports->addButton(ui->cbxUseFolders);
    transports->addButton(ui->cbWebChannel);
    auto *mailKinds = new QButtonGroup(this);
    mailKinds->setObjectName(u"bgMailKind"_s);
    mailKinds->addButton(ui->rbOutlook);
    mailKinds->addButton(ui->rbPOP3SMTP);

    // The signal also comes from setChecked in code, and for the button going off as well as the
    // one going on. TransportClick therefore reads the buttons' state and may run several times
    // for one change.
    connect(transports, &QButtonGroup::buttonToggled, this, &TExchangeSettingsPage::TransportClick);
    connect(ui->btnOutlookParams, &QPushButton::clicked, this,
            &TExchangeSettingsPage::btnOutlookParamsClick);
    connect(ui->btnPop3SmtpParams, &QPushButton::clicked, this,
            &TExchangeSettingsPage::btnPop3SmtpParamsClick);
    connect(ui->btnExportDir, &QToolButton::clicked, this,
            [this] { SelectFolder(ui->deExportDir, ui->lblExportDir->text()); });
    connect(ui->btnImportDir, &QToolButton::clicked, this,
            [this] { SelectFolder(ui->deImportDir, ui->lblImportDir->text()); });
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
TExchangeSettingsPage::~TExchangeSettingsPage() = default;

void TExchangeSettingsPage::LoadPage(bool connected)
{
    if (!connected) {
        ShowNeedsConnection();
        return;
    }
    m_transports = FindExchangeTransports();
    const TParamStore &settings = *SettingsStore();
    ui->cbShowLog->setChecked(settings.GetBool(u"ShowLogWindow"_s));
    ui->cbTempFiles->setChecked(settings.GetBool(u"StoreTempFiles"_s));
    // Has to come before the folder fields below, which are filled from the Folder each transport
    // has just loaded.
    LoadTransports();

    // An empty setting shows the built-in address. SavePage stores whatever the field holds, so
    // after OK the default becomes the stored value; a field saved empty shows the default again
    // on the next load.
    const QString address = settings.GetStr(u"MAILER_QVTADDRESS"_s);
    ui->edQVTAddress->setText(address.isEmpty() ? QString::fromUtf16(kDepositoryMailAddress)
                                                : address);
    ui->cbUseAddAddress->setChecked(settings.GetBool(u"MAILER_USEADDITIONALADDRESS"_s));
    ui->edAddQVTAddr->setText(settings.GetStr(u"MAILER_ADDQVTADDR"_s));
    ui->cbImportBothViaMailAndFolders->setChecked(settings.GetBool(u"ImportViaMailAndFolders"_s));
    ui->cbProccesFilesOnlyOnce->setChecked(settings.GetBool(u"PROCCES_FILES_ONLY_ONCE"_s));
    if (m_transports.FolderSender)
        ui->deExportDir->setText(m_transports.FolderSender->Folder);
    if (m_transports.FolderReceiver)
        ui->deImportDir->setText(m_transports.FolderReceiver->Folder);
    const QString url = settings.GetStr(u"WS_URL"_s);
    ui->edWSUrl->setText(url.isEmpty() ? DepositoryWebServiceUrl() : url);

    // Called directly as well, because setChecked on a button that is already on sends no signal
    // and the groups could keep their initial state.
    TransportClick();
    m_loaded = true;
}

// The senders read only their own settings here: the send run's check of the depository's
// keys would warn on every opening of the dialog and stop the loading, and the page would then
// save blank transport settings over the stored ones.
void TExchangeSettingsPage::LoadTransports()
{
    const TOrderSender *active = GetActiveSender();
    const TExchangeTransports &t = m_transports;
    // The test for null matters in each of these comparisons: with no active sender, null would
    // equal the pointer of a transport that is not registered.
    if (active && active == t.ProfileSender)
        ui->cbxUseMail->setChecked(true);
    exchangePageLoad<TOrderSender>(t.ProfileSender, &TOrderSender::LoadTransportParams);
    exchangePageLoad<TOrderSender>(t.FolderSender, &TOrderSender::LoadTransportParams);
    exchangePageLoad<TOrderReceiver>(t.FolderReceiver, &TOrderReceiver::LoadParams);
    exchangePageLoad<TOrderSender>(t.SmtpSender, &TOrderSender::LoadTransportParams);
    exchangePageLoad<TOrderReceiver>(t.Pop3Receiver, &TOrderReceiver::LoadParams);
    if (active && active == t.FolderSender) {
        ui->cbxUseFolders->setChecked(true);
    } else {
        // Mail is also the starting choice for the web sender and for no active sender. With SMTP
        // active, this line makes TransportClick pick Outlook, and checking rbPOP3SMTP below then
        // switches Outlook off. With no active sender, mail with Outlook stays chosen.
        ui->cbxUseMail->setChecked(true);
        if (active && active == t.ProfileSender)
            ui->rbOutlook->setChecked(true);
        else if (active && active == t.SmtpSender)
            ui->rbPOP3SMTP->setChecked(true);
    }
    // Comes last so that it takes the choice back from mail, which was checked above for the web
    // sender too.
    if (active && active == t.WebSender)
        ui->cbWebChannel->setChecked(true);
}

void TExchangeSettingsPage::TransportClick()
{
    const bool mail = ui->cbxUseMail->isChecked();
    ui->pnlMail->setEnabled(mail);
    ui->pnlFolders->setEnabled(ui->cbxUseFolders->isChecked());
    ui->pnlWeb->setEnabled(ui->cbWebChannel->isChecked());
    // Mail without a kind has no transport name. The default applies only when neither kind is
    // picked, so a choice of POP3/SMTP survives a switch to folders and back.
    if (mail && !ui->rbOutlook->isChecked() && !ui->rbPOP3SMTP->isChecked())
        ui->rbOutlook->setChecked(true);
}

void TExchangeSettingsPage::SetPageUsable(bool usable)
{
    // Without a connection the page stays as ShowNeedsConnection left it.
    TPropsPage::SetPageUsable(usable && m_loaded);
    // Run after the base call, so that the groups of the transports not chosen end up disabled on
    // a usable page.
    if (usable && m_loaded)
        TransportClick();
}

QString TExchangeSettingsPage::ChosenTransportName() const
{
    // The button group lets at most one of the three be on, so the order of these tests does not
    // affect the result.
    if (ui->cbxUseFolders->isChecked())
        return TransportName(TTransportType::CommFolders);
    if (ui->cbWebChannel->isChecked())
        return TransportName(TTransportType::Web);
    if (ui->cbxUseMail->isChecked() && ui->rbOutlook->isChecked())
        return TransportName(TTransportType::MAPI);
    if (ui->cbxUseMail->isChecked() && ui->rbPOP3SMTP->isChecked())
        return TransportName(TTransportType::Pop3Smtp);
    throw Exception(u"Не определен тип транспорта"_s);
}

void TExchangeSettingsPage::CheckSave(bool)
{
    // The name is dropped; the call is made for its exception. A page that was not loaded has no
    // choice to check and does not hold up the save of the others.
    if (m_loaded)
        ChosenTransportName();
}

void TExchangeSettingsPage::SavePage(bool)
{
    // Controls never loaded hold nothing of the stored settings: saving them would wipe them.
    if (!m_loaded)
        return;
    // The paths go into the transports before SaveTransports runs; set later, they would miss this
    // save and the old folders would be stored.
    if (m_transports.FolderSender)
        m_transports.FolderSender->Folder = ui->deExportDir->text().trimmed();
    if (m_transports.FolderReceiver)
        m_transports.FolderReceiver->Folder = ui->deImportDir->text().trimmed();
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"ExchangeMethod"_s, ChosenTransportName());
    SaveTransports();
    settings.SetStr(u"MAILER_QVTADDRESS"_s, ui->edQVTAddress->text().trimmed());
    settings.SetBool(u"MAILER_USEADDITIONALADDRESS"_s, ui->cbUseAddAddress->isChecked());
    settings.SetStr(u"MAILER_ADDQVTADDR"_s, ui->edAddQVTAddr->text().trimmed());
    settings.SetBool(u"ShowLogWindow"_s, ui->cbShowLog->isChecked());
    settings.SetBool(u"StoreTempFiles"_s, ui->cbTempFiles->isChecked());
    settings.SetBool(u"ImportViaMailAndFolders"_s, ui->cbImportBothViaMailAndFolders->isChecked());
    settings.SetBool(u"PROCCES_FILES_ONLY_ONCE"_s, ui->cbProccesFilesOnlyOnce->isChecked());
    // The web address is stored by the page itself, as SaveTransports does not call the web
    // sender.
    settings.SetStr(u"WS_URL"_s, ui->edWSUrl->text().trimmed());
}

void TExchangeSettingsPage::SaveTransports()
{
    // Every registered transport is saved, not just the chosen one, so the settings of the others
    // are kept for a later switch.
    const TExchangeTransports &t = m_transports;
    if (t.ProfileSender)
        t.ProfileSender->SaveParams();
    if (t.FolderSender)
        t.FolderSender->SaveParams();
    if (t.FolderReceiver)
        t.FolderReceiver->SaveParams();
    if (t.SmtpSender)
        t.SmtpSender->SaveParams();
    if (t.Pop3Receiver)
        t.Pop3Receiver->SaveParams();
}

void TExchangeSettingsPage::btnOutlookParamsClick()
{
    // Before a successful lookup in LoadPage the pointer is null and the click does nothing.
    if (m_transports.ProfileSender)
        ShowMailSettings(TGlobalMailPropForm::mmProfile, m_transports, this);
}

void TExchangeSettingsPage::btnPop3SmtpParamsClick()
{
    // This window needs both the sending and the receiving side; with either one unregistered it
    // does not open.
    if (m_transports.SmtpSender && m_transports.Pop3Receiver)
        ShowMailSettings(TGlobalMailPropForm::mmServers, m_transports, this);
}

void TExchangeSettingsPage::SelectFolder(QLineEdit *edit, const QString &caption)
{
    // An empty answer keeps the present path. A new one only changes the field; the transport gets
    // it in SavePage.
    const QString folder = BrowseForFolder(this, caption, edit->text());
    if (!folder.isEmpty())
        edit->setText(folder);
}

} // namespace tarn
