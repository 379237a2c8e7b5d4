#include "document_manager.h"

#include "doc_widgets.h"

#include <documents/blob/blob_fields.h>
#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/last_user_folder.h>
#include <foundation/system/file_utils.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static constexpr TUnzipLimits kSavedReportUnzipLimits{512LL * 1024 * 1024, 10000};

// The viewer's road for the bodies saved: the program installs it, an unset one refuses.
static const auto &savingOpenFetched(const TDocManagerParts &parts)
{
    if (!parts.Presenter.OpenFetched)
        throw EInfoException(u"Сохранение документа невозможно: в программе не подключено окно "
                             u"подготовки документа."_s);
    return parts.Presenter.OpenFetched;
}

// body copied as target through a temporary file beside it, readable by the user alone:
// what was received is the clerk's alone wherever he puts it. cancelled is asked between the
// chunks (EAbort); target stays as it was unless the copy is whole.
static void savingCopyFile(const QString &body, const QString &target,
                           const std::function<bool()> &cancelled)
{
    QFile in(body);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(body, in.errorString()));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(target, out.errorString()));
    KeepFileOwnerOnly(out);
    QByteArray chunk(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        if (cancelled && cancelled())
            throw EAbort();
        const qint64 read = in.read(chunk.data(), chunk.size());
        if (read < 0)
            throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(body, in.errorString()));
        if (read == 0)
            break;
        if (out.write(chunk.constData(), read) != read)
            throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(target, out.errorString()));
    }
    if (!out.commit())
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(target, out.errorString()));
}

// On the viewer's worker: the report's package taken out into work, unpacked into folder (the
// entries' names checked before anything is written: none leads out of folder) and kept there
// with its signature, under its own name. The package's path in work.
static QString savingReportPackage(int docId, const QString &work, const QString &folder,
                                   const std::function<bool()> &cancelled)
{
    const qint64 fileId = GetDocFileId(docId, TDocFileRelation::dfrReport);
    const QString name = PlainFileName(GetStoredFileName(fileId));
    const QString package = QDir(work).filePath(name.isEmpty() ? u"report.zip"_s : name);
    ExtractStoredFile(fileId, package, false, true, cancelled);
    UnzipAllLimited(package, folder, {}, kSavedReportUnzipLimits, cancelled);
    for (const QString &file : {package, ChangeFileExt(package, SignFileExt())}) {
        if (QFileInfo::exists(file))
            savingCopyFile(file, QDir(folder).filePath(QFileInfo(file).fileName()), cancelled);
    }
    return package;
}

// The name a save dialog proposes for a document's file: its number as a plain file name.
static QString savingProposedName(int docId, const QString &suffix)
{
    const QString number = FileNameOfTitle(GetDocNum(docId));
    const QString name = number.isEmpty() ? u"document"_s : number;
    return suffix.isEmpty() ? name : name + u'.' + suffix;
}

// The name proposed for a received file: its own, as it came ("i0012.rtf"), with the suffix
// its content suggests when it has no extension; the document's number when it has no name.
static QString savingOwnName(int docId, TDocFileRelation relation, const QString &suffix)
{
    TQuerySlot row;
    row.Open(u"select f.file_name from doc_file df inner join files f on f.file_id = df.file_id "
             "where df.doc_id = :doc_id and df.relation_type = :rel"_s,
             {{u"doc_id"_s, docId}, {u"rel"_s, RelationTypeToStr(relation)}});
    const QString own = IsEmptyDS(row.Query()) ? QString()
                                               : PlainFileName(row->GetStr(u"file_name"_s));
    if (own.isEmpty())
        return savingProposedName(docId, suffix);
    return QFileInfo(own).suffix().isEmpty() && !suffix.isEmpty() ? own + u'.' + suffix : own;
}

bool TDocManager::SaveToFile(int docId)
{
    if (!userMayActOrSay())
        return false;
    switch (GetDocType(docId)) {
    case TDocType::dtOrder:
    case TDocType::dtPattern:
        return SaveOrderToFile(docId);
    case TDocType::dtReport:
    case TDocType::dtOLAdvice:
        return SaveReportFiles(docId);
    case TDocType::dtTranzit:
        return SaveTranzitToFile(docId);
    case TDocType::dtInfoLet:
    case TDocType::dtOwnReq:
    case TDocType::dtRestRep:
        return SaveBinaryToFile(docId);
    case TDocType::dtUved:
        return SaveNoticeImage(docId);
    case TDocType::dtFiles:
        return SaveFileDocToFile(docId);
    default:
        LogMsgBox(u"Этот тип документов пока не выгружается"_s, nullptr, MB_ICONWARNING);
        return false;
    }
}

