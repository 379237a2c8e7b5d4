/*
 * Receives packages by mail, from a MAPI inbox or a POP3 mailbox. Both receivers take the same
 * path: LoadParams, Initialize, ListMessages, then attachments read by index, and at the end
 * CommitMarks or RollbackMarks before CloseMessages. Listing keeps only messages that come from a
 * configured address and have attachments, and later indexes count these kept messages. A mark is
 * provisional until CommitMarks: the MAPI side holds flags in memory and then sets the messages
 * read, while the POP3 side requests deletions that take effect when the session is ended by
 * Disconnect.
 */
#include "mail_order_receivers.h"

#include <exchange/mail/mapi_folder.h>
#include <exchange/mail/mapi_message.h>
#include <exchange/mail/mapi_session.h>
#include <exchange/mail/pop3_mail.h>

#include <foundation/connection/password.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---- the mail client's inbox --------------------------------------------------------------

TMailOrderReceiver::TMailOrderReceiver()
    : TOrderReceiver(TTransportType::MAPI)
{}

TMailOrderReceiver::~TMailOrderReceiver() = default;

void TMailOrderReceiver::LoadParams()
{
    TOrderReceiver::LoadParams();
    const TParamStore &settings = *SettingsStore();
    m_mailType = settings.GetStr(u"MAILER_MAILTYPE"_s);
    m_account = settings.GetStr(u"MAILER_ACCOUNT"_s);
    // With SMTP only the first of several addresses separated by semicolons is kept: "first;
    // second" becomes "first". For other mail types the text stays whole and is compared as one
    // address.
    if (m_mailType.compare(u"SMTP"_s, Qt::CaseInsensitive) == 0)
        m_additionalAddress = m_additionalAddress.section(u';', 0, 0).trimmed();
}

bool TMailOrderReceiver::Initialize()
{
    if (!TOrderReceiver::Initialize())
        return false;
    // The logon is made once and reused by later runs, since CloseMessages drops the messages but
    // not the session.
    if (!m_session)
        m_session = MAPILogon(m_account);
    return m_session != nullptr;
}

bool TMailOrderReceiver::IsDepositoryAddress(const QString &address) const
{
    // Either address is enough. The isEmpty tests keep a message without a sender address from
    // matching a setting that was left empty.
    const QString sender = address.trimmed();
    return (!m_depositoryAddress.isEmpty()
            && sender.compare(m_depositoryAddress.trimmed(), Qt::CaseInsensitive) == 0)
        || (!m_additionalAddress.isEmpty()
            && sender.compare(m_additionalAddress.trimmed(), Qt::CaseInsensitive) == 0);
}

void TMailOrderReceiver::ListMessages()
{
    LogLine(u"Просмотр папки \"Входящие\"..."_s);
    m_messages.clear();
    m_marked.clear();
    for (auto &message : m_session->DefaultStore().Inbox().GetUnreadMessages()) {
        if (!IsDepositoryAddress(message->GetSenderSMTPAddress()))
            continue;
        message->GetAttaches();
        if (message->GetHasAttach())
            m_messages.push_back(std::move(message));
    }
    // Sized only after the filtering, so that m_marked and m_messages share their indexes; the
    // mark methods rely on equal lengths.
    m_marked.assign(m_messages.size(), false);
}

void TMailOrderReceiver::OpenMessage(int index)
{
    TOrderReceiver::OpenMessage(index);
    const TMAPIMessage &message = *m_messages.at(size_t(index));
    LogLine(u"Сообщение от «%1»"_s.arg(message.GetSenderAddress()));
    LogLine(u"Получено %1"_s.arg(message.GetDeliveryTime().toString(u"dd.MM.yyyy hh:mm"_s)));
    LogLine(u"Тема сообщения «%1»"_s.arg(message.GetSubject()));
}

int TMailOrderReceiver::GetAttachmentCount(int index)
{
    return m_messages.at(size_t(index))->AttachCount();
}

