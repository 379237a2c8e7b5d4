/*
 * Unpacks a delivery of archived documents according to its covering letter. CanImport finds the
 * letter and keeps its index, which Import needs, so both must be called on the same object with
 * the same list. Import first turns each DOC element into an entry through describe, which
 * resolves the file within the package, and only then lets save move the files into the delivery
 * folder. Moves are recorded in Context for the rollback, and parameter files are loaded from
 * their new place.
 */
#include "archive_doc_importer.h"

#include "importer_file_checks.h"
#include "importer_log.h"

#include <exchange/incoming/file_list.h>
#include <exchange/incoming/receive_context.h>

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <xml/document_loader.h>
#include <xml/xml_doc_helper.h>

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kArchiveLetterName = u"WINF.XML"_s;

// One file of the delivery as its letter describes it.
struct TArchiveDocImporter::TArchiveEntry
{
    QString Path;      // the package's file
    QString DocType;   // DOC_TYPE
    QString Title;     // what the log calls it
    QString Extension; // the saved file's, with its dot
};

bool TArchiveDocImporter::CanImport(const TFileList &files)
{
    // Reset first, so that an index found in an earlier package cannot be used for this one.
    m_winfIndex = -1;
    for (int i = 0; i < files.Count(); ++i) {
        if (QFileInfo(files[i]).fileName().compare(kArchiveLetterName, Qt::CaseInsensitive) != 0)
            continue;
        TXMLDocHelper letter;
        if (LoadXmlQuietly(letter, files[i]) &&
            letter.GetDocumentElement().NodeName().compare(u"DOCS_ON_DEMAND"_s,
                                                           Qt::CaseInsensitive) == 0)
            m_winfIndex = i;
        // The first file bearing the letter's name decides. If it does not parse or has another
        // root, the package is refused without trying a second file of that name.
        return m_winfIndex >= 0;
    }
    return false;
}

