/*
 * Sends order packages by e-mail through a lazily made SMTP client. Settings are loaded into the
 * sender's own fields, ApplyParams copies those fields into the client, and the client connects
 * from its copy. A field changed after Initialize therefore reaches a transmission only through
 * another ApplyParams; TestConnection makes that call itself.
 */
#include "smtp_order_sender.h"

#include "sender_support.h"

#include <exchange/mail/smtp_mail.h>

#include <foundation/connection/password.h>
#include <foundation/settings/param_store.h>

#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TSMTPOrderSender::TSMTPOrderSender()
    : TOrderSender(TTransportType::Pop3Smtp)
{}

// Defaulted here and not in the header, where TSMTPMail is only forward declared: unique_ptr needs
// the complete type to delete it.
TSMTPOrderSender::~TSMTPOrderSender() = default;

TSMTPMail &TSMTPOrderSender::GetMail()
{
    if (!m_mail)
        m_mail = std::make_unique<TSMTPMail>();
    return *m_mail;
}

void TSMTPOrderSender::LoadTransportParams()
{
    const TTARNParamStore &settings = *SettingsStore();
    Host = settings.GetStr(u"MAILER_SMTPHOST"_s);
    SenderName = settings.GetStr(u"MAILER_SMTPSENDERNAME"_s);
    SenderAddress = settings.GetStr(u"MAILER_SMTPSENDERADDR"_s);
    Authenticate = settings.GetBool(u"MAILER_SMTPCHECKAUTHENTICITY"_s);
    // Must be read before the user name and password, because it selects which pair of settings
    // they come from.
    UsePop3Account = settings.GetBool(u"MAILER_SMTPASPOP3SERVER"_s);
    UserName =
        settings.GetStr(UsePop3Account ? u"MAILER_POP3USERNAME"_s : u"MAILER_SMTPUSERNAME"_s);
    Password = DecodePassword(
        settings.GetStr(UsePop3Account ? u"MAILER_POP3PASSWORD"_s : u"MAILER_SMTPPASSWORD"_s));
}

void TSMTPOrderSender::SaveParams()
{
    TTARNParamStore &settings = *SettingsStore();
    // Stores a string and marks it for the ini file as well; the two booleans below need the same
    // pair of calls.
    const auto save = [&settings](const QString &name, const QString &value) {
        settings.SetStr(name, value);
        settings.SetSaveToIni(name, true);
    };
    save(u"MAILER_SMTPHOST"_s, Host);
    save(u"MAILER_SMTPSENDERNAME"_s, SenderName);
    save(u"MAILER_SMTPSENDERADDR"_s, SenderAddress);
    settings.SetBool(u"MAILER_SMTPCHECKAUTHENTICITY"_s, Authenticate);
    settings.SetSaveToIni(u"MAILER_SMTPCHECKAUTHENTICITY"_s, true);
    settings.SetBool(u"MAILER_SMTPASPOP3SERVER"_s, UsePop3Account);
    settings.SetSaveToIni(u"MAILER_SMTPASPOP3SERVER"_s, true);
    // The POP3 account belongs to the POP3 receiver, which writes it.
    if (!UsePop3Account) {
        save(u"MAILER_SMTPUSERNAME"_s, UserName);
        // Encoded again on the way out, since LoadTransportParams decodes what it reads.
        save(u"MAILER_SMTPPASSWORD"_s, EncodePassword(Password));
    }
}

void TSMTPOrderSender::Initialize()
{
    TOrderSender::Initialize();
    ApplyParams();
}

void TSMTPOrderSender::ApplyParams()
{
    TSMTPMail &mail = GetMail();
    mail.Host = Host;
    mail.UserName = UserName;
    mail.Password = Password;
    mail.SenderName = SenderName;
    mail.SenderAddress = SenderAddress;
    mail.UseAuth = Authenticate;
}

bool TSMTPOrderSender::TestConnection()
{
    ApplyParams();
    TSMTPMail &mail = GetMail();
    mail.ConnectStored();
    mail.Disconnect();
    return true;
}

void TSMTPOrderSender::WriteParams()
{
    AddLogLine(u"Способ отправки: электронная почта"_s);
    AddLogLine(u"\tПараметры: тип почты - SMTP"_s);
    AddLogLine(u"\t           получатель "_s + DepositoryAddress);
    if (!AdditionalAddress.isEmpty())
        AddLogLine(u"\t           дополнительно "_s + AdditionalAddress);
}

void TSMTPOrderSender::TransmitFiles(const QStringList &files)
{
    TOrderSender::TransmitFiles(files);
    TSMTPMail &mail = GetMail();
    // Set up before connecting, so that a failure in ConnectStored or Send also passes through
    // Disconnect.
    const auto disconnect = qScopeGuard([&mail] { mail.Disconnect(); });
    mail.ConnectStored();
    mail.Send(DepositoryRecipients(DepositoryAddress, AdditionalAddress, UseAdditionalAddress),
              QString(), files, PackageSubject(TestMessage));
    // Reached only when Send returned normally: if it throws, no package is reported as having
    // left.
    for (const QString &file : files)
        PackageLeft(file);
}

} // namespace tarn
