#include "document_manager.h"

#include "desktop_viewer.h"
#include "doc_body_offer_pane.h"
#include "doc_transition_run.h"

#include <documents/filestore/file_store.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/services/progress_services.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>

#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool HandToDesktopViewer(const QString &fileName, bool print)
{
    const auto &open = ShellServices().OpenWithDesktop;
    if (!open)
        return true;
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

// Puts view into control: as the scroll area's widget, or filling the control's layout.
static void docViewersEmbed(QWidget &control, QWidget *view)
{
    if (auto *box = qobject_cast<QScrollArea *>(&control)) {
        box->setWidgetResizable(true);
        box->setWidget(view);
        return;
    }
    QLayout *layout = control.layout();
    if (!layout) {
        layout = new QVBoxLayout(&control);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view);
}

static bool docViewersAutoMarkProcessed()
{
    const TTARNParamStore *settings = SettingsStore();
    return settings && settings->GetBool(u"AutoMarkReportsAsProcessed"_s);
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
        const TShellServices &shell = ShellServices();
        if (control) {
            if (shell.CreateHTMLPreviewPane)
                docViewersEmbed(*control, shell.CreateHTMLPreviewPane(file, styleSheet).release());
        } else if (shell.ShowHTMLPreview) {
            shell.ShowHTMLPreview(file, styleSheet, preview, u"&d&b&bСтр. &p из &P"_s);
        }
    } else if (control) {
        ShowOleDocument(docId, control);
    } else {
        ShowWordDocument(docId, !preview);
    }
    if (docViewersAutoMarkProcessed())
        RunDocTransition(docId, TDocTransition::ShownProcessed);
}

// The desktop's application cannot be watched until it lets go of the file: the body stays in
// the temporary folder.
void TDocManager::ShowWordDocument(int docId, bool printOnly)
{
    const QString file = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
    if (file.isEmpty())
        return;
    docViewersDropSignature(file);
    HandToDesktopViewer(file, printOnly);
}

// Offered rather than embedded: no application here can be embedded in a window of ours.
void TDocManager::ShowOleDocument(int docId, QWidget *control)
{
    const QString file = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
    if (file.isEmpty() || !control)
        return;
    docViewersDropSignature(file);
    docViewersEmbed(*control, new TDocBodyOfferPane(file, nullptr));
}

void TDocManager::ShowNoticeImage(int docId)
{
    const QString fileName = ExtractRelatedFile(docId, TDocFileRelation::dfrDocBinary);
    const TDocViewerTempFile cleanup(fileName);
    if (ShellServices().ShowGraphicDocument)
        ShellServices().ShowGraphicDocument(fileName);
    if (docViewersAutoMarkProcessed())
        RunDocTransition(docId, TDocTransition::ShownProcessed);
}

void TDocManager::ShowRegisterReport(int docId)
{
    if (ShellServices().ShowReestrReport)
        ShellServices().ShowReestrReport(docId);
    if (docViewersAutoMarkProcessed())
        RunDocTransition(docId, TDocTransition::ShownProcessed);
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
    HandToDesktopViewer(file, false);
}

} // namespace tarn