int TDocManager::GetOrderExportKinds(int docId)
{
    QStringList types;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select sd.sql_type from (order_descriptors od inner join orders o on "
            "od.order_desc_id = o.order_desc_id) inner join sql_descriptors sd on "
            "od.order_desc_id = sd.order_desc_id where o.doc_id = :doc_id and "
            "(sd.sql_type = 'DBF' or sd.sql_type = 'XML') order by sd.sql_type"_s,
            {{u"doc_id"_s, docId}});
        for (query.First(); !query.Eof(); query.Next())
            types << query.GetStr(u"sql_type"_s);
    }
    if (types.size() == 1)
        return types.first() == u"XML" ? 1 : 2;
    if (types.size() == 2)
        return 3;
    const QVariant xmlTemplate = GetSQLValueFmt(
        u"select xt.xml_template from (orders o inner join order_descriptors od on "
        "o.order_desc_id = od.order_desc_id) inner join xml_templates xt on "
        "od.xml_template_id = xt.xml_template_id where o.doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    return xmlTemplate.toString() == u"doc_unloader" ? 1 : 0;
}

// A document handed to the exchange is saved as the XML stored when it was signed.
static bool savingHandedToExchange(TDocStatus status)
{
    return (status >= TDocStatus::dsLSend && status <= TDocStatus::dsNExecute) ||
           status == TDocStatus::dsWebDeliveredQVT;
}

bool TDocManager::SaveOrderToFile(int docId)
{
    const int kinds = GetOrderExportKinds(docId);
    QStringList filters;
    if (kinds & 1)
        filters << u"XML файлы (*.xml)"_s;
    if (kinds & 2)
        filters << u"DBF файлы (*.dbf)"_s;
    if (filters.isEmpty())
        filters << u"XML файлы (*.xml)"_s;
    int filterIndex = 0;
    // XML unless DBF is all the order is written as: the filters offer XML otherwise too.
    const QString suffix = kinds == 2 ? u"dbf"_s : u"xml"_s;
    const std::optional<QString> chosen =
        DocWidgets().AskSaveFile(LastUserFolder(TUserFolder::SavedFiles),
                                 savingProposedName(docId, suffix), filters, suffix, &filterIndex);
    if (!chosen)
        return false;
    QString file = *chosen;
    const QString extension = QFileInfo(file).suffix();
    if (!extension.isEmpty() && extension.compare(u"dbf"_s, Qt::CaseInsensitive) != 0 &&
        extension.compare(u"xml"_s, Qt::CaseInsensitive) != 0 &&
        LogMsgBoxFmt(u"Указанный файл имеет расширение «%1», отличное от\rрасширения «.dbf» "
                     u"или «.xml», принятого для файлов поручений.\rВ результате файл может "
                     u"обработаться неверно.\rСохранить поручение в файл «%2»?"_s,
                     nullptr, MB_YESNO | MB_ICONWARNING, u"."_s + extension,
                     QFileInfo(file).fileName()) != IDYES)
        return false;
    if (extension.isEmpty())
        file += u'.' + ((filterIndex == 0 && (kinds & 1)) ? u"xml"_s : u"dbf"_s);
    RememberLastUserFolder(file, TUserFolder::SavedFiles);
    if (kinds == 2 || file.endsWith(u".dbf"_s, Qt::CaseInsensitive)) {
        const auto &exportToDbf = m_parts.Formats.ExportToDBF;
        if (!exportToDbf)
            throw EInfoException(u"Выгрузка поручений в DBF пока не подключена в программе."_s);
        const bool exported = exportToDbf(file, {docId});
        NarrowToOwnerOnly(file);
        return exported;
    }
    if (savingHandedToExchange(GetDocState(docId).DocStatus)) {
        try {
            ExtractDocFile(docId, TDocFileRelation::dfrOrderXml, file, true, true);
            QFile::remove(ChangeFileExt(file, SignFileExt()));
            LogInfoMsgFmt(u"Ранее сформированный документ выгружен в файл\r(%1)"_s, nullptr, file);
            return true;
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &) {
            // No stored XML (an order signed before they were kept): written anew below.
        }
    }
    const auto &toXml = m_parts.Formats.DocToXMLFile;
    if (!toXml)
        throw EInfoException(u"Выгрузка документов в XML не подключена в программе."_s);
    toXml(docId, file, true);
    NarrowToOwnerOnly(file);
    return true;
}

