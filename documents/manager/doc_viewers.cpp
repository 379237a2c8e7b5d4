#include "document_manager.h"

#include "doc_transition_run.h"
#include "doc_widgets.h"

#include <documents/filestore/file_store.h>
#include <documents/services/preview_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/core/program_dir.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A viewer hook the program has not installed refuses with text: what was not shown is neither
// marked processed nor counted as shown.
template <class Hook> static const Hook &docViewersRequire(const Hook &hook, const QString &text)
{
    if (!hook)
        throw EInfoException(text);
    return hook;
}

// The program's viewer of a document's files; refuses with text when the program has none,
// before anything is written.
static const std::function<bool(const TDocFileFetch &, bool)> &
docViewersFileViewer(const TDocPresenter &presenter)
{
    return docViewersRequire(presenter.ShowFile,
                             u"Просмотр документа невозможен: в программе не подключено окно "
                             u"просмотра файлов."_s);
}

// The largest body, as it is stored (zipped or not), that the quick view lays out in its pane:
// a letter the depository writes comes out of the database and is laid out well within a
// quarter of a second. A larger one is offered there and opened behind the viewer's box.
static constexpr qint64 kDocViewersPaneBodyBytes = 64 * 1024;

// The style sheet an HTML body is shown with in the quick view: beside it, under its name.
static QString docViewersStyleSheet(const QString &file)
{
    const QFileInfo info(file);
    return info.path() + u'/' + info.completeBaseName() + u".xsl"_s;
}

// The stored body of a file-like document; -1 when it has none.
static qint64 docViewersBodyId(int docId)
{
    TQuerySlot row;
    row.Open(u"select file_id from doc_file where doc_id = :doc_id and "
             "relation_type = 'DOC_BINARY'"_s,
             {{u"doc_id"_s, docId}});
    return IsEmptyDS(row.Query()) ? -1 : row->GetInt(u"file_id"_s);
}

// The document's file as the viewer fetches it: on its worker, into its folder.
static TDocFileFetch docViewersFetch(int docId, TDocFileRelation relation)
{
    return [docId, relation](const QString &folder, const std::function<bool()> &cancelled) {
        return TDocManager::ExtractRelatedFileInto(docId, relation, folder, cancelled);
    };
}

bool TDocManager::QuickViewTakesBody(qint64 fileId)
{
    return StoredFileBodyBytes(fileId) <= kDocViewersPaneBodyBytes;
}

void TDocManager::MarkShownProcessed(int docId)
{
    const TTARNParamStore *settings = SettingsStore();
    if (!settings || !settings->GetBool(u"AutoMarkReportsAsProcessed"_s))
        return;
    // The move starts from any status without lock or right: refused only when another session
    // changed the document meanwhile, whose change then stands.
    (void)RunDocTransition(docId, TDocTransition::ShownProcessed);
}

QString TDocManager::ExtractRelatedFile(int docId, TDocFileRelation relation)
{
    return ExtractRelatedFileInto(docId, relation, ProgramTempDir());
}

QString TDocManager::ExtractRelatedFileInto(int docId, TDocFileRelation relation,
                                            const QString &folder,
                                            const std::function<bool()> &cancelled)
{
    TQuerySlot row;
    row.Open(u"select file_id from doc_file where doc_id = :doc_id and relation_type = :rel"_s,
             {{u"doc_id"_s, docId}, {u"rel"_s, RelationTypeToStr(relation)}});
    if (IsEmptyDS(row.Query()))
        return {};
    const qint64 fileId = row->GetInt(u"file_id"_s);
    const QString fileName = folder + u'/' + QFileInfo(GetStoredFileTempName(fileId)).fileName();
    ExtractStoredFile(fileId, fileName, true, true, cancelled);
    // A received body is for this user's eyes alone.
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(ChangeFileExt(fileName, SignFileExt()),
                          QFile::ReadOwner | QFile::WriteOwner);
    return fileName;
}

