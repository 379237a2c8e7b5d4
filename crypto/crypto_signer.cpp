// Signing and verification of files and texts.

#include "crypto_signer.h"

#include "crypto_params.h"
#include "vcert_wrapper.h"

#include "crypto_notice.h"
#include "crypto_temp_file.h"
#include "vcert_errors.h"
#include "verba_library.h"

#include <documents/filestore/file_store.h>
#include <foundation/log/tarn_log.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Fills both the key id and the signer name of a signature that comes without a certificate, so
// KeyId in a verdict is not necessarily a real key.
static constexpr char16_t kSignNoData[] = u"<Нет данных>";

TCryptoSigner::TCryptoSigner(const TCryptoParams &params, TVcertWrapper &wrapper)
    : m_params(params)
    , m_wrapper(wrapper)
{}

// Verba reports a failure as a code and the wrapper as EVCertError, and both end the same way:
// thrown when interactive is false, otherwise shown, after which the method returns normally. The
// detached flag is read only in Validata mode.
void TCryptoSigner::SignFile(const QString &file, bool detached, bool interactive)
{
    if (!m_params.ValidataMode()) {
        const int code = VerbaSignFile(file);
        if (code == 0)
            return;
        // The three-argument arg fills its places in one pass, so a "%2" inside the file name
        // stays as text and is not replaced by the code.
        const QString text = u"Не удалось подписать файл «%1»\rОшибка: %2 - %3"_s.arg(
            file, QString::number(code), VerbaErrorText(code));
        if (!interactive)
            throw Exception(text);
        CryptoWarning(text);
        return;
    }
    // Only EVCertError becomes a warning here; an exception of an unrelated type reaches the
    // caller even when interactive is set.
    try {
        if (detached)
            m_wrapper.SignFile(file, true, false);
        else
            m_wrapper.SignFileAttached(file);
    } catch (const EVCertError &e) {
        const QString prefix = u"Ошибка подписания файла «"_s + file + u"»\r"_s;
        if (!interactive)
            e.RaiseWithPrefix(prefix);
        CryptoWarning(prefix + e.Message());
    }
}

QByteArray TCryptoSigner::SignString(const QByteArray &text)
{
    if (m_params.ValidataMode())
        return m_wrapper.SignMem(text);
    QByteArray signature;
    const int code = VerbaSignMem(text, &signature);
    if (code != 0)
        throw Exception(u"Ошибка подписания:\rКод %1 (%2)"_s.arg(code).arg(VerbaErrorText(code)));
    return signature;
}

// Writes text to one unique file, has the wrapper sign it into a second and reads that back.
// Locals own both names, so the files are removed on return, after the result has been read, and
// also when a step throws.
QByteArray TCryptoSigner::SignText(const QByteArray &text)
{
    const QString folder = CryptoTempDir();
    const TUniqueTempFile data(folder, u"text-XXXXXX.tmp"_s);
    const TUniqueTempFile sign(folder, u"text-XXXXXX.sgn"_s);
    {
        // The enclosing block ends before SignFile is called, so the file is closed and its
        // buffered bytes are written out by the time it is read by name.
        QFile file(data.Path());
        // A short write counts as a failure too; otherwise the signature would cover only part of
        // text.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size())
            throw EFileError(u"Не удалось записать файл «%1»"_s.arg(data.Path()));
    }
    m_wrapper.SignFile(data.Path(), false, false, sign.Path());
    QFile file(sign.Path());
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»"_s.arg(sign.Path()));
    return file.readAll();
}

// Reads the signatures the wrapper holds from its latest verification, so it must run straight
// after one, before the wrapper is used for another.
void TCryptoSigner::fillSignChecks(TSignCheckArray &checks)
{
    checks.clear();
    const int count = m_wrapper.GetSignCount();
    for (int i = 0; i < count; ++i) {
        const TSignInfo info = m_wrapper.GetSignInfo(i);
        TSignCheck check;
        check.Status = static_cast<int>(info.Status);
        check.Index = i;
        check.SignTime = QDateTime::fromSecsSinceEpoch(info.SigningTime, Qt::UTC);
        // Without a certificate, OwnerId and HasDepositoryEKU keep the values a new TSignCheck
        // starts with.
        if (info.Cert) {
            check.KeyId = info.Cert->KeyId;
            check.OwnerId = info.Cert->Owner;
            check.SignerName = info.Cert->Name;
            check.HasDepositoryEKU = m_wrapper.IsQVTCert(*info.Cert);
        } else {
            check.KeyId = QString::fromUtf16(kSignNoData);
            check.SignerName = QString::fromUtf16(kSignNoData);
        }
        checks << check;
    }
}

