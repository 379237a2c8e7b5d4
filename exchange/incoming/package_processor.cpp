#include "package_processor.h"

#include "file_list.h"
#include "import_journal.h"
#include "order_receiver.h"

#include <exchange/importers/doc_importer.h>
#include <exchange/importers/doc_importers.h>

#include <crypto/crypto_manager.h>
#include <crypto/vcert_errors.h>
#include <documents/filestore/file_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static qint64 packageLimitSetting(const QString &name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = SettingsStore()->GetStr(name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

qint64 MaxUnpackedBytes()
{
    return packageLimitSetting(u"RECEIVE_MAX_UNPACKED_BYTES"_s, qint64(1) << 30);
}

qint64 MaxUnpackedFiles()
{
    return packageLimitSetting(u"RECEIVE_MAX_UNPACKED_FILES"_s, 10000);
}

static bool packageIsSignFile(const QString &name)
{
    return name.endsWith(SignFileExt(), Qt::CaseInsensitive);
}

// A file the library cannot read as signed carries no signature inside; its check says so.
static bool packageHasSignatureInside(TCryptoManager &crypto, const QString &file)
{
    try {
        return crypto.IsFileSigned(file);
    } catch (const Exception &) {
        return false;
    }
}

TPackageProcessor::TPackageProcessor(TOrderReceiver &receiver)
    : m_receiver(receiver)
{}

void TPackageProcessor::ProcessPackages(const TFileList &files)
{
    const TParamStore &settings = *SettingsStore();
    const bool onlyOnce = settings.GetStr(u"PROCCES_FILES_ONLY_ONCE"_s).isEmpty()
        || settings.GetBool(u"PROCCES_FILES_ONLY_ONCE"_s);
    TCryptoManager &crypto = m_receiver.Crypto();
    for (int i = 0; i + 1 < files.Count(); i += 2) {
        const QString saved = files[i];
        const QString receivedName = QFileInfo(files[i + 1]).fileName();
        m_hash = crypto.IsInitialized() ? crypto.HashFile(saved) : QString();
        if (!m_hash.isEmpty() && IsPackageProcessed(m_hash, onlyOnce, m_receiver.m_importId)) {
            m_receiver.LogError(
                u"Пакет документов пропускается, поскольку уже был ранее обработан. Пакет "
                "проверяется на уникальность, если установлен параметр \"Обрабатывать входящие "
                "пакеты только один раз\" Параметры\\Ввод-вывод"_s);
            continue;
        }
        if (receivedName.isEmpty()) {
            m_receiver.LogError(u"Пакет документов пропускается, поскольку не имеет имени"_s);
            continue;
        }
        RegisterPackage(saved, receivedName, m_hash);
        m_receiver.m_packageName = files[i + 1];
        ProcessPackage(saved);
    }
}

void TPackageProcessor::RegisterPackage(const QString &saved, const QString &receivedName,
                                        const QString &hash)
{
    m_receiver.LogLine(u"Пакет документов "_s + receivedName);
    m_receiver.m_packageId = InsertImportPackage(m_receiver.m_importId);
    const qint64 fileId = AddToFiles(saved, u"IMP_PKG"_s, false, false);
    SetImportPackageFile(m_receiver.m_packageId, fileId, receivedName, hash);
}

bool TPackageProcessor::Decrypt(const QString &saved, const QString &zipName,
                                TDecryptFailure &failure)
{
    try {
        m_receiver.Crypto().DecryptFileTo(saved, zipName);
        return true;
    } catch (const EAbort &) {
        throw;
    } catch (const EVCertError &e) {
        failure.Message = e.Message();
        failure.LibraryText =
            e.Code() != 0 ? m_receiver.Crypto().ResultCodeText(e.Code()) : e.Message();
    } catch (const Exception &e) {
        failure.Message = e.Message();
        failure.LibraryText = e.Message();
    }
    // Not for us, or not encrypted: a plain zip is a package too.
    QFile::remove(zipName);
    if (!QFile::copy(saved, zipName))
        throw EFileError(u"Не удалось скопировать файл «%1»"_s.arg(saved));
    return false;
}

