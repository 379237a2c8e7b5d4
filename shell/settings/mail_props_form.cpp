/*
 * Moves mail account settings between the caller's transport objects and a modal window. The
 * constructor shows the panel of the chosen mode, fills the combo boxes and then loads the fields,
 * in that order. SaveFields is the one way back: it runs on OK and before a connection test, and
 * it writes straight into the transports, so whoever shares them sees the new values at once. The
 * mode decides which transports are read and written; the others are left alone.
 */
#include "mail_props_form.h"

#include "ui_mail_props_form.h"

#include <exchange/incoming/mail_order_receivers.h>
#include <exchange/mail/mapi_session.h>
#include <exchange/outgoing/mapi_order_sender.h>
#include <exchange/outgoing/smtp_order_sender.h>

#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>
#include <ui/forms/wait_cursor.h>

#include <QButtonGroup>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The captions of the profile sender's mail types.
static constexpr char16_t kMailPropsTypeInternet[] = u"Почта Internet";
static constexpr char16_t kMailPropsTypeOpenMail[] = u"HP OpenMail";
static constexpr char16_t kMailPropsTypeExchange[] = u"Сервер Exchange";

// The transports struct is copied, but its members point at the caller's objects, so edits land
// there and not in a private copy.
TGlobalMailPropForm::TGlobalMailPropForm(TMode mode, const TExchangeTransports &transports,
                                         QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TGlobalMailPropForm>())
    , m_mode(mode)
    , m_transports(transports)
{
    ui->setupUi(this);
    // Checked in debug builds only. LoadFields and SaveFields dereference the pointers of the mode
    // without testing them, so the caller has to guarantee them.
    Q_ASSERT(mode == mmProfile ? m_transports.ProfileSender != nullptr
                               : m_transports.SmtpSender && m_transports.Pop3Receiver);
    // The two log-in choices belong together only inside their group.
    auto *logon = new QButtonGroup(this);
    logon->addButton(ui->rbAsPop3);
    logon->addButton(ui->rbUseLogin);

    connect(ui->btnOk, &QPushButton::clicked, this, &TGlobalMailPropForm::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TGlobalMailPropForm::reject);
    connect(ui->cbSmtpAuth, &QCheckBox::toggled, this, &TGlobalMailPropForm::cbSmtpAuthClick);
    // rbUseLogin needs no connection of its own: the group is exclusive, so choosing it unchecks
    // rbAsPop3, which fires this signal.
    connect(ui->rbAsPop3, &QRadioButton::toggled, this, &TGlobalMailPropForm::cbSmtpAuthClick);
    connect(ui->btnTestConnection, &QPushButton::clicked, this,
            &TGlobalMailPropForm::btnTestConnectionClick);

    // Only the mode's panel is part of the window, which shrinks to what is left.
    ui->pnlProfile->setVisible(mode == mmProfile);
    ui->pnlServers->setVisible(mode == mmServers);
    // The lists must be filled before LoadFields, which looks up the Exchange caption among the
    // entries and selects the type by its text.
    FillMailTypes();
    LoadFields();
    adjustSize();
}

TGlobalMailPropForm::~TGlobalMailPropForm() = default;

void TGlobalMailPropForm::FillMailTypes()
{
    // A profile that cannot be read leaves the list empty, as a machine without profiles does.
    try {
        for (const TMAPIProfileItem &profile : GetMAPIProfileList())
            ui->cbProfile->addItem(profile.DisplayName);
    } catch (const Exception &) {
        ui->cbProfile->clear();
    }
    ui->cbMailType->addItem(QString::fromUtf16(kMailPropsTypeInternet));
    ui->cbMailType->addItem(QString::fromUtf16(kMailPropsTypeOpenMail));
    // The Exchange entry is offered only when the setting asks for it. With no settings store the
    // list has just the first two types.
    if (SettingsStore() && SettingsStore()->GetBool(u"ShowExchangeSendMethod"_s))
        ui->cbMailType->addItem(QString::fromUtf16(kMailPropsTypeExchange));
}

