#include "web_service.h"

#include "ws_errors.h"

#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <future>
#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int WsPartCount(qint64 size)
{
    return int((size + kWsPartSize - 1) / kWsPartSize);
}

QList<qint64> WsPartLengths(qint64 size)
{
    const int count = WsPartCount(size);
    QList<qint64> lengths;
    if (count == 0)
        return lengths;
    const qint64 length = size / count;
    lengths.fill(length, count);
    lengths.last() = size - length * (count - 1);
    return lengths;
}

// The log handler is called by one thread at a time: two calls of one instance on two threads
// would otherwise meet inside a handler that keeps its lines in a plain list.
static void LogThrough(const TWsLogHandler &log, QMutex &mutex, const QString &line)
{
    if (!log)
        return;
    const QMutexLocker lock(&mutex);
    log(line);
}

// One operation's view of the client: the binding and settings as they were when it began,
// so an Initialize on another thread cannot change them under it.
class TWebService::TCall
{
public:
    std::shared_ptr<Wst> wst;
    QString personCode;
    TWsSignHandler onSign;
    TWsLogHandler onLog;
    QMutex *logMutex;

    void Log(const QString &line) const { LogThrough(onLog, *logMutex, line); }

    // The Sign parameter: the values joined by "," in Windows-1251, signed, in Base64.
    QString Sign(const QStringList &values) const
    {
        const QString text = values.join(u',');
        Log(u"WS: sign string: "_s + text);
        return Signature(text);
    }

    // The signature of a sign string, without the log line (an upload computes the next
    // part's signature ahead and logs it when the part is sent).
    QString Signature(const QString &text) const
    {
        if (!onSign)
            throw Exception(u"Crypto not initialized"_s);
        return QString::fromLatin1(onSign(ToWin1251(text)).toBase64());
    }

    void CheckResult(int errorCode, const QString &errorDesc) const
    {
        if (errorCode == 0) {
            Log(u"WS: ok"_s);
            return;
        }
        WSException error(errorCode, errorDesc);
        Log(u"WS: "_s + error.Message());
        throw error;
    }
};

TWebService::TWebService() = default;
TWebService::~TWebService() = default;

TWebService::TCall TWebService::BeginCall() const
{
    const QMutexLocker lock(&m_mutex);
    if (!m_wst)
        throw Exception(u"Веб-сервис не инициализирован"_s);
    return TCall{m_wst, m_personCode, m_onSign, m_onLog, &m_logMutex};
}

void TWebService::Initialize(const QString &url)
{
    TWsLogHandler log;
    TSoapTimeouts timeouts;
    {
        const QMutexLocker lock(&m_mutex);
        log = m_onLog;
        timeouts = m_timeouts;
    }
    LogThrough(log, m_logMutex, u"WS: initialize, url: "_s + url);
    std::shared_ptr<Wst> wst = GetWst(
        false, url,
        std::make_shared<TSoapHttpTransport>(timeouts, TSoapHttpTransport::CaFileFromSettings()));
    const QMutexLocker lock(&m_mutex);
    m_wst = std::move(wst);
}

QString TWebService::PersonCode() const
{
    const QMutexLocker lock(&m_mutex);
    return m_personCode;
}

void TWebService::SetPersonCode(const QString &personCode)
{
    const QMutexLocker lock(&m_mutex);
    m_personCode = personCode;
}

void TWebService::SetOnSign(TWsSignHandler handler)
{
    const QMutexLocker lock(&m_mutex);
    m_onSign = std::move(handler);
}

void TWebService::SetOnLog(TWsLogHandler handler)
{
    const QMutexLocker lock(&m_mutex);
    m_onLog = std::move(handler);
}

void TWebService::SetTimeouts(const TSoapTimeouts &timeouts)
{
    const QMutexLocker lock(&m_mutex);
    m_timeouts = timeouts;
}

QString TWebService::GetOrderState(const QString &depositCode, const QString &regNo)
{
    const TCall call = BeginCall();
    call.Log(u"WS: GetOrderState"_s);
    const QString sign = call.Sign({call.personCode, depositCode, regNo});
    const wst::orderState result = call.wst->GetOrderState(call.personCode, depositCode, regNo, sign);
    call.CheckResult(result.errorCode, result.errorDesc);
    return result.orderState;
}

QString TWebService::GetPackageList(const QDate &day)
{
    const TCall call = BeginCall();
    call.Log(u"WS: GetPackageList"_s);
    const QString date = day.toString(u"dd.MM.yyyy"_s);
    const QString sign = call.Sign({call.personCode, date});
    const wst::packageIdList result = call.wst->GetPackageList(call.personCode, date, sign);
    call.CheckResult(result.errorCode, result.errorDesc);
    return result.packageIdList;
}