QString TArchiveDocImporter::GetFileNameByName(const QString &name) const
{
    // Only the package's own files: the letter's text never becomes a path.
    const QString wanted = QFileInfo(name).fileName();
    // While m_files is null the loop does not run and the lookup throws for any name. During an
    // import "docs/a.xml" in the letter finds the package's "A.XML", because folders and case are
    // ignored.
    for (int i = 0; m_files && i < m_files->Count(); ++i) {
        // An empty name matches nothing, so a DOC without a file name ends in the exception below.
        if (!wanted.isEmpty() &&
            QFileInfo((*m_files)[i]).fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return (*m_files)[i];
    }
    throw Exception(u"GetFileNameByName: В пакете не найден описанный файл \"%1\""_s.arg(name));
}

// The name of the order kind whose template writes documents of that root element; '' when
// no template has that name.
static QString archiveKindTitle(const QString &rootName)
{
    // Several order kinds may share a template; the first row returned gives the title.
    TQuerySlot slot;
    TQVTQuery &kinds = slot.Open(
        u"select oc.order_name from order_codes oc "
        u"inner join order_descriptors od on oc.order_type_id = od.order_type_id "
        u"inner join xml_templates xt on od.xml_template_id = xt.xml_template_id "
        u"where xt.xml_template_name = :root"_s,
        {{u"root"_s, rootName}});
    return kinds.Eof() ? QString() : kinds.FieldByName(u"order_name"_s).AsString();
}

TArchiveDocImporter::TArchiveEntry TArchiveDocImporter::describe(const TXMLDocHelper &letter,
                                                                 TXMLNode doc) const
{
    TArchiveEntry entry;
    entry.Path = GetFileNameByName(letter.GetNodeValue(doc, u"FILE_NAME"_s, false));
    entry.DocType = letter.GetNodeValue(doc, u"DOC_TYPE"_s, false);
    if (entry.DocType == u"TRZT_WRD"_s) {
        entry.Title = u"Генеральное соглашение"_s;
        entry.Extension = u".RTF"_s;
    } else if (entry.DocType == u"TRZT_PRM"_s) {
        // The title of a parameter file comes from its own root element, not from the letter, so
        // the file has to be parsed here while it is still at its original path.
        TXMLDocHelper parameters;
        LoadXmlQuietly(parameters, entry.Path);
        entry.Title = archiveKindTitle(parameters.GetDocumentElement().NodeName());
        entry.Extension = u".XML"_s;
    } else {
        // A kind without a rule keeps its file's own extension and is called by its kind.
        entry.Title = entry.DocType;
        entry.Extension = FileExtension(entry.Path);
    }
    return entry;
}

// A move the run's rollback puts back.
static QString archiveMove(TReceiveContext *context, const QString &source, const QString &target)
{
    // An existing file is not overwritten: the free name chosen here is the one moved to, recorded
    // and returned, and callers must go on with it instead of target.
    const QString unique = GetUniqueFileName(target);
    if (!MoveFileUnique(source, unique))
        throw EFileError(u"Не удалось переместить файл «%1» в «%2»"_s.arg(source, unique));
    // Recorded only after the move succeeded, so that the rollback does not try to return a file
    // that never left.
    if (context)
        context->RecordMovedFile(source, unique);
    return unique;
}

void TArchiveDocImporter::save(const TArchiveEntry &entry)
{
    const QFileInfo source(entry.Path);
    // Only the last extension is replaced: "a.b.dat" with ".RTF" is saved as "a.b.RTF".
    const QString saved = archiveMove(
        Context, entry.Path, m_deliveryDir + source.completeBaseName() + entry.Extension);
    // The signature is looked for beside the original path, since the move above took only the
    // document.
    const QString sign = SignFileOf(entry.Path);
    // The signature takes its base name from the saved file, not the source. If the document had
    // to be renamed to stay unique, the signature follows it and the two still belong together.
    if (QFileInfo::exists(sign))
        archiveMove(Context, sign,
                    m_deliveryDir + QFileInfo(saved).completeBaseName() + SignFileExt());
    LogImportLine(Context,
                  u"- Документ \"%1\" сохранен в файл \"%2\" "_s.arg(entry.Title, saved));
    if (entry.DocType != u"TRZT_PRM"_s)
        return;
    // The source path is gone by now, so the document is loaded from the saved copy.
    const int docId = LoadDocumentFromXML(saved, true);
    LogImportLine(Context, u"  и загружен в %1 под номером \"%2\", датой %3 "_s.arg(
                                u"ПО \"Тивер\""_s, GetDocNum(docId),
                                GetDocDate(docId).date().toString(u"dd.MM.yyyy"_s)));
}

void TArchiveDocImporter::Import(TFileList &files)
{
    TDocImporter::Import(files);
    LogImportLine(Context, u"Электронные документы из архива ЖВТ"_s);
    m_files = &files;
    // Clearing the cached folder gives an importer object that is used again a new folder for this
    // delivery.
    m_deliveryDir.clear();
    TXMLDocHelper letter;
    LoadXmlQuietly(letter, files[m_winfIndex]);
    // Every described file is found before the first is saved.
    std::vector<TArchiveEntry> entries;
    // Siblings of other names are skipped and do not end the walk, so DOC elements may be mixed
    // with others.
    for (TXMLNode doc = letter.SelectNode(letter.GetDocumentElement(), u"DOC"_s, false, 1);
         !doc.IsNull(); doc = doc.NextSiblingElement()) {
        if (doc.NodeName() == u"DOC"_s)
            entries.push_back(describe(letter, doc));
    }
    // The folder is created only once all descriptions succeeded, so a letter naming an absent
    // file leaves no empty folder behind.
    m_deliveryDir = GetTargetDir();
    QDir().mkpath(m_deliveryDir);
    for (const TArchiveEntry &entry : entries)
        save(entry);
    m_files = nullptr;
}

QString TArchiveDocImporter::GetTargetDir()
{
    // The time is taken once and kept, so later calls return the same folder even when the import
    // runs past the second. Two deliveries within one second share a folder, where the unique
    // names keep their files apart.
    if (m_deliveryDir.isEmpty()) {
        // The program's date separator "." keeps the delivery one folder deep.
        m_deliveryDir = TargetDirSetting(u"ArchiveDocumentsDir"_s) +
                        QDateTime::currentDateTime().toString(u"yyyy.MM.dd_HH-mm-ss"_s) + u'/';
    }
    return m_deliveryDir;
}

QString TArchiveDocImporter::GetCaption()
{
    return u"Архивные документы"_s;
}

} // namespace tarn
