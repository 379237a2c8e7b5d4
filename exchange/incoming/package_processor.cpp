#include "package_processor.h"

#include "depository_sign.h"
#include "file_list.h"
#include "import_journal.h"
#include "order_receiver.h"
#include "parked_packages.h"
#include "receive_context.h"

#include <exchange/importers/doc_importer.h>
#include <exchange/importers/doc_importers.h>

#include <crypto/crypto_manager.h>
#include <crypto/vcert_errors.h>
#include <documents/filestore/file_store.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static qint64 packageLimitSetting(const QString &name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = SettingsStore()->GetStr(name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

qint64 MaxPackageBytes()
{
    return packageLimitSetting(u"RECEIVE_MAX_PACKAGE_BYTES"_s, qint64(512) << 20);
}

qint64 MaxUnpackedBytes()
{
    return packageLimitSetting(u"RECEIVE_MAX_UNPACKED_BYTES"_s, qint64(1) << 30);
}

qint64 MaxUnpackedFiles()
{
    return packageLimitSetting(u"RECEIVE_MAX_UNPACKED_FILES"_s, 10000);
}

bool IsIncomingPackageName(const QString &name)
{
    return name.endsWith(u".CRY"_s, Qt::CaseInsensitive)
        || name.endsWith(u".ZIP"_s, Qt::CaseInsensitive);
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

static QString packageErrorText(const std::exception &error)
{
    const auto *ours = dynamic_cast<const Exception *>(&error);
    return ours ? ours->Message() : QString::fromLocal8Bit(error.what());
}

// The run's folder is gone when the clerk reads the protocol: an error naming the package's
// saved copy names the package as it was received, and a file unpacked from it by its name.
static QString packageErrorWithoutRunPaths(QString error, const QString &runDir,
                                           const QString &saved, const QString &receivedName)
{
    if (!saved.isEmpty())
        error.replace(saved, receivedName);
    if (runDir.isEmpty())
        return error;
    const QRegularExpression underRun(QRegularExpression::escape(runDir) +
                                      u"(?:[^/\\s«»\"]+/)*"_s);
    return error.replace(underRun, QString());
}

TPackageProcessor::TPackageProcessor(TReceiveContext &context, TOrderReceiver &receiver)
    : m_context(context)
    , m_receiver(receiver)
{}

void TPackageProcessor::ProcessPackages(const TFileList &files)
{
    const TParamStore &settings = *SettingsStore();
    const bool onlyOnce = settings.GetStr(u"PROCCES_FILES_ONLY_ONCE"_s).isEmpty() ||
                          settings.GetBool(u"PROCCES_FILES_ONLY_ONCE"_s);
    for (int i = 0; i + 1 < files.Count(); i += 2) {
        ++m_packages;
        runPackage(files[i], files[i + 1], onlyOnce);
    }
}

void TPackageProcessor::runPackage(const QString &saved, const QString &receivedPath, bool onlyOnce)
{
    m_saved = saved;
    m_receivedName = QFileInfo(receivedPath).fileName();
    m_hash.clear();
    const size_t moves = m_context.MovesMark();
    QString error;
    QString action = u"IMPORT"_s;
    try {
        TSavepointScope savepoint;
        bool taken = false;
        TCryptoManager &crypto = m_receiver.Crypto();
        m_hash = crypto.IsInitialized() ? crypto.HashFile(saved) : QString();
        if (!m_hash.isEmpty() && IsPackageProcessed(m_hash, onlyOnce, m_context.ImportId())) {
            m_context.LogError(
                u"Пакет документов пропускается, поскольку уже был ранее обработан. Пакет "
                "проверяется на уникальность, если установлен параметр \"Обрабатывать входящие "
                "пакеты только один раз\" Параметры\\Ввод-вывод"_s);
        } else if (m_receivedName.isEmpty()) {
            m_context.LogError(u"Пакет документов пропускается, поскольку не имеет имени"_s);
        } else {
            RegisterPackage(m_receivedName);
            if (QFileInfo(saved).size() == 0)
                RefusePackage(saved, m_receivedName, u"CHECKSIZE"_s, u"Пустой файл"_s,
                              u"Получен пустой файл «%1» (0 байт)"_s.arg(m_receivedName));
            else if (!IsIncomingPackageName(m_receivedName))
                PutAsideUnknownFile(saved);
            else
                taken = ProcessPackage(saved);
        }
        savepoint.Release();
        if (taken)
            ++m_taken;
        return;
    } catch (const EPackageRefused &refused) {
        error = refused.Message();
        action = refused.Action();
    } catch (const std::exception &error_) {
        // A lost connection is no fault of the package: the run ends whole, and its packages
        // stay where they were for the next run.
        if (IsLostConnection(error_))
            throw;
        error = packageErrorText(error_);
    }
    // The savepoint has undone the package's rows; its files go back to where they were.
    m_context.UndoMovesSince(moves);
    ParkPackage(saved, m_receivedName, error, action);
}

// A package whose failure was not one of the pipeline's refusals (an importer that raised, a
// file that could not be stored) goes to BadDocumentsDir with a journal row of its own, and its
// message is marked handled: it is met once, and the packages behind it go on. Like a refused
// package it is kept there alone, not in the database.
void TPackageProcessor::ParkPackage(const QString &saved, const QString &receivedName,
                                    const QString &error, const QString &action)
{
    const QString name = receivedName.isEmpty() ? u"package"_s : receivedName;
    m_context.LogError(u"Пакет «%1» не загружен: %2"_s.arg(
        name, packageErrorWithoutRunPaths(error, m_context.TempDir(), saved, name)));
    // Kept once, in BadDocumentsDir: the journal's row names no stored file.
    TSavepointScope savepoint;
    const qint64 packageId = InsertImportPackage(m_context.ImportId());
    InsertImportAction(m_context.ImportId(), packageId, true, error, false, action);
    savepoint.Release();
    if (QFileInfo::exists(saved))
        MoveToBad(saved, name);
    m_context.LogLine(u"\tФайл помещен в папку «%1»"_s.arg(m_context.BadDocumentsDir()));
    m_context.CountFailedPackage();
}

void TPackageProcessor::RegisterPackage(const QString &receivedName)
{
    m_context.LogLine(u"Пакет документов "_s + receivedName);
    m_context.SetPackageId(InsertImportPackage(m_context.ImportId()));
}

// A package the run keeps (one it hands over, a file put aside) is stored as it came, under
// its received name and hash; a refused one is kept in BadDocumentsDir alone.
void TPackageProcessor::StorePackage()
{
    SetImportPackageFile(m_context.PackageId(),
                         StorePackageFile(m_saved, m_receivedName, m_hash));
}

// Not a package by its name: kept with the files no importer recognises, as it came.
void TPackageProcessor::PutAsideUnknownFile(const QString &saved)
{
    m_context.LogError(u"Файл «%1» не является пакетом документов: имя пакета оканчивается на "
                       ".CRY или .ZIP"_s.arg(m_receivedName));
    m_context.LogLine(u"\tФайл помещен в папку «%1»"_s.arg(m_context.UnknownFilesDir()));
    m_context.AddImportAction(m_context.PackageId(), true, u"Тип документа не определен"_s, false,
                              u"CHECKTYPE"_s);
    StorePackage();
    MoveTo(saved, m_context.UnknownFilesDir(), m_receivedName);
    m_context.CountUnknownFile();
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
    // Not for us, or not encrypted: a plain zip is a package too, read where it lies.
    QFile::remove(zipName);
    return false;
}

bool TPackageProcessor::ProcessPackage(const QString &saved)
{
    const QString runDir = m_context.TempDir();
    QDir().mkpath(runDir + u"zip"_s);
    const QString zipName = GetUniqueFileName(
        runDir + u"zip/"_s + QFileInfo(m_receivedName).completeBaseName() + u".ZIP"_s);
    // Whatever becomes of the package, its decrypted archive goes with this step.
    const auto dropDecrypted = qScopeGuard([&zipName] { QFile::remove(zipName); });
    if (!OpenArchive(saved, zipName))
        return false;
    const QString archive = m_decrypted ? zipName : saved;
    const QString folder = runDir + u"pkg-%1/"_s.arg(m_context.NextPackageNumber());
    TFileList entries;
    entries.PackageId = m_context.PackageId();
    const QString unpackError = Unpack(archive, folder, entries);
    if (!unpackError.isEmpty()) {
        QDir(folder).removeRecursively();
        RefusePackage(saved, m_receivedName, u"UNPACK"_s, u"Не удалось распаковать"_s,
                      u"Не удалось распаковать. %1"_s.arg(unpackError));
        return false;
    }
    if (!m_decrypted)
        m_context.LogLine(u"[Предупреждение] Расшифровка — не зашифровано"_s);
    m_context.LogLine(u"Распаковка — успешно"_s);
    m_context.AddImportAction(entries.PackageId, true, {}, true, u"UNPACK"_s);
    return CheckFiles(entries) && Import(entries);
}

// A package refused here is kept as it came: the received file goes to BadDocumentsDir, and
// what was decrypted of it stays in the run's folder, which goes with the run.
bool TPackageProcessor::OpenArchive(const QString &saved, const QString &zipName)
{
    TDecryptFailure decryptFailure;
    m_decrypted = Decrypt(saved, zipName, decryptFailure);
    if (m_decrypted) {
        m_context.LogLine(u"Расшифровка — успешно"_s);
        m_context.AddImportAction(m_context.PackageId(), true, {}, true, u"DECRYPT"_s);
    }
    QStringList names;
    if (GetZipFullNames(m_decrypted ? zipName : saved, names) != 0) {
        if (!m_decrypted) {
            RefusePackage(saved, m_receivedName, u"DECRYPT"_s, decryptFailure.LibraryText,
                          u"Не удалось расшифровать пакет. %1"_s.arg(decryptFailure.Message));
        } else {
            RefusePackage(saved, m_receivedName, u"UNPACK"_s, u"Не удалось распаковать"_s,
                          u"Не удалось распаковать"_s);
        }
        return false;
    }
    if (std::none_of(names.begin(), names.end(),
                     [](const QString &name) { return !name.endsWith(u'/'); })) {
        RefusePackage(saved, m_receivedName, u"UNPACK"_s, u"Пакет документов пуст"_s,
                      u"Пакет документов пуст"_s);
        return false;
    }
    return true;
}

QString TPackageProcessor::Unpack(const QString &zipName, const QString &folder, TFileList &entries)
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
    std::vector<TCheckedFile> files;
    const TCheckedFile *refusal = nullptr;
    for (int i = entries.Count() - 1; i >= 0; --i) {
        const QString file = entries[i];
        if (packageIsSignFile(file))
            continue;
        const QString sign = SignFileOf(file);
        if (crypto.ValidataMode() && crypto.UseAttachedSigns() && !QFileInfo::exists(sign) &&
            packageHasSignatureInside(crypto, file))
            crypto.DetachSignFile(file, ChangeFileExt(file, SignFileExt()), {});
        TCheckedFile &checked = files.emplace_back(TCheckedFile{i, std::nullopt});
        if (!m_receiver.CheckSigns) {
            m_context.LogLine(u"[Предупреждение] Подпись (ЭЦП ЖВТ) не проверяется"_s);
            continue;
        }
        checked.Verdict = CheckDepositorySign(crypto, file);
        if (checked.Verdict->Passed) {
            m_context.LogLine(u"Проверка подписи - ЭЦП ЖВТ верна"_s);
            continue;
        }
        m_context.LogError(u"Проверка подписи - %1"_s.arg(checked.Verdict->ErrorText));
        m_context.LogLine(u"Файл «%1» не принят"_s.arg(QFileInfo(file).fileName()));
        refusal = &checked;
        break;
    }
    if (refusal) {
        RefuseForSignature(files, refusal->Verdict->SignedByOwn);
        return false;
    }
    StoreFiles(entries, files);
    for (int i = entries.Count() - 1; i >= 0; --i) {
        if (packageIsSignFile(entries[i]))
            entries.Delete(i);
    }
    return true;
}