void TWebService::GetPackage(const QString &packageId, const QString &fileName, qint64 size)
{
    const TCall call = BeginCall();
    call.Log(u"WS: GetPackage"_s);
    // A failure part-way must not leave a partial file under the package's name: QSaveFile
    // writes beside it and renames only on commit; its destructor removes an uncommitted one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось создать файл «%1»: %2"_s.arg(fileName, file.errorString()));
    const int count = WsPartCount(size);
    for (int part = 1; part <= count; ++part) {
        const QString sign = call.Sign(
            {call.personCode, packageId, QString::number(part), QString::number(count)});
        const wst::package result =
            call.wst->GetPackage(call.personCode, packageId, part, count, sign);
        call.CheckResult(result.errorCode, result.errorDesc);
        const QByteArray::FromBase64Result body = QByteArray::fromBase64Encoding(
            result.packageBody.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!body)
            throw EWSTransportError(call.wst->Url(),
                                    u"часть %1 пакета %2 не в кодировке Base64"_s.arg(part).arg(
                                        packageId));
        if (file.write(body.decoded) != body.decoded.size())
            throw EFileError(
                u"Не удалось записать файл «%1»: %2"_s.arg(fileName, file.errorString()));
    }
    if (!file.commit())
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(fileName, file.errorString()));
}

QString TWebService::GetRests(const QString &depositCode, const QString &searchPersonCode,
                              const QString &accountCode, const QString &sectionCode,
                              const QString &securityCode)
{
    const TCall call = BeginCall();
    call.Log(u"WS: GetRests"_s);
    const QString sign = call.Sign(
        {call.personCode, depositCode, searchPersonCode, accountCode, sectionCode, securityCode});
    const wst::rests result = call.wst->GetRests(call.personCode, depositCode, searchPersonCode,
                                                 accountCode, sectionCode, securityCode, sign);
    call.CheckResult(result.errorCode, result.errorDesc);
    return result.rests;
}

void TWebService::SendPackage(const QString &fileName)
{
    const TCall call = BeginCall();
    call.Log(u"WS: InitTransferIn"_s);
    const QString name = QFileInfo(fileName).fileName();
    const wst::transferIn transfer =
        call.wst->InitTransferIn(call.personCode, name, call.Sign({call.personCode, name}));
    call.CheckResult(transfer.errorCode, transfer.errorDesc);
    const QString packageId = transfer.packageId;

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось открыть файл «%1»: %2"_s.arg(fileName, file.errorString()));
    const QList<qint64> lengths = WsPartLengths(file.size());
    const int count = int(lengths.size());
    // What a part needs before it goes: its bytes in Base64 and its signature. The next part
    // is prepared on a worker while the current one is on the wire, so signing costs the
    // upload no time of its own; the parts still go one after another, logged in order.
    struct TPreparedPart
    {
        QString signText;
        QString sign;
        QString body;
    };
    const auto prepare = [&](int part) {
        const QByteArray bytes = file.read(lengths[part - 1]);
        if (bytes.size() != lengths[part - 1])
            throw EFileError(
                u"Не удалось прочитать файл «%1»: %2"_s.arg(fileName, file.errorString()));
        TPreparedPart prepared;
        prepared.signText = QStringList{call.personCode, packageId, QString::number(part),
                                        QString::number(count)}
                                .join(u',');
        prepared.body = QString::fromLatin1(bytes.toBase64());
        prepared.sign = call.Signature(prepared.signText);
        return prepared;
    };
    std::future<TPreparedPart> next;
    if (count > 0)
        next = std::async(std::launch::async, prepare, 1);
    for (int part = 1; part <= count; ++part) {
        const TPreparedPart current = next.get();
        if (part < count)
            next = std::async(std::launch::async, prepare, part + 1);
        call.Log(u"WS: PutPackage"_s);
        call.Log(u"WS: sign string: "_s + current.signText);
        const wst::outObj result = call.wst->PutPackage(call.personCode, packageId, part, count,
                                                        current.sign, current.body);
        call.CheckResult(result.errorCode, result.errorDesc);
    }

    call.Log(u"WS: GetTransferResult"_s);
    const wst::outObj result = call.wst->GetTransferResult(
        call.personCode, packageId, call.Sign({call.personCode, packageId}));
    call.CheckResult(result.errorCode, result.errorDesc);
}

} // namespace tarn