void TGlobalMailPropForm::LoadFields()
{
    if (m_mode == mmProfile) {
        const TMapiOrderSender &sender = *m_transports.ProfileSender;
        // Set as text and not by index, so a name that is missing from the profile list can still
        // be shown.
        ui->cbProfile->setEditText(sender.ProfileName);
        // Internet mail is the fallback for an empty or unknown type, and also for "EX" when its
        // entry is not offered. Thus "openmail" in any letter case selects HP OpenMail, while "EX"
        // without the entry shows as Internet mail and is stored as "SMTP" by the next SaveFields.
        QString type = QString::fromUtf16(kMailPropsTypeInternet);
        if (sender.MailType.compare(u"openmail"_s, Qt::CaseInsensitive) == 0)
            type = QString::fromUtf16(kMailPropsTypeOpenMail);
        else if (sender.MailType.compare(u"ex"_s, Qt::CaseInsensitive) == 0 &&
                 ui->cbMailType->findText(QString::fromUtf16(kMailPropsTypeExchange)) >= 0)
            type = QString::fromUtf16(kMailPropsTypeExchange);
        ui->cbMailType->setCurrentText(type);
        return;
    }
    const TSMTPOrderSender &smtp = *m_transports.SmtpSender;
    const TPOP3OrderReceiver &pop3 = *m_transports.Pop3Receiver;
    ui->edPop3Host->setText(pop3.Host);
    ui->edPop3User->setText(pop3.UserName);
    ui->edPop3Password->setText(pop3.Password);
    ui->edSmtpHost->setText(smtp.Host);
    ui->edSenderName->setText(smtp.SenderName);
    ui->edSenderAddress->setText(smtp.SenderAddress);
    ui->cbSmtpAuth->setChecked(smtp.Authenticate);
    ui->rbAsPop3->setChecked(smtp.UsePop3Account);
    if (!smtp.UsePop3Account) {
        // Needed besides the line above: Qt does not let the checked button of an exclusive group
        // be unchecked directly, only by checking another one.
        ui->rbUseLogin->setChecked(true);
        // The sender's own account is shown only when it has one. Otherwise these boxes are not
        // filled, because the account in use is the POP3 one already shown.
        ui->edSmtpUser->setText(smtp.UserName);
        ui->edSmtpPassword->setText(smtp.Password);
    }
    // Called by hand because toggled fires only on a change: values equal to the form's initial
    // state would leave the controls unadjusted.
    cbSmtpAuthClick();
}

// Stores the texts as typed, without trimming or checking them.
void TGlobalMailPropForm::SaveFields()
{
    if (m_mode == mmProfile) {
        TMapiOrderSender &sender = *m_transports.ProfileSender;
        sender.ProfileName = ui->cbProfile->currentText();
        const QString type = ui->cbMailType->currentText();
        // Maps the caption back to the code LoadFields recognises. Any caption other than these
        // two, Internet mail included, becomes "SMTP".
        sender.MailType = type == QString::fromUtf16(kMailPropsTypeOpenMail)   ? u"OPENMAIL"_s
                          : type == QString::fromUtf16(kMailPropsTypeExchange) ? u"EX"_s
                                                                               : u"SMTP"_s;
        return;
    }
    TSMTPOrderSender &smtp = *m_transports.SmtpSender;
    TPOP3OrderReceiver &pop3 = *m_transports.Pop3Receiver;
    smtp.SenderName = ui->edSenderName->text();
    smtp.SenderAddress = ui->edSenderAddress->text();
    smtp.Host = ui->edSmtpHost->text();
    smtp.Authenticate = ui->cbSmtpAuth->isChecked();
    smtp.UsePop3Account = ui->rbAsPop3->isChecked();
    // The receiver must be stored before the sender's account below, which copies the name and
    // password from it when rbAsPop3 is checked.
    pop3.Host = ui->edPop3Host->text();
    pop3.UserName = ui->edPop3User->text();
    pop3.Password = ui->edPop3Password->text();
    // Logging in as on the incoming server, the sender uses the POP3 account just typed, as
    // it would after reading the settings; only its own account is stored apart.
    smtp.UserName = smtp.UsePop3Account ? pop3.UserName : ui->edSmtpUser->text();
    smtp.Password = smtp.UsePop3Account ? pop3.Password : ui->edSmtpPassword->text();
}

// Recomputes both states from the controls, so it can be called at any time. With authentication
// on and rbAsPop3 checked, the log-in group is enabled while the name and password boxes stay
// disabled.
void TGlobalMailPropForm::cbSmtpAuthClick()
{
    ui->gbLogon->setEnabled(ui->cbSmtpAuth->isChecked());
    const bool ownAccount = !ui->rbAsPop3->isChecked();
    for (QWidget *control :
         QList<QWidget *>{ui->lblSmtpUser, ui->edSmtpUser, ui->lblSmtpPassword, ui->edSmtpPassword})
        control->setEnabled(ownAccount);
}

void TGlobalMailPropForm::btnTestConnectionClick()
{
    // The test runs on the transports themselves, so what is typed has to be stored in them first.
    SaveFields();
    try {
        // Lives only inside the try block, so it is destroyed before either message is shown.
        TWaitCursor wait;
        // The receiver is tested first; if that throws, the sender is not tested and only the
        // first error is reported.
        m_transports.Pop3Receiver->TestConnection();
        m_transports.SmtpSender->TestConnection();
    } catch (const Exception &e) {
        // The mail clients name host and user in their errors, never the password.
        LogWarningMsg(
            u"Не выполнена проверка подключения из-за ошибки: \r\"%1\""_s.arg(e.Message()), this);
        return;
    }
    LogInfoMsg(u"Проверка подключения выполнена"_s, this);
}

void TGlobalMailPropForm::accept()
{
    // Stored before the window closes, so the transports are up to date by the time exec returns
    // to ShowMailSettings.
    SaveFields();
    QDialog::accept();
}

bool ShowMailSettings(int mode, const TExchangeTransports &transports, QWidget *parent)
{
    // Any mode other than 0 opens the server fields. The form is a local object and is gone on
    // return, whatever its parent.
    TGlobalMailPropForm form(mode == 0 ? TGlobalMailPropForm::mmProfile
                                       : TGlobalMailPropForm::mmServers,
                             transports, parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace tarn