bool TDocManager::SaveReportFiles(int docId)
{
    const auto &openFetched = savingOpenFetched(m_parts);
    const std::optional<QString> chosen = DocWidgets().AskFolder(
        u"Выберите папку для выгрузки отчета"_s, LastUserFolder(TUserFolder::SavedFiles));
    if (!chosen)
        return false;
    const QString folder = *chosen;
    RememberLastUserFolder(QDir(folder).filePath(u"report"_s), TUserFolder::SavedFiles);
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку «%1»."_s.arg(folder));
    // A package of hundreds of megabytes is taken out, unpacked and kept on the viewer's worker.
    const bool saved = openFetched(
        [docId, folder](const QString &work, const std::function<bool()> &cancelled) {
            return savingReportPackage(docId, work, folder, cancelled);
        },
        [](const QString &) {});
    if (saved)
        LogInfoMsgFmt(u"Отчет выгружен в папку «%1»"_s, nullptr, folder);
    return saved;
}

// A stored transform's zip (the style sheet first, with what it includes) unpacks under these.
static constexpr TUnzipLimits kTransformUnzipLimits{64LL * 1024 * 1024, 1000};

// The written file, Windows-1251 as the transformation writes it, rewritten in the DOS code
// page that the older receivers of "dos" transforms read.
static void savingRewriteInDosCodePage(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(u"Не удалось прочитать файл «%1»: %2"_s.arg(file, in.errorString()));
    QStringDecoder decode("windows-1251");
    const QString text = decode(in.readAll());
    in.close();
    QStringEncoder encode("IBM866");
    const QByteArray bytes = encode(text);
    if (decode.hasError() || encode.hasError())
        throw EFileError(u"Не удалось перевести файл «%1» в кодировку DOS."_s.arg(file));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFileError(u"Не удалось записать файл «%1»: %2"_s.arg(file, out.errorString()));
}

bool TDocManager::SaveTranzitToFile(int docId)
{
    const QVariant typeId = GetSQLValueFmt(
        u"select od.order_type_id from tranzit_docs td inner join order_descriptors od on "
        "td.order_desc_id = od.order_desc_id where td.doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (typeId.toString() == u"QVT0STND") {
        LogInfoMsg(u"Для нетипизированного транзитного документа выгрузка не реализована"_s);
        return false;
    }
    const auto choice = DocWidgets().AskTransformation(GetDocTypeName(docId));
    if (!choice)
        return false;
    const auto &[file, transformId] = *choice;
    if (transformId == -1) {
        const auto &toXml = m_parts.Formats.DocToXMLFile;
        if (!toXml)
            throw EInfoException(u"Выгрузка документов в XML не подключена в программе."_s);
        toXml(docId, file, false);
    } else {
        // The transform's files live in a private folder: two saves never share them.
        QDir().mkpath(ProgramTempDir());
        QTemporaryDir work(QDir(ProgramTempDir()).filePath(u"xsl-XXXXXX"_s));
        if (!work.isValid())
            throw EFileError(u"Не удалось создать папку преобразования: %1"_s.arg(
                work.errorString()));
        bool dos = false;
        const QString xsl = UnpackTransform(transformId, work.path(), &dos);
        TransformDocToFile(docId, xsl, file);
        if (dos)
            savingRewriteInDosCodePage(file);
    }
    // What the participants sent through the depository: the clerk's copy is his alone.
    NarrowToOwnerOnly(file);
    LogInfoMsgFmt(u"Документ успешно выгружен в файл «%1»"_s, nullptr, file);
    return true;
}

QString TDocManager::UnpackTransform(int transformId, const QString &folder, bool *dos)
{
    const QString body = QDir(folder).filePath(u"transform.body"_s);
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select file_body, dos from transforms where transform_id = :transform_id"_s,
            {{u"transform_id"_s, transformId}});
        if (query.IsEmpty())
            throw Exception(u"Не найдено преобразование %1."_s.arg(transformId));
        if (dos)
            *dos = query.GetStr(u"dos"_s).trimmed() == u"Y";
        SaveBlobToFile(query, body, u"file_body"_s);
    }
    // A transform is stored zipped or as the style sheet itself; a zip opens with its
    // signature, a style sheet never does.
    QFile head(body);
    const bool zipped = head.open(QIODevice::ReadOnly) && head.read(4) == "PK\x03\x04";
    head.close();
    if (!zipped) {
        const QString sheet = QDir(folder).filePath(u"transform.xsl"_s);
        if (!QFile::rename(body, sheet))
            throw EFileError(u"Не удалось сохранить преобразование %1."_s.arg(transformId));
        return sheet;
    }
    QStringList entries;
    ListZipFileNames(body, entries);
    if (entries.isEmpty())
        throw Exception(u"Преобразование %1 не содержит файла XSL."_s.arg(transformId));
    const QString xsl = QDir(folder).filePath(u"xsl"_s);
    // A name leading out of the folder refuses the whole transform.
    if (UnzipAllLimited(body, xsl, {}, kTransformUnzipLimits) != 0)
        throw EZipError(u"Не удалось распаковать преобразование %1."_s.arg(transformId));
    return QDir(xsl).filePath(entries.constFirst());
}

