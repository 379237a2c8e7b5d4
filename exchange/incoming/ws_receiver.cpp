/*
 * Treats each package of the web service as a message with a single attachment. Initialize gives
 * the client its address, person code and signing callback, so it comes before ListMessages, which
 * fills m_packages with what is still to be fetched. Later calls take an index into that
 * collection, so an index holds only until the next listing or CloseMessages. A package's content
 * is fetched only in SaveAttachment.
 */
#include "ws_receiver.h"

#include "import_journal.h"
#include "parked_packages.h"
#include "receive_context.h"

#include <exchange/webservice/web_service.h>

#include <crypto/crypto_manager.h>
#include <documents/lookups/system_params.h>
#include <foundation/dm/data_module.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDate>
#include <QSet>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TWSReceiver::TWSReceiver()
    : TOrderReceiver(TTransportType::Web)
    , m_ws(std::make_unique<TWebService>())
{}

// Defined here, where TWebService is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
TWSReceiver::~TWSReceiver() = default;

bool TWSReceiver::Initialize()
{
    if (!TOrderReceiver::Initialize())
        return false;
    m_ws->Initialize(SettingsStore()->GetStr(u"WS_URL"_s));
    m_ws->SetPersonCode(GetOwnCode());
    TCryptoManager *crypto = &Crypto();
    m_ws->SetOnSign([crypto](const QByteArray &text) { return crypto->SignText(text); });
    m_ws->SetOnLog([](const QString &line) { WriteLog(line); });
    return true;
}

// The day of the latest import, or today when there is none.
static QDate wsLastImportDay()
{
    const QVariant last = GetSQLValue(u"select max(import_date) as id from imports"_s);
    // The date may come as text: "2024-03-05 12:30:00" is cut to its first ten characters. The
    // null that max() gives for an empty table makes no valid date, hence today.
    const QDate day = last.typeId() == QMetaType::QDateTime
        ? last.toDateTime().date()
        : QDate::fromString(last.toString().left(10), u"yyyy-MM-dd"_s);
    return day.isValid() ? day : QDate::currentDate();
}

void TWSReceiver::ListMessages()
{
    LogLine(u"Просмотр входящих документов (веб-канал) ..."_s);
    m_packages = TPackageCollection();
    const QDate today = QDate::currentDate();
    // The min turns an import date in the future into today; the max limits the look back to 14
    // days. On 20 March a last import of 1 March gives 6 March, and one of 18 March gives 18 March
    // itself, since more packages may have come later that day.
    const QDate first = std::max(today.addDays(-14), std::min(wsLastImportDay(), today));
    // The service may offer one package on several days: it is fetched once. One refused
    // before lies in the bad-files folder as it came, and is not fetched again either.
    QSet<QString> listed;
    const QString badDocuments = ReceiveFolders().BadDocuments;
    TCryptoManager &crypto = Crypto();
    const auto hashOf = [&crypto](const QString &file) {
        // A file that cannot be hashed gives an empty string instead of ending the whole listing.
        try {
            return crypto.HashFile(file);
        } catch (const Exception &e) {
            WriteLog(u"Не удалось вычислить хэш файла %1: %2"_s.arg(file, e.Message()));
            return QString();
        }
    };
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        WriteLog(u"Receive package for "_s + day.toString(u"dd.MM.yyyy"_s));
        const std::unique_ptr<TPackageCollection> list =
            ParsePackageList(m_ws->GetPackageList(day));
        WriteLog(u"%1 packages"_s.arg(list->Count()));
        // Goes from the end of the day's list: A, B, C are queued as C, B, A.
        for (int i = list->Count() - 1; i >= 0; --i) {
            const TPackageItem &item = (*list)[i];
            if (IsPackageHashStored(item.Hash) || listed.contains(item.Hash)) {
                WriteLog(u"%1 already received"_s.arg(item.FileName));
                continue;
            }
            if (const QString parked = FindParkedPackage(
                    badDocuments, PlainFileName(item.FileName), item.Size, item.Hash, hashOf);
                !parked.isEmpty()) {
                WriteLog(u"%1 already received and refused: %2"_s.arg(item.FileName, parked));
                continue;
            }
            WriteLog(u"%1 will receive"_s.arg(item.FileName));
            listed.insert(item.Hash);
            // Stores a copy, as the day's list that item refers to is freed before the next day.
            m_packages.Add() = item;
        }
    }
}

QString TWSReceiver::GetAttachmentName(int index, int)
{
    return m_packages[index].FileName;
}

void TWSReceiver::SaveAttachment(int index, int, const QString &fileName)
{
    const TPackageItem &item = m_packages[index];
    m_ws->GetPackage(item.PackageId, fileName, item.Size);
}

} // namespace tarn