void TDocManager::OpenFileDocument(int docId, bool preview, QWidget *control)
{
    QString storedName;
    {
        TQuerySlot row;
        row.Open(u"select f.file_name from doc_file df inner join files f "
                 "on df.file_id = f.file_id where df.doc_id = :doc_id "
                 "and df.relation_type = 'DOC_BINARY'"_s,
                 {{u"doc_id"_s, docId}});
        if (IsEmptyDS(row.Query()))
            return;
        storedName = row->GetStr(u"file_name"_s);
    }
    bool shown = true;
    if (HasFileExt(storedName, QString::fromUtf16(kHtmExt)))
        shown = control ? EmbedHtmlDocument(docId, storedName, *control)
                        : ShowHtmlDocument(docId, preview);
    else if (control)
        ShowOleDocument(docId, control);
    else
        shown = ShowWordDocument(docId, !preview);
    if (shown)
        MarkShownProcessed(docId);
}

// The quick view follows the current row, so what it does at a row holds the window no longer
// than a small letter takes: a larger body is named and opened on the clerk's click, behind the
// viewer's box. Without its pane the view stays empty rather than refusing at every row. The
// pane is the document widgets' (below the shell), made through the hook, and keeps its file
// while it shows it.
bool TDocManager::EmbedHtmlDocument(int docId, const QString &storedName, QWidget &control)
{
    if (!PreviewPaneServices().CreateHTMLPreviewPane)
        return false;
    if (!QuickViewTakesBody(docViewersBodyId(docId))) {
        DocWidgets().EmbedBodyOffer(control, storedName,
                                    [this, docId] { OpenFileDocument(docId, true, nullptr); });
        return false;
    }
    const QString file = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
    DocWidgets().EmbedHtmlPreview(control, file, docViewersStyleSheet(file));
    return true;
}

bool TDocManager::ShowHtmlDocument(int docId, bool preview)
{
    const auto &show = docViewersRequire(m_parts.Presenter.ShowHTMLPreview,
                                         u"Просмотр документа невозможен: в программе "
                                         u"не подключено окно просмотра документов HTML."_s);
    return show(docViewersFetch(docId, TDocFileRelation::dfrDocBinary), preview,
                u"&d&b&bСтр. &p из &P"_s);
}

bool TDocManager::ShowWordDocument(int docId, bool printOnly)
{
    const auto &show = docViewersFileViewer(m_parts.Presenter);
    if (docViewersBodyId(docId) <= 0)
        return false;
    return show(docViewersFetch(docId, TDocFileRelation::dfrDocBinary), printOnly);
}

// The pane names the body; the body is taken out only when the user asks for it.
void TDocManager::ShowOleDocument(int docId, QWidget *control)
{
    if (!control)
        return;
    const qint64 bodyId = docViewersBodyId(docId);
    if (bodyId <= 0)
        return;
    DocWidgets().EmbedBodyOffer(*control, GetStoredFileName(bodyId),
                                [this, docId] { ShowWordDocument(docId, false); });
}

void TDocManager::ShowNoticeImage(int docId)
{
    const auto &show = docViewersRequire(m_parts.Presenter.ShowGraphicDocument,
                                         u"Просмотр уведомления невозможен: в программе не "
                                         u"подключено окно просмотра изображений."_s);
    if (show(docViewersFetch(docId, TDocFileRelation::dfrDocBinary)))
        MarkShownProcessed(docId);
}

void TDocManager::ShowRegisterReport(int docId)
{
    if (docViewersRequire(m_parts.Presenter.ShowReestrReport,
                          u"Просмотр отчета невозможен: в программе не подключено окно отчета по "
                          u"реестру."_s)(docId))
        MarkShownProcessed(docId);
}

void TDocManager::OpenFileWithShell(int docId)
{
    docViewersFileViewer(m_parts.Presenter)(docViewersFetch(docId, TDocFileRelation::dfrFiles),
                                            false);
}

} // namespace tarn