void TDocManager::TransformDocToFile(int docId, const QString &xslFile, const QString &outFile)
{
    const TDocFileFormats &xml = m_parts.Formats;
    if (!xml.DocToXMLFile || !xml.TransformXMLFile)
        throw EInfoException(u"Выгрузка документов в XML не подключена в программе."_s);
    QDir().mkpath(ProgramTempDir());
    QTemporaryDir work(QDir(ProgramTempDir()).filePath(u"xml-XXXXXX"_s));
    if (!work.isValid())
        throw EFileError(u"Не удалось создать папку документа: %1"_s.arg(work.errorString()));
    const QString xmlFile = work.filePath(u"tmp.XML"_s);
    xml.DocToXMLFile(docId, xmlFile, false);
    xml.TransformXMLFile(xmlFile, xslFile, outFile);
}

namespace {

// The filters and suffix the body's first bytes suggest.
struct TSavingKind
{
    QStringList filters;
    QString suffix;
};

TSavingKind savingKindOf(const QString &file)
{
    QFile body(file);
    QByteArray head;
    if (body.open(QIODevice::ReadOnly))
        head = body.read(30);
    const QString all = u"Все файлы (*)"_s;
    if (head.startsWith("<html"))
        return {{u"WEB-страница (*.htm *.html)"_s, all}, u"htm"_s};
    if (head.mid(1).startsWith("\\rtf1\\"))
        return {{u"Текст в формате rtf (*.rtf)"_s, all}, u"rtf"_s};
    if (head.startsWith("PK"))
        return {{u"Архив (*.zip)"_s, all}, u"zip"_s};
    return {{all}, {}};
}

// The file the user chooses for a received body, proposed under proposed in the folder of
// saved files; the folder chosen is the next start.
std::optional<QString> savingAskTarget(const TSavingKind &kind, const QString &proposed)
{
    const std::optional<QString> chosen = DocWidgets().AskSaveFile(
        LastUserFolder(TUserFolder::SavedFiles), proposed, kind.filters, kind.suffix, nullptr);
    if (chosen)
        RememberLastUserFolder(*chosen, TUserFolder::SavedFiles);
    return chosen;
}

} // namespace

bool TDocManager::SaveFetchedBody(
    int docId, TDocFileRelation relation,
    const std::function<std::optional<QString>(const QString &body)> &askTarget)
{
    const auto &openFetched = savingOpenFetched(m_parts);
    bool saved = false;
    openFetched(
        [docId, relation](const QString &folder, const std::function<bool()> &cancelled) {
            return ExtractRelatedFileInto(docId, relation, folder, cancelled);
        },
        [&](const QString &body) {
            const std::optional<QString> target = askTarget(body);
            if (!target)
                return;
            // The copy of a body of many megabytes goes behind the box as well.
            saved = openFetched(
                [&body, &target](const QString &, const std::function<bool()> &cancelled) {
                    savingCopyFile(body, *target, cancelled);
                    return *target;
                },
                [](const QString &) {});
        });
    return saved;
}

bool TDocManager::SaveBinaryToFile(int docId)
{
    return SaveFetchedBody(docId, TDocFileRelation::dfrDocBinary, [docId](const QString &body) {
        const TSavingKind kind = savingKindOf(body);
        return savingAskTarget(kind,
                               savingOwnName(docId, TDocFileRelation::dfrDocBinary, kind.suffix));
    });
}

bool TDocManager::SaveNoticeImage(int docId)
{
    return SaveFetchedBody(docId, TDocFileRelation::dfrDocBinary, [docId](const QString &) {
        return savingAskTarget({{u"Файлы Jpeg (*.jpg *.jpeg)"_s, u"Все файлы (*)"_s}, u"jpg"_s},
                               savingOwnName(docId, TDocFileRelation::dfrDocBinary, u"jpg"_s));
    });
}

bool TDocManager::SaveFileDocToFile(int docId)
{
    return SaveFetchedBody(docId, TDocFileRelation::dfrFiles, [](const QString &body) {
        return savingAskTarget({{u"Все файлы (*)"_s}, {}}, QFileInfo(body).fileName());
    });
}

} // namespace tarn