// The package is parked as it came, once, and nothing of it is stored: its message is marked
// handled, so it neither stays at its source nor comes back with every receive, and
// "Загрузить" takes it through these same checks once the certificates are in order. The
// journal keeps each file checked, without a stored file. Its decrypted files go with the
// run's folder.
void TPackageProcessor::RefuseForSignature(const std::vector<TCheckedFile> &files,
                                           bool signedByOwn)
{
    for (const TCheckedFile &file : files) {
        const qint64 impFileId = InsertImportFile(m_context.PackageId(), 0);
        if (!file.Verdict)
            continue;
        const bool passed = file.Verdict->Passed;
        m_context.AddImportAction(impFileId, false, passed ? u"Верная ЭЦП"_s : u"Неверная ЭЦП"_s,
                                  passed, u"SIGN"_s);
    }
    if (!signedByOwn)
        m_refusedForSignature = true;
    MoveToBad(m_saved, m_receivedName);
    m_context.LogLine(
        u"Пакет «%1» помещен в папку «%2»"_s.arg(m_receivedName, m_context.BadDocumentsDir()));
    m_context.CountFailedPackage();
    if (signedByOwn)
        m_context.LogError(
            u"Пакет содежит файл, подписанный Вашей Организацией. Вероятно это возвращенный "
            "пакет документов, не прошедший первичную проверку в ЖВТ. "_s);
}