QString TMailOrderReceiver::GetAttachmentName(int index, int attachment)
{
    return m_messages.at(size_t(index))->Attach(attachment).GetName();
}

void TMailOrderReceiver::SaveAttachment(int index, int attachment, const QString &fileName)
{
    m_messages.at(size_t(index))->Attach(attachment).SaveToFile(fileName);
}

void TMailOrderReceiver::MarkMessageRead(int index)
{
    m_marked.at(size_t(index)) = true;
}

void TMailOrderReceiver::CommitMarks()
{
    for (size_t i = 0; i < m_messages.size(); ++i) {
        // Only a message still unread is written to. Its flag is dropped once it is done, so a
        // second call repeats nothing, and if SetUnread throws, this flag and the later ones stay
        // set.
        if (m_marked[i] && m_messages[i]->IsUnread())
            m_messages[i]->SetUnread(false);
        m_marked[i] = false;
    }
}

void TMailOrderReceiver::RollbackMarks()
{
    m_marked.assign(m_messages.size(), false);
}

void TMailOrderReceiver::CloseMessages()
{
    m_messages.clear();
    m_marked.clear();
}

// ---- POP3 ---------------------------------------------------------------------------------

TPOP3OrderReceiver::TPOP3OrderReceiver()
    : TOrderReceiver(TTransportType::Pop3Smtp)
{}

TPOP3OrderReceiver::~TPOP3OrderReceiver() = default;

TPop3Mail &TPOP3OrderReceiver::Mail()
{
    // Created on first use. CloseMessages destroys the client, so Initialize has to run again
    // before the next ListMessages to give the new one its host, user and password.
    if (!m_mail)
        m_mail = std::make_unique<TPop3Mail>();
    return *m_mail;
}

void TPOP3OrderReceiver::LoadParams()
{
    WriteLog(u"TPOP3OrderReceiver.LoadParams"_s);
    TOrderReceiver::LoadParams();
    const TParamStore &settings = *SettingsStore();
    Host = settings.GetStr(u"MAILER_POP3HOST"_s);
    UserName = settings.GetStr(u"MAILER_POP3USERNAME"_s);
    Password = DecodePassword(settings.GetStr(u"MAILER_POP3PASSWORD"_s));
}

bool TPOP3OrderReceiver::Initialize()
{
    if (!TOrderReceiver::Initialize())
        return false;
    TPop3Mail &mail = Mail();
    mail.Host = Host;
    mail.UserName = UserName;
    mail.Password = Password;
    return true;
}

void TPOP3OrderReceiver::ListMessages()
{
    LogLine(u"Просмотр входящей почты (POP3) ..."_s);
    m_kept.clear();
    // Without the depository's address no message is the depository's: one whose sender is
    // missing would otherwise match the empty setting.
    const QString depository = m_depositoryAddress.trimmed();
    if (depository.isEmpty()) {
        LogLine(u"Не указан адрес ЖВТ (\"Получатель (адрес ЖВТ)\" на закладке \"Ввод - вывод\" "
                "параметров): письма не принимаются"_s);
        return;
    }
    TPop3Mail &mail = Mail();
    WriteLog(u"Connect"_s);
    mail.ConnectStored();
    if (!mail.HasMessages())
        return;
    WriteLog(u"POP3.CheckMessages"_s);
    // Headers come first so that the sender can be tested before RetrieveMessage is called; mail
    // from other senders is passed over. The attachment count is read only after that call.
    mail.LoadHeaders();
    WriteLog(u"POP3.ReceiveHeaders, %1 messages"_s.arg(mail.GetMessageCount()));
    for (int k = 0; k < mail.GetMessageCount(); ++k) {
        if (mail.GetMessage(k).FromAddress().trimmed().compare(depository, Qt::CaseInsensitive) !=
            0)
            continue;
        mail.RetrieveMessage(k);
        if (mail.GetMessage(k).AttachmentCount() == 0)
            continue;
        // Stores the position in the client's list, not the message itself. If messages 1 and 3 of
        // five are kept, m_kept is {1, 3} and the receiver's index 1 means the client's message 3.
        m_kept.push_back(k);
        WriteLog(u"FMessageList.Add(POP3.Messages[%1]), %2"_s.arg(k).arg(
            mail.GetMessage(k).Subject()));
    }
}

