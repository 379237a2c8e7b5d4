#include "document_manager.h"

#include "desktop_viewer.h"
#include "doc_transition_run.h"
#include "doc_widgets.h"

#include <documents/filestore/file_store.h>
#include <documents/services/preview_services.h>
#include <documents/services/progress_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/file_utils.h>
#include <foundation/system/office_file_kind.h>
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

bool HandToDesktopViewer(const std::function<bool(const QString &fileName, bool print)> &open,
                         const QString &fileName, bool print)
{
    docViewersRequire(
        open, u"Файл %1 невозможно открыть: в программе не подключена передача файлов приложениям "
              u"рабочего стола."_s.arg(QFileInfo(fileName).fileName()));
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
    if (open(fileName, print))
        return true;
    ShowWarningFmt(u"Файл %1 невозможно открыть."_s, nullptr, fileName);
    return false;
}

// A file the viewers extracted and do not hand on, with its signature beside it: removed when
// the viewer is done, also when it fails.
class TDocViewerTempFile final
{
public:
    explicit TDocViewerTempFile(QString fileName)
        : m_fileName(std::move(fileName))
    {
    }
    ~TDocViewerTempFile()
    {
        if (m_fileName.isEmpty())
            return;
        QFile::remove(m_fileName);
        QFile::remove(m_fileName + SignFileExt());
    }
    Q_DISABLE_COPY_MOVE(TDocViewerTempFile)

private:
    QString m_fileName;
};

// The signature of a body handed to an outside application is of no use to it.
static void docViewersDropSignature(const QString &fileName)
{
    QFile::remove(fileName + SignFileExt());
}

// What docViewersWordDocument answers for a body that is no word-processor document.
static constexpr QStringView kDocViewersNotWord = u"<not a word document>";

// The extracted body of a Word document, ready for the desktop's word processor: its signature
// dropped and its name ending as its content says (the desktop picks the application by the
// name). A body that is none of the office allow-list (a script named ".doc") is removed and
// answered kDocViewersNotWord; no file gives ''.
static QString docViewersWordDocument(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    docViewersDropSignature(fileName);
    const TOfficeFileKind kind = OfficeFileKindOf(fileName);
    if (kind == TOfficeFileKind::None) {
        QFile::remove(fileName);
        return kDocViewersNotWord.toString();
    }
    const QString wanted = OfficeFileNameFor(fileName, kind);
    if (wanted == fileName)
        return fileName;
    const QString typed = GetUniqueFileName(wanted);
    return QFile::rename(fileName, typed) ? typed : fileName;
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
    TQuerySlot row;
    row.Open(u"select file_id from doc_file where doc_id = :doc_id and relation_type = :rel"_s,
             {{u"doc_id"_s, docId}, {u"rel"_s, RelationTypeToStr(relation)}});
    if (IsEmptyDS(row.Query()))
        return {};
    const qint64 fileId = row->GetInt(u"file_id"_s);
    const QString fileName = GetStoredFileTempName(fileId);
    ExtractStoredFile(fileId, fileName, true, true);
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
    if (HasFileExt(storedName, QString::fromUtf16(kHtmExt))) {
        const QString file = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
        const QFileInfo info(file);
        const QString styleSheet = info.path() + u'/' + info.completeBaseName() + u".xsl"_s;
        if (control) {
            // The quick view follows the current row: without its pane it stays empty rather
            // than refusing at every row, and nothing counts as shown. The pane is the document
            // widgets' (below the shell), made through the hook.
            if (!PreviewPaneServices().CreateHTMLPreviewPane)
                return;
            DocWidgets().EmbedHtmlPreview(*control, file, styleSheet);
        } else {
            const auto &show = docViewersRequire(m_parts.Presenter.ShowHTMLPreview,
                                                 u"Просмотр документа невозможен: в программе "
                                                 u"не подключено окно просмотра документов "
                                                 u"HTML."_s);
            show(file, styleSheet, preview, u"&d&b&bСтр. &p из &P"_s);
        }
    } else if (control) {
        ShowOleDocument(docId, control);
    } else {
        ShowWordDocument(docId, !preview);
    }
    MarkShownProcessed(docId);
}

// The desktop's application cannot be watched until it lets go of the file: the body stays in
// the temporary folder.
void TDocManager::ShowWordDocument(int docId, bool printOnly)
{
    const QString file = docViewersWordDocument(
        ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary));
    if (file.isEmpty())
        return;
    if (file == kDocViewersNotWord) {
        // The user may still take the file and look at it knowingly.
        ShowWarning(u"Файл документа не является документом Word: программа не передает его "
                    u"другим приложениям. Его можно сохранить в файл."_s);
        SaveToFile(docId);
        return;
    }
    HandToDesktopViewer(m_parts.Presenter.OpenWithDesktop, file, printOnly);
}

// Offered rather than embedded: no application here can be embedded in a window of ours.
void TDocManager::ShowOleDocument(int docId, QWidget *control)
{
    if (!control)
        return;
    const QString file = docViewersWordDocument(
        ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary));
    if (file.isEmpty() || file == kDocViewersNotWord)
        return;
    DocWidgets().EmbedBodyOffer(*control, file, [this, file] {
        HandToDesktopViewer(m_parts.Presenter.OpenWithDesktop, file, false);
    });
}

void TDocManager::ShowNoticeImage(int docId)
{
    const auto &show = docViewersRequire(m_parts.Presenter.ShowGraphicDocument,
                                         u"Просмотр уведомления невозможен: в программе не "
                                         u"подключено окно просмотра изображений."_s);
    const QString fileName = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
    const TDocViewerTempFile cleanup(fileName);
    show(fileName);
    MarkShownProcessed(docId);
}

void TDocManager::ShowRegisterReport(int docId)
{
    docViewersRequire(m_parts.Presenter.ShowReestrReport,
                      u"Просмотр отчета невозможен: в программе не подключено окно отчета по "
                      u"реестру."_s)(docId);
    MarkShownProcessed(docId);
}

void TDocManager::OpenFileWithShell(int docId)
{
    // The progress window tells the user something is under way while the file is written.
    struct TProgressScope
    {
        TProgressScope() { ShowProgressWindow(50, u"Просмотр документа"_s); }
        ~TProgressScope() { HideProgressWindow(); }
    } progress;
    const QString file = ExtractRelatedFile(docId, TDocFileRelation::dfrFiles);
    if (file.isEmpty())
        return;
    docViewersDropSignature(file);
    HandToDesktopViewer(m_parts.Presenter.OpenWithDesktop, file, false);
}

} // namespace tarn
