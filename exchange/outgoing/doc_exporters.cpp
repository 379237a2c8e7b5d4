/*
 * Turns outgoing documents into encrypted packages in a work folder and later records those
 * packages in the database. The registry passes one shared collection through its exporters in
 * order; an exporter takes its documents out, puts their files on disk and calls Pack, which
 * attaches signatures, zips, encrypts and appends the result to the context's list. Inserts that
 * belong to a package are kept in it as closures, so the work has two phases on one context:
 * Export, then StorePackages. The work folder must outlive both, because the second phase still
 * reads the envelopes and new covering letters from it.
 */
#include "doc_exporters.h"

#include "file_name_provider.h"
#include "tranzit_processor.h"

#include <crypto/crypto_manager.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>

#include <foundation/core/program_dir.h>
#include <foundation/core/work_control.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Where ExtractStoredFile writes a file's detached signature, and where AttachSignFile reads
// it: the one extension constant, so ".SGN" and ".sgn" never name two files of one package.
QString ExportSignPath(const QString &path)
{
    return ChangeFileExt(path, SignFileExt());
}

QString ExportPath(const TExportContext &context, const QString &storedName)
{
    // A stored name came from outside once: only its plain file name becomes a path.
    return context.WorkDir + u'/' + PlainFileName(storedName);
}

// Both names are cleared first, so a signature left by an earlier file of the same name cannot end
// up beside this one.
void ExtractForExport(qint64 fileId, const QString &path)
{
    DeleteFileIfExists(path);
    DeleteFileIfExists(ExportSignPath(path));
    ExtractStoredFile(fileId, path, true, true);
}

} // namespace

TDocExporter::TDocExporter(TDocType docType, QString letter, QString fileType)
    : m_docType(docType)
    , m_letter(std::move(letter))
    , m_fileType(std::move(fileType))
{}

TDocExporter::~TDocExporter() = default;

bool TDocExporter::Accepts(const TDocumentItem &) const
{
    return true;
}

void TDocExporter::Process(TDocumentCollection &docs, const TExportContext &context)
{
    // The exporter object is reused from run to run, so the documents and paths of the previous
    // call are dropped before anything is taken.
    m_own.Clear();
    m_paths.clear();
    // Deleting entry i shifts only the entries after it, which this backward walk has already
    // visited. With matches at 0 and 2 of three, 2 goes first and index 0 still means the same
    // document.
    for (int i = docs.Count() - 1; i >= 0; --i) {
        const TDocumentItem &doc = docs.Items(i);
        if (doc.DocType() != m_docType || !Accepts(doc))
            continue;
        // Id and type are read before Delete, since doc may refer to the very entry being removed.
        m_own.Add(doc.DocId(), doc.DocType());
        docs.Delete(i);
    }
    if (m_own.Count() == 0)
        return;
    // One empty slot per own document lets SetDocPath assign by index; a slot never filled is
    // skipped when the files are deleted.
    m_paths = QStringList(m_own.Count(), QString());
    // A destructor does the deletion, so it happens both when Export returns and when it throws
    // halfway. It has to be declared before the Export call for that.
    struct TCleanUp
    {
        const TDocExporter &exporter;
        ~TCleanUp()
        {
            if (!SettingsStore()->GetBool(u"StoreTempFiles"_s))
                exporter.DeleteExtractedFiles();
        }
    } cleanUp{*this};
    Export(context);
}

void TDocExporter::DeleteExtractedFiles() const
{
    // Transit documents never set a path, so for them this loop has nothing to remove. Orders that
    // share a name repeat a path here, and removing a file already gone does no harm.
    for (const QString &path : m_paths) {
        if (path.isEmpty())
            continue;
        QFile::remove(path);
        QFile::remove(ExportSignPath(path));
    }
}

void TDocExporter::Pack(const std::vector<TPackFile> &files, const QList<int> &docIds,
                        const TExportContext &context, std::vector<std::function<void()>> writes,
                        std::vector<std::function<qint64()>> carriedFileWrites)
{
    // Nothing of the run is written or sent yet: a cancel here undoes it whole.
    if (WorkCancelled(context.Control))
        throw EAbort();
    // The number is that of the package about to be made: with two already in the list the line
    // says 3.
    ReportWork(context.Control, -1,
               u"Подготовка пакета документов %1"_s.arg(
                   context.Packages ? context.Packages->size() + 1 : 1));
    // Signatures come first because MakePackage zips the files as they stand on disk at that
    // moment.
    SignFiles(files, context);
    TOutgoingPackage package = MakePackage(files, context);
    package.DocIds = docIds;
    package.Writes = std::move(writes);
    package.CarriedFileWrites = std::move(carriedFileWrites);
    // An id of 0 marks a file that has no stored row yet, such as a new covering letter; its link
    // comes from CarriedFileWrites instead.
    for (const TPackFile &file : files) {
        if (file.FileId != 0)
            package.CarriedFileIds << file.FileId;
    }
    // Reached only when signing, zipping and encryption have all succeeded, so a failure adds no
    // half-made entry to the list.
    if (context.Packages)
        context.Packages->push_back(std::move(package));
}