void TPackageProcessor::ProcessPackage(const QString &saved)
{
    m_saved = saved;
    const QString runDir = m_receiver.TempDir();
    const QString receivedName = QFileInfo(m_receiver.m_packageName).fileName();
    QDir().mkpath(runDir + u"zip"_s);
    const QString zipName = GetUniqueFileName(runDir + u"zip/"_s
                                              + QFileInfo(receivedName).completeBaseName()
                                              + u".ZIP"_s);
    if (!OpenArchive(saved, zipName, receivedName))
        return;
    const QString badZipName = QFileInfo(receivedName).completeBaseName() + u".zip"_s;
    const QString folder = runDir + u"pkg-%1/"_s.arg(++m_receiver.m_packageCount);
    TFileList entries;
    entries.PackageId = m_receiver.m_packageId;
    const QString unpackError = Unpack(zipName, folder, entries);
    if (!unpackError.isEmpty()) {
        QDir(folder).removeRecursively();
        RefusePackage(zipName, badZipName, u"UNPACK"_s, u"Не удалось распаковать"_s,
                      u"Не удалось распаковать. %1"_s.arg(unpackError));
        return;
    }
    if (!m_decrypted)
        m_receiver.LogLine(u"[Предупреждение] Расшифровка — не зашифровано"_s);
    m_receiver.LogLine(u"Распаковка — успешно"_s);
    m_receiver.AddImportAction(entries.PackageId, true, {}, true, u"UNPACK"_s);
    if (CheckFiles(entries))
        Import(entries);
}

bool TPackageProcessor::OpenArchive(const QString &saved, const QString &zipName,
                                    const QString &receivedName)
{
    TDecryptFailure decryptFailure;
    m_decrypted = Decrypt(saved, zipName, decryptFailure);
    if (m_decrypted) {
        m_receiver.LogLine(u"Расшифровка — успешно"_s);
        m_receiver.AddImportAction(m_receiver.m_packageId, true, {}, true, u"DECRYPT"_s);
    }
    const QString badZipName = QFileInfo(receivedName).completeBaseName() + u".zip"_s;
    QStringList names;
    if (GetZipFullNames(zipName, names) != 0) {
        if (!m_decrypted) {
            RefusePackage(saved, receivedName, u"DECRYPT"_s, decryptFailure.LibraryText,
                          u"Не удалось расшифровать пакет. %1"_s.arg(decryptFailure.Message));
        } else {
            RefusePackage(zipName, badZipName, u"UNPACK"_s, u"Не удалось распаковать"_s,
                          u"Не удалось распаковать"_s);
        }
        return false;
    }
    if (std::none_of(names.begin(), names.end(),
                     [](const QString &name) { return !name.endsWith(u'/'); })) {
        RefusePackage(zipName, badZipName, u"UNPACK"_s, u"Пакет документов пуст"_s,
                      u"Пакет документов пуст"_s);
        return false;
    }
    return true;
}

QString TPackageProcessor::Unpack(const QString &zipName, const QString &folder,
                                  TFileList &entries)
{
    try {
        const int status = UnzipAllLimited(zipName, folder, {},
                                           TUnzipLimits{MaxUnpackedBytes(), MaxUnpackedFiles()});
        if (status != 0)
            return u"Архив поврежден"_s;
    } catch (const EZipError &e) {
        return e.Message();
    }
    QStringList names;
    GetZipFullNames(zipName, names);
    for (const QString &name : std::as_const(names)) {
        if (!name.endsWith(u'/'))
            entries.Add(folder + name);
    }
    return {};
}