static TSignCheck SignCheckOfVerba(const TVerbaCheckRecord &record)
{
    TSignCheck check;
    check.KeyId = record.KeyId;
    check.SignerName = record.SignerName;
    check.Status = record.Verdict;
    check.Index = record.Number;
    // The packed DOS date and time: date in the high word, time in the low word.
    const quint32 packed = record.DosDateTime;
    // Seven bits of years since 1980, four of month, five of day. For 0x586F6DAF the high word
    // 0x586F gives 44, 3 and 15, that is 15 March 2024.
    const QDate date(int(1980 + (packed >> 25)), int((packed >> 21) & 0x0F),
                     int((packed >> 16) & 0x1F));
    // Seconds are stored halved to fit five bits: the low word 0x6DAF gives 13, 45 and 15, that is
    // 13:45:30.
    const QTime time(int((packed >> 11) & 0x1F), int((packed >> 5) & 0x3F),
                     int((packed & 0x1F) * 2));
    // A zero stamp has month 0 and day 0, which is no valid date, so it becomes midnight of 1
    // January of year 1. Stored seconds of 30 or 31 would give 60 or 62 and end there too.
    check.SignTime = date.isValid() && time.isValid() ? QDateTime(date, time)
                                                      : QDateTime(QDate(1, 1, 1), QTime(0, 0));
    check.OwnerId = record.KeyId;
    check.HasDepositoryEKU = true;
    return check;
}

void TCryptoSigner::VerifyFile(const QString &fileName, TSignCheckArray &checks, bool attached)
{
    // Cleared before anything can throw, so a failed verification leaves no verdicts of an earlier
    // file, and Passed answers false for the empty list.
    checks.clear();
    if (m_params.ValidataMode()) {
        if (attached)
            m_wrapper.VerifyAttached(fileName);
        else
            m_wrapper.CheckFileSign(fileName);
        fillSignChecks(checks);
        return;
    }
    QList<TVerbaCheckRecord> records;
    const int code = VerbaCheckFileSign(fileName, &records);
    // A non-zero code means the check as a whole failed, and no record is copied. The verdict on a
    // single signature travels in its record instead, as Status.
    if (code != 0)
        throw EVCertError(u"Ошибка проверки подписи файла «"_s + fileName + u"»\r"_s +
                              VerbaErrorText(code),
                          static_cast<uint32_t>(code));
    for (const TVerbaCheckRecord &record : records)
        checks << SignCheckOfVerba(record);
}

// Numbers the signatures from 1, while TSignCheck::Index from the wrapper starts at 0. Each entry
// opens with two "\r" to leave a blank line between entries; trimmed removes the pair before the
// first. An empty list gives an empty text.
QString TCryptoSigner::Report(const TSignCheckArray &checks)
{
    QString report;
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const TSignCheck &check = checks[i];
        report += u"\r"_s + u"\r%1. %2 - %3\rДата %4\r%5"_s.arg(
                                QString::number(i + 1), check.OwnerId, check.SignerName,
                                check.SignTime.toString(u"dd.MM.yyyy hh:mm:ss"_s) + u" GMT"_s,
                                check.Status == 0 ? u"Подпись верна"_s : u"Подпись неверна"_s);
    }
    return report.trimmed();
}

bool TCryptoSigner::Passed(const TSignCheckArray &checks, bool show)
{
    if (show)
        CryptoInfo(Report(checks));
    // all_of is true for an empty range, so the isEmpty test is what turns an empty list into
    // false.
    return !checks.isEmpty() && std::all_of(checks.begin(), checks.end(),
                                            [](const TSignCheck &c) { return c.Status == 0; });
}

void TCryptoSigner::VerifyMem(const QByteArray &text, const QByteArray &signature,
                              TSignCheckArray &checks)
{
    checks.clear();
    if (m_params.ValidataMode()) {
        m_wrapper.VerifyMem(text, signature);
        fillSignChecks(checks);
        return;
    }
    QList<TVerbaCheckRecord> records;
    const int code = VerbaCheckMem(text, signature, &records);
    if (code != 0)
        throw EVCertError(u"Ошибка проверки подписи\r"_s + VerbaErrorText(code),
                          static_cast<uint32_t>(code));
    for (const TVerbaCheckRecord &record : records)
        checks << SignCheckOfVerba(record);
}

// The index counts from 0 as in fillSignChecks and refers to the signatures the wrapper holds now,
// not to an array of verdicts kept from an earlier call.
TSignInfo TCryptoSigner::SignInfo(int index)
{
    return m_wrapper.GetSignInfo(index);
}

bool TCryptoSigner::IsFileSigned(const QString &fileName)
{
    return m_wrapper.IsFileSigned(fileName);
}

void TCryptoSigner::AttachSignFile(const QString &fileName, const QString &signFileName,
                                   const QString &outFileName)
{
    m_wrapper.AttachSignFile(fileName, signFileName, outFileName);
}

void TCryptoSigner::DetachSignFile(const QString &fileName, const QString &signFileName,
                                   const QString &outFileName)
{
    m_wrapper.DetachSignFile(fileName, signFileName, outFileName);
}

} // namespace tarn