// Expects the signature of every file to lie already at ExportSignPath, put there by extraction or
// by SignFile. The walk is from the last file to the first, so a transit's covering letter, which
// is pushed last, is handled and logged first.
void TDocExporter::SignFiles(const std::vector<TPackFile> &files,
                             const TExportContext &context) const
{
    const QString typeName = GetDocTypeDescription(m_docType);
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        context.Crypto->AttachSignFile(it->Path, ExportSignPath(it->Path), QString());
        if (context.Log)
            context.Log(u"\tДокумент: %1: %2"_s.arg(typeName, QFileInfo(it->Path).fileName()));
    }
}

TOutgoingPackage TDocExporter::MakePackage(const std::vector<TPackFile> &files,
                                           const TExportContext &context) const
{
    // An exporter without a fixed letter, like the one for plain files, borrows the first
    // character of the first file's name: "r12.xml" gives "r".
    QString letter = m_letter;
    if (letter.isEmpty() && !files.empty())
        letter = QFileInfo(files.front().Path).fileName().left(1);
    const QString zipName =
        PlainFileName(TypedFileNameProvider().GetFileName(u"PACKAGE"_s, letter, {}, u"00"_s));
    // With an empty name zipPath would point at the staging folder itself, so the export stops
    // here.
    if (zipName.isEmpty())
        throw Exception(u"Не задан шаблон имени файла типа PACKAGE"_s);
    // The zip and the envelope are made in a staging folder of their own, which goes with
    // whatever was made there (a zip of any extension); only a complete envelope is moved
    // beside the other packages under its ".CRY" name.
    QTemporaryDir staging(context.WorkDir + u"/pack-XXXXXX"_s);
    if (!staging.isValid())
        throw EFileError(u"Не удалось создать папку %1"_s.arg(staging.path()));
    const QString zipPath = staging.filePath(zipName);
    QStringList paths;
    for (const TPackFile &file : files)
        paths << file.Path;
    ZipFiles(paths, zipPath);
    context.Crypto->EncryptFileForDepository(zipPath);
    // The envelope is expected beside the zip with the extension swapped: a zip "K01.ZIP" would
    // give "K01.CRY".
    const QString envelope = ChangeFileExt(zipPath, u".CRY"_s);
    // QFile::rename refuses to overwrite an existing file, so a free name is asked for first; two
    // packages may well get the same name from the template.
    const QString target =
        GetUniqueFileName(context.WorkDir + u'/' + QFileInfo(envelope).fileName());
    if (!QFile::rename(envelope, target))
        throw EFileError(u"Не удалось переименовать файл %1 в %2"_s.arg(envelope, target));
    if (context.Log)
        context.Log(u"\tПакет документов "_s + QFileInfo(target).fileName());
    TOutgoingPackage package;
    package.Path = target;
    return package;
}

TOrderExporter::TOrderExporter()
    : TOrderExporter(u"K"_s, u"XML"_s)
{}

TOrderExporter::TOrderExporter(QString letter, QString fileType)
    : TDocExporter(TDocType::dtOrder, std::move(letter), std::move(fileType))
{}

QString TOrderExporter::GetFileName(const TDocumentItem &doc) const
{
    return TypedFileNameProvider().GetFileName(FileType(), Letter(), {},
                                               doc.GetOrderTypeId().left(2));
}

// Splits the orders into packages greedily, one pass per package. For "a.xml", "A.XML" and "b.xml"
// the first pass packs "a.xml" with "b.xml" and the second packs "A.XML" alone.
void TOrderExporter::Export(const TExportContext &context)
{
    const TDocumentCollection &docs = OwnDocs();
    std::vector<qint64> fileIds;
    QStringList paths;
    for (int i = 0; i < docs.Count(); ++i) {
        const qint64 fileId = GetDocFileId(docs.Items(i).DocId(), TDocFileRelation::dfrOrderXml);
        fileIds.push_back(fileId);
        paths << ExportPath(context, GetStoredFileName(fileId));
        // Registered before extraction, so the clean-up also finds files of a run that fails
        // midway.
        SetDocPath(i, paths.back());
    }
    // No package holds two files of one name (names compared without regard to case).
    std::vector<bool> placed(docs.Count(), false);
    int left = docs.Count();
    // Each pass starts with an empty name set and therefore places at least the first order still
    // waiting, so left always falls and the loop ends.
    while (left > 0) {
        QSet<QString> names;
        std::vector<TPackFile> group;
        QList<int> docIds;
        for (int i = 0; i < docs.Count(); ++i) {
            const QString name = QFileInfo(paths[i]).fileName().toUpper();
            if (placed[i] || names.contains(name))
                continue;
            // Extraction waits for the order's own pass: orders of one name share one path, and by
            // now the earlier file has been packed and may be overwritten.
            ExtractForExport(fileIds[i], paths[i]);
            names.insert(name);
            group.push_back({paths[i], fileIds[i]});
            docIds << docs.Items(i).DocId();
            placed[i] = true;
            --left;
        }
        Pack(group, docIds, context);
    }
}