bool TPackageProcessor::CheckFiles(TFileList &entries)
{
    TCryptoManager &crypto = m_receiver.Crypto();
    bool refused = false;
    bool signedByOwn = false;
    for (int i = entries.Count() - 1; i >= 0; --i) {
        const QString file = entries[i];
        if (packageIsSignFile(file))
            continue;
        const QString sign = SignFileOf(file);
        if (crypto.ValidataMode() && crypto.UseAttachedSigns() && !QFileInfo::exists(sign)
            && packageHasSignatureInside(crypto, file))
            crypto.DetachSignFile(file, ChangeFileExt(file, SignFileExt()), {});
        m_receiver.m_fileId = AddToFiles(file, u"IMP_DOC"_s, QFileInfo::exists(SignFileOf(file)),
                                         QFileInfo(file).suffix().compare(u"zip"_s,
                                                                          Qt::CaseInsensitive)
                                             != 0);
        m_receiver.m_impFileId = InsertImportFile(entries.PackageId, m_receiver.m_fileId);
        entries.SetFileID(i, m_receiver.m_fileId);
        entries.SetImpFileID(i, m_receiver.m_impFileId);
        if (!m_receiver.CheckSigns) {
            m_receiver.LogLine(u"[Предупреждение] Подпись (ЭЦП ЖВТ) не проверяется"_s);
            continue;
        }
        QString errorText;
        bool own = false;
        if (m_receiver.CheckDepositorySign(file, errorText, own)) {
            m_receiver.LogLine(u"Проверка подписи - ЭЦП ЖВТ верна"_s);
            m_receiver.AddImportAction(m_receiver.m_impFileId, false, u"Верная ЭЦП"_s, true,
                                       u"SIGN"_s);
            continue;
        }
        m_receiver.LogError(u"Проверка подписи - %1"_s.arg(errorText));
        m_receiver.LogLine(u"Файл «%1» помещен в папку «%2»"_s.arg(QFileInfo(file).fileName(),
                                                                   m_receiver.BadDocumentsDir()));
        m_receiver.AddImportAction(m_receiver.m_impFileId, false, u"Неверная ЭЦП"_s, false,
                                   u"SIGN"_s);
        RefuseFile(file);
        refused = true;
        signedByOwn = own;
        if (!own)
            m_receiver.m_keepUnread = true;
        break;
    }
    if (refused && signedByOwn) {
        m_receiver.LogError(
            u"Пакет содежит файл, подписанный Вашей Организацией. Вероятно это возвращенный "
            "пакет документов, не прошедший первичную проверку в ЖВТ. "_s);
        return false;
    }
    for (int i = entries.Count() - 1; i >= 0; --i) {
        if (packageIsSignFile(entries[i]))
            entries.Delete(i);
    }
    return !refused;
}

void TPackageProcessor::RefuseFile(const QString &file)
{
    const QString sign = SignFileOf(file);
    MoveToBad(file, QFileInfo(file).fileName());
    if (QFileInfo::exists(sign))
        MoveToBad(sign, QFileInfo(sign).fileName());
}

void TPackageProcessor::Import(TFileList &entries)
{
    TDocImporters &importers = m_receiver.m_importers ? *m_receiver.m_importers : DocImporters();
    try {
        TDocImporter &importer = importers.FindImporter(entries);
        importer.Receiver = &m_receiver;
        importer.Import(entries);
    } catch (const std::exception &e) {
        // Remembered so that the run, once rolled back, can park this package alone.
        auto poison = std::make_unique<TOrderReceiver::TPoisonPackage>();
        poison->Message = m_receiver.m_currentMessage;
        poison->ReceivedName = QFileInfo(m_receiver.m_packageName).fileName();
        poison->SavedFile = m_saved;
        poison->Hash = m_hash;
        const auto *ours = dynamic_cast<const Exception *>(&e);
        poison->Error = ours ? ours->Message() : QString::fromLocal8Bit(e.what());
        m_receiver.m_poison = std::move(poison);
        throw;
    }
    MarkImportPackageImported(entries.PackageId);
    ++m_receiver.m_processedPackages;
}

void TPackageProcessor::MoveToBad(const QString &file, const QString &targetName)
{
    const QString target = GetUniqueFileName(m_receiver.BadDocumentsDir() + targetName);
    if (!MoveFileUnique(file, target))
        throw EFileError(u"Не удалось переместить файл «%1» в папку «%2»"_s.arg(
            file, m_receiver.BadDocumentsDir()));
    m_receiver.RecordMovedFile(file, target);
}

void TPackageProcessor::RefusePackage(const QString &file, const QString &targetName,
                                      const QString &action, const QString &reason,
                                      const QString &logText)
{
    m_receiver.LogError(logText);
    m_receiver.LogLine(u"\tФайл помещен в папку «%1»"_s.arg(m_receiver.BadDocumentsDir()));
    m_receiver.AddImportAction(m_receiver.m_packageId, true, reason, false, action);
    MoveToBad(file, targetName);
}

} // namespace tarn
