/*
 * Sends a run's packages as attachments of a single MAPI message. The profile and address type
 * come from the settings, and must be loaded before the logon that Initialize makes after the base
 * class's key check. TransmitFiles reuses that session, builds and submits the message, then
 * reports the packages to the base class.
 */
#include "mapi_order_sender.h"

#include "sender_support.h"

#include <exchange/mail/mapi_folder.h>
#include <exchange/mail/mapi_message.h>
#include <exchange/mail/mapi_session.h>

#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString &mapiSenderProfileSetting()
{
    static const QString name = u"MAILER_ACCOUNT"_s;
    return name;
}

static const QString &mapiSenderTypeSetting()
{
    static const QString name = u"MAILER_MAILTYPE"_s;
    return name;
}

TMapiOrderSender::TMapiOrderSender()
    : TOrderSender(TTransportType::MAPI)
{}

// Defined here because the header only forward-declares TMAPISession, and unique_ptr needs the
// complete type to delete it.
TMapiOrderSender::~TMapiOrderSender() = default;

QString TMapiOrderSender::GetMailTypeCaption(const QString &mailType)
{
    if (mailType.compare(u"openmail"_s, Qt::CaseInsensitive) == 0)
        return u"HP OpenMail"_s;
    if (mailType.compare(u"ex"_s, Qt::CaseInsensitive) == 0)
        return u"MS Exchange server"_s;
    // Any other type ends here, "SMTP" and an empty setting included.
    return u"Почта Интернет"_s;
}

void TMapiOrderSender::LoadTransportParams()
{
    const TTARNParamStore &settings = *SettingsStore();
    ProfileName = settings.GetStr(mapiSenderProfileSetting());
    MailType = settings.GetStr(mapiSenderTypeSetting());
}

void TMapiOrderSender::SaveParams()
{
    TTARNParamStore &settings = *SettingsStore();
    settings.SetStr(mapiSenderProfileSetting(), ProfileName);
    settings.SetSaveToIni(mapiSenderProfileSetting(), true);
    settings.SetStr(mapiSenderTypeSetting(), MailType);
    settings.SetSaveToIni(mapiSenderTypeSetting(), true);
}

void TMapiOrderSender::Initialize()
{
    TOrderSender::Initialize();
    OpenSession();
}

void TMapiOrderSender::OpenSession()
{
    // An open session is kept, so a ProfileName changed later has no effect on it.
    if (!m_session)
        m_session = MAPILogon(ProfileName);
    if (!m_session)
        AbortSendRun(u"Не удалось инициализировать почтовую систему"_s);
}

void TMapiOrderSender::WriteParams()
{
    AddLogLine(u"Способ отправки: электронная почта"_s);
    AddLogLine(u"\tПараметры: тип почты "_s + GetMailTypeCaption(MailType));
    AddLogLine(u"\tполучатель "_s + DepositoryAddress);
    if (!AdditionalAddress.isEmpty())
        AddLogLine(u"\tдополнительно "_s + AdditionalAddress);
}

void TMapiOrderSender::TransmitFiles(const QStringList &files)
{
    // The base class throws for a missing or zero-length file, so one bad package stops the run
    // before a message is created.
    TOrderSender::TransmitFiles(files);
    OpenSession();
    // A message is written to the outbox only once something is attached: without packages
    // nothing is saved or submitted.
    const std::unique_ptr<TMAPIMessage> message = m_session->DefaultStore().Outbox().CreateMessage(
        MailType, DepositoryRecipients(DepositoryAddress, AdditionalAddress, UseAdditionalAddress),
        QString(), PackageSubject(TestMessage));
    for (const QString &file : files)
        message->AddAttachment(file);
    if (files.isEmpty())
        return;
    message->Submit();
    // Packages count as left only after Submit returns. If it throws, none is marked, and
    // SettlePackages keeps none of them as sent. With two packages, progress goes to 50 and then
    // 100 percent.
    for (const QString &file : files)
        PackageLeft(file);
}

} // namespace tarn