TAdviceExporter::TAdviceExporter()
    : TOrderExporter(u"P"_s, u"ASADVXML"_s)
{}

bool TAdviceExporter::Accepts(const TDocumentItem &doc) const
{
    // The registry asks every exporter about any document: only an order has a descriptor.
    return doc.DocType() == TDocType::dtOrder && doc.GetOrderDescId() == 202;
}

TTranzitExporter::TTranzitExporter()
    : TDocExporter(TDocType::dtTranzit, u"W"_s, {})
{}

QString TTranzitExporter::GetFileName(const TDocumentItem &) const
{
    return {};
}

// Makes one package per transit document. An answer takes the stored letter and signs it again;
// any other document collects its files, builds a new letter and leaves the inserts for
// StorePackages.
void TTranzitExporter::Export(const TExportContext &context)
{
    const TDocumentCollection &docs = OwnDocs();
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumentItem &doc = docs.Items(i);
        // The letter keeps its fixed name in a folder of this document alone.
        QString folderName =
            PlainFileName(TypedFileNameProvider().GetFileName(u"TRZT"_s, u"W"_s, {}, u"00"_s));
        // Without a name the path would be the work folder itself, so the document id supplies
        // one: document 57 gets "trzt-57".
        if (folderName.isEmpty())
            folderName = u"trzt-%1"_s.arg(doc.DocId());
        const QString folder = GetUniqueFileName(context.WorkDir + u'/' + folderName);
        if (!QDir().mkpath(folder))
            throw EFileError(u"Не удалось создать папку %1"_s.arg(folder));
        // Nothing here is deleted by the exporter: the stored copy of the letter is read when
        // the package is stored, and the run's folder goes with all of it.
        const QString letter = folder + u"/WINF.XML"_s;
        std::vector<TPackFile> files;
        std::vector<std::function<void()>> writes;
        std::function<qint64()> storeLetter;
        // An answer's package carries the stored letter itself, linked like any stored file.
        qint64 letterFileId = 0;
        const TDocStatus status = doc.GetDocStatus();
        if (status == TDocStatus::dsReceived || status == TDocStatus::dsAgreed ||
            status == TDocStatus::dsRECEIVEDERR) {
            const QVariant last =
                GetSQLValueFmt(u"select max(file_id) from doc_file where doc_id = :doc "
                               "and relation_type = 'CVR_LET'"_s,
                               {{u"doc"_s, doc.DocId()}});
            // max() over no rows still returns one row holding null, so a missing letter shows up
            // here and not as an empty result.
            if (last.isNull() || last.toLongLong() <= 0)
                throw Exception(u"Не найдено сопроводительное письмо документа (doc_id = %1)"_s.arg(
                    doc.DocId()));
            letterFileId = last.toLongLong();
            ExtractStoredFile(letterFileId, letter, true, false);
            context.Crypto->SignFile(letter, false);
        } else {
            TTranzitProcessor processor(doc.DocId());
            files = processor.CollectFiles(folder, *context.Crypto);
            // The folder is new, so a file under the letter's name could only come from
            // CollectFiles; it is cleared before the letter is built.
            DeleteFileIfExists(letter);
            DeleteFileIfExists(ExportSignPath(letter));
            processor.BuildCoveringLetter(SettingsStore()->GetBool(u"TestMessages"_s), letter);
            context.Crypto->SignFile(letter, false);
            // The letter is stored as signed here, before packing attaches its signature.
            const QString kept = folder + u"/stored/WINF.XML"_s;
            if (!QDir().mkpath(folder + u"/stored"_s) || !QFile::copy(letter, kept) ||
                !QFile::copy(ExportSignPath(letter), ExportSignPath(kept)))
                throw EFileError(u"Не удалось скопировать файл %1"_s.arg(letter));
            // The writes are moved out because processor ends with this block, while they run
            // later in StorePackages.
            writes = processor.TakePendingWrites();
            // Stored with the package, which is linked to it as to every file it carries.
            storeLetter = [kept, docId = doc.DocId()] {
                const qint64 fileId = AddToFiles(kept, u"CVR_LET"_s, true, true);
                ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) "
                           "values (:doc, :file, 'CVR_LET')"_s,
                           {{u"doc"_s, docId}, {u"file"_s, fileId}});
                return fileId;
            };
        }
        // For an answer with stored letter 815 Pack links 815 directly; a new letter goes in with
        // 0 and is linked by the id storeLetter returns.
        files.push_back({letter, letterFileId});
        std::vector<std::function<qint64()>> carried;
        if (storeLetter)
            carried.push_back(std::move(storeLetter));
        Pack(files, {doc.DocId()}, context, std::move(writes), std::move(carried));
    }
}