// The package passed: it is stored, then each file (zipped unless it is a zip itself) with its
// signature, its journal row and the signatures its check found.
void TPackageProcessor::StoreFiles(TFileList &entries, const std::vector<TCheckedFile> &files)
{
    StorePackage();
    for (const TCheckedFile &checked : files) {
        const QString file = entries[checked.Index];
        const qint64 fileId =
            AddToFiles(file, u"IMP_DOC"_s, QFileInfo::exists(SignFileOf(file)),
                       QFileInfo(file).suffix().compare(u"zip"_s, Qt::CaseInsensitive) != 0);
        const qint64 impFileId = InsertImportFile(entries.PackageId, fileId);
        entries.SetFileID(checked.Index, fileId);
        entries.SetImpFileID(checked.Index, impFileId);
        if (!checked.Verdict)
            continue;
        RecordFileSigns(checked.Verdict->Signs, fileId);
        m_context.AddImportAction(impFileId, false, u"Верная ЭЦП"_s, true, u"SIGN"_s);
    }
}

bool TPackageProcessor::Import(TFileList &entries)
{
    m_context.SetCrypto(&m_receiver.Crypto());
    TDocImporter &importer = m_receiver.Importers().FindImporter(entries, &m_context);
    importer.Context = &m_context;
    const auto release = qScopeGuard([&importer] { importer.Context = nullptr; });
    m_context.SetPackageOutcome(TPackageOutcome::Imported);
    importer.Import(entries);
    switch (m_context.PackageOutcome()) {
    case TPackageOutcome::Receipt:
        MarkImportPackageImported(entries.PackageId);
        m_context.CountReceiptPackage();
        break;
    case TPackageOutcome::Refused:
        MarkImportPackageImported(entries.PackageId);
        m_context.CountRefusedPackage();
        break;
    case TPackageOutcome::Imported:
        MarkImportPackageImported(entries.PackageId);
        m_context.CountImportedPackage();
        break;
    }
    return true;
}