void TPOP3OrderReceiver::OpenMessage(int index)
{
    TOrderReceiver::OpenMessage(index);
    const TPop3Message &message = Mail().GetMessage(m_kept.at(size_t(index)));
    LogLine(u"Сообщение от «%1»"_s.arg(message.FromAddress()));
    LogLine(u"Получено %1"_s.arg(message.Date().toString(u"dd.MM.yyyy hh:mm"_s)));
    LogLine(u"Тема сообщения «%1»"_s.arg(message.Subject()));
}

int TPOP3OrderReceiver::GetAttachmentCount(int index)
{
    return Mail().GetMessage(m_kept.at(size_t(index))).AttachmentCount();
}

QString TPOP3OrderReceiver::GetAttachmentName(int index, int attachment)
{
    return Mail().GetMessage(m_kept.at(size_t(index))).Attachment(attachment).FileName();
}

void TPOP3OrderReceiver::SaveAttachment(int index, int attachment, const QString &fileName)
{
    Mail().GetMessage(m_kept.at(size_t(index))).Attachment(attachment).SaveToFile(fileName);
}

void TPOP3OrderReceiver::MarkMessageRead(int index)
{
    TPop3Mail &mail = Mail();
    // Three numberings meet here: index counts the kept messages, m_kept turns it into a position
    // in the client's list, and DeleteMessage takes the message's own MessageNumber. RollbackMarks
    // can still withdraw the deletion until CommitMarks disconnects.
    mail.DeleteMessage(mail.GetMessage(m_kept.at(size_t(index))).MessageNumber());
}

void TPOP3OrderReceiver::CommitMarks()
{
    // Tests m_mail directly, as Mail() would create a client just to find it unconnected. There
    // may be no connection at all, since ListMessages returns before connecting when the
    // depository's address is empty.
    if (m_mail && m_mail->Connected())
        m_mail->Disconnect();
}

void TPOP3OrderReceiver::RollbackMarks()
{
    // Reset withdraws the deletions requested in this session and leaves the connection open;
    // CloseMessages ends it.
    if (m_mail && m_mail->Connected())
        m_mail->Reset();
}

void TPOP3OrderReceiver::CloseMessages()
{
    m_kept.clear();
    // Destroyed without Disconnect, the session ends without sending a single deletion.
    m_mail.reset();
}

bool TPOP3OrderReceiver::TestConnection()
{
    // A separate client leaves the receiver's own session and its pending deletions alone. It
    // tries the current field values, which need not be saved yet. The result is never false, so a
    // failure can reach the caller only as an exception.
    TPop3Mail mail;
    mail.Connect(Host, UserName, Password);
    mail.Disconnect();
    return true;
}

void TPOP3OrderReceiver::SaveParams()
{
    TParamStore &settings = *SettingsStore();
    settings.SetStr(u"MAILER_POP3HOST"_s, Host);
    settings.SetStr(u"MAILER_POP3USERNAME"_s, UserName);
    // Encoded to match the DecodePassword in LoadParams; the two have to change together, or a
    // saved password would no longer be read back.
    settings.SetStr(u"MAILER_POP3PASSWORD"_s, EncodePassword(Password));
    // Only a store over the settings file keeps entries apart from those of the run.
    if (auto *file = dynamic_cast<TINIParamStore *>(&settings)) {
        // Names the same three keys as the SetStr calls above, so a new setting has to be added in
        // both places.
        for (const QString &name :
             {u"MAILER_POP3HOST"_s, u"MAILER_POP3USERNAME"_s, u"MAILER_POP3PASSWORD"_s})
            file->SetSaveToIni(name, true);
    }
}

} // namespace tarn