TFileExporter::TFileExporter()
    : TDocExporter(TDocType::dtFiles, {}, {})
{}

// Tries the type's template, then the stored name, then "file". For "r12.xml" the template
// receives the letter "r" and the extension ".xml"; a name without a suffix passes an empty
// extension.
QString TFileExporter::GetFileName(const TDocumentItem &doc) const
{
    const QString stored =
        PlainFileName(GetStoredFileName(GetDocFileId(doc.DocId(), TDocFileRelation::dfrFiles)));
    const QString suffix = QFileInfo(stored).suffix();
    const QString typed = TypedFileNameProvider().GetFileName(
        doc.GetOrderTypeId(), stored.left(1), suffix.isEmpty() ? QString() : u'.' + suffix,
        u"00"_s);
    // A type without a name template names nothing: the file keeps its own name rather than
    // become the bare folder.
    if (!typed.isEmpty())
        return typed;
    return stored.isEmpty() ? u"file"_s : stored;
}

void TFileExporter::Export(const TExportContext &context)
{
    const TDocumentCollection &docs = OwnDocs();
    for (int i = 0; i < docs.Count(); ++i) {
        const TDocumentItem &doc = docs.Items(i);
        const qint64 fileId = GetDocFileId(doc.DocId(), TDocFileRelation::dfrFiles);
        const QString path = ExportPath(context, GetFileName(doc));
        SetDocPath(i, path);
        ExtractForExport(fileId, path);
        Pack({{path, fileId}}, {doc.DocId()}, context);
    }
}

TDocExporters::TDocExporters()
{
    // The advice exporter must precede the general one, which accepts any order and would
    // otherwise take those of descriptor 202 too.
    m_exporters.push_back(std::make_unique<TAdviceExporter>());
    m_exporters.push_back(std::make_unique<TOrderExporter>());
    m_exporters.push_back(std::make_unique<TTranzitExporter>());
    m_exporters.push_back(std::make_unique<TFileExporter>());
}

TDocExporters::~TDocExporters() = default;

void TDocExporters::Export(TDocumentCollection &docs, const TExportContext &context)
{
    if (context.Log)
        context.Log(u"Документы:"_s);
    for (const auto &exporter : m_exporters) {
        if (docs.Count() == 0)
            break;
        exporter->Process(docs, context);
    }
    // Packages made before this point stay in the context's list; the message names just the first
    // document left over.
    if (docs.Count() > 0)
        throw Exception(u"Exporter not found (doc_id = %1)"_s.arg(docs.Items(0).DocId()));
}

// Meant to run once per list, since a second call would repeat every write. The order matters: the
// links need the ids of both the carried files and the package. A package carrying 11 and 12 plus
// a letter stored as 40, itself stored as 41, gets the links 41-11, 41-12 and 41-40.
void TDocExporters::StorePackages(const TExportContext &context)
{
    if (!context.Packages)
        return;
    for (TOutgoingPackage &package : *context.Packages) {
        if (context.BeforePackageWrites)
            context.BeforePackageWrites();
        for (const auto &write : package.Writes)
            write();
        for (const auto &store : package.CarriedFileWrites)
            package.CarriedFileIds << store();
        package.FileId = AddToFiles(package.Path, u"PACKAGE"_s, false, false);
        for (qint64 fileId : std::as_const(package.CarriedFileIds)) {
            ExecSQLFmt(u"insert into file_file (file1_id, file2_id, file_file_rel_type) "
                       "values (:package, :file, 'PED')"_s,
                       {{u"package"_s, package.FileId}, {u"file"_s, fileId}});
        }
    }
}

QString TDocExporters::GetExportFileName(int docId) const
{
    const TDocumentItem doc(docId, TDocType::dtUnknown);
    for (const auto &exporter : m_exporters) {
        if (exporter->Accepts(doc))
            return exporter->GetFileName(doc);
    }
    return {};
}

TDocExporters &GetDocExporters()
{
    static TDocExporters exporters;
    return exporters;
}

} // namespace tarn
