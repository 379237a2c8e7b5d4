#include "order_receiver.h"

#include "import_journal.h"
#include "package_processor.h"

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOrderReceiver::TOrderReceiver(TTransportType transport)
    : m_transport(transport)
{}

TOrderReceiver::~TOrderReceiver() = default;

TCryptoManager &TOrderReceiver::Crypto() const
{
    TCryptoManager *crypto = m_crypto ? m_crypto : CryptoManager();
    if (!crypto)
        throw Exception(u"Криптографическая подсистема не подключена"_s);
    return *crypto;
}

// ---- log and journal ----------------------------------------------------------------------

void TOrderReceiver::LogLine(const QString &text)
{
    m_logLines << text;
    if (!ShowLogWindow || LogViewerSilent() || !IsGuiThread())
        WriteLog(text);
    else
        ShowLogLine(text);
}

void TOrderReceiver::LogError(const QString &text)
{
    LogLine(u"[Ошибка] "_s + text);
    m_messageType = 0;
}

void TOrderReceiver::LogWarning(const QString &text)
{
    LogLine(u"[Предупреждение] "_s + text);
    m_messageType = 1;
}

void TOrderReceiver::AddImportAction(qint64 objectId, bool isPackage, const QString &errorText,
                                     bool success, const QString &actionName)
{
    InsertImportAction(m_importId, objectId, isPackage, errorText, success, actionName);
}

void TOrderReceiver::RecordMovedFile(const QString &source, const QString &target)
{
    m_movedFiles.emplace_back(source, target);
}

void TOrderReceiver::ProcessPackages(TFileList &files)
{
    TPackageProcessor(*this).ProcessPackages(files);
}

void TOrderReceiver::OpenMessage(int)
{
    LogLine(QString());
}

// ---- settings -----------------------------------------------------------------------------

// A folder setting as a path with "/" and a trailing "/", below the program folder when
// relative (the settings keep the Windows form), made when missing.
static QString receiverFolderSetting(const QString &name, const QString &fallback)
{
    QString folder = SettingsStore()->GetStr(name).trimmed();
    if (folder.isEmpty())
        folder = fallback;
    folder.replace(u'\\', u'/');
    if (QDir::isRelativePath(folder))
        folder = ProgramDir() + u'/' + folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    return folder;
}

void TOrderReceiver::LoadFolders()
{
    const TParamStore &settings = *SettingsStore();
    m_badDocumentsDir = receiverFolderSetting(u"BadDocumentsDir"_s, u"Import/Ошибочные файлы"_s);
    m_unknownFilesDir =
        receiverFolderSetting(u"UnknownFilesDir"_s, u"Import/Неизвестные файлы"_s);
    m_tempRoot = receiverFolderSetting(u"TempDir"_s, u"Tmp"_s);
    ShowLogWindow = settings.GetStr(u"ShowLogWindow"_s).isEmpty()
        || settings.GetBool(u"ShowLogWindow"_s);
}

void TOrderReceiver::LoadParams()
{
    WriteLog(u"TOrderReceiver.LoadParams"_s);
    LoadFolders();
    const TParamStore &settings = *SettingsStore();
    DepositoryAddress = settings.GetStr(u"MAILER_QVTADDRESS"_s);
    AdditionalAddress = settings.GetBool(u"MAILER_USEADDITIONALADDRESS"_s)
        ? settings.GetStr(u"MAILER_ADDQVTADDR"_s)
        : QString();
}

bool TOrderReceiver::Initialize()
{
    WriteLog(u"TOrderReceiver.Initialize"_s);
    LoadParams();
    try {
        TCryptoManager &crypto = Crypto();
        crypto.Initialize(IsGuiThread(), false);
        if (!KeysChecked) {
            crypto.CheckKeys(true);
            KeysChecked = true;
        }
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        LogWarningMsg(e.Message());
        return false;
    }
    if (Crypto().CrlUpdateMode() == 2 && !Crypto().UpdateCRLs(true))
        return false;
    return true;
}

// ---- the registry -------------------------------------------------------------------------

TReceiverCollection::TReceiverCollection() = default;

TReceiverCollection::~TReceiverCollection()
{
    while (!m_receivers.empty())
        m_receivers.pop_back();
}

TOrderReceiver &TReceiverCollection::Add(std::unique_ptr<TOrderReceiver> receiver)
{
    Q_ASSERT(receiver);
    m_receivers.push_back(std::move(receiver));
    return *m_receivers.back();
}

TReceiverCollection &ReceiverCollection()
{
    static TReceiverCollection receivers;
    return receivers;
}

TOrderReceiver *GetActiveReceiver(const TReceiverCollection &receivers)
{
    const std::optional<TTransportType> kind = TransportTypeByName(ExchangeMethod());
    return kind ? FindReceiver(*kind, receivers) : nullptr;
}

TOrderReceiver *FindReceiver(TTransportType kind, const TReceiverCollection &receivers)
{
    for (int i = 0; i < receivers.Count(); ++i) {
        if (receivers.Items(i).TransportKind() == kind)
            return &receivers.Items(i);
    }
    return nullptr;
}

void ReceiveFromConfiguredTransports(const TReceiverCollection &receivers)
{
    if (SettingsStore()->GetBool(u"ImportViaMailAndFolders"_s)) {
        for (TTransportType kind : {TTransportType::MAPI, TTransportType::CommFolders}) {
            if (TOrderReceiver *receiver = FindReceiver(kind, receivers))
                ReceiveDocuments(*receiver);
        }
        return;
    }
    if (TOrderReceiver *receiver = GetActiveReceiver(receivers))
        ReceiveDocuments(*receiver);
}

} // namespace tarn