void TPackageProcessor::MoveToBad(const QString &file, const QString &targetName)
{
    // A package loaded again from the folder, or received again, lies there already.
    const QString parked = FindParkedCopy(m_context.BadDocumentsDir(), targetName, file);
    if (!parked.isEmpty()) {
        WriteLog(u"Пакет «%1» уже помещен в папку как «%2»"_s.arg(targetName, parked));
        return;
    }
    MoveTo(file, m_context.BadDocumentsDir(), targetName);
}

void TPackageProcessor::MoveTo(const QString &file, const QString &folder,
                               const QString &targetName)
{
    const QString target = GetUniqueFileName(folder + targetName);
    if (!MoveFileUnique(file, target))
        throw EFileError(u"Не удалось переместить файл «%1» в папку «%2»"_s.arg(file, folder));
    m_context.RecordMovedFile(file, target);
}

void TPackageProcessor::RefusePackage(const QString &file, const QString &targetName,
                                      const QString &action, const QString &reason,
                                      const QString &logText)
{
    m_context.LogError(logText);
    m_context.LogLine(u"\tФайл помещен в папку «%1»"_s.arg(m_context.BadDocumentsDir()));
    m_context.AddImportAction(m_context.PackageId(), true, reason, false, action);
    MoveToBad(file, targetName);
    m_context.CountFailedPackage();
}

} // namespace tarn
