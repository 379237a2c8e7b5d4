#include "document_manager.h"

#include "doc_lock.h"
#include "doc_widgets.h"

#include <documents/services/order_services.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/access_loss.h>
#include <foundation/dm/locks.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>

#include <QCursor>
#include <QGuiApplication>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Shown for the types this program has no viewer for (the XML view of transit documents without
// the XML formats) and for unknown types.
static void docOpeningNotViewable()
{
    LogMsgBox(u"Этот тип документов пока не поддерживает просмотр ;("_s, nullptr, MB_ICONWARNING);
}

// The read mark of a document whose window was opened, written once it is shown or, for a modal
// one, closed. A login whose access was taken meanwhile cannot store it: the window closed as its
// clerk asked, and a box saying that nothing was done and that what he typed stays in the windows
// would be wrong by then; his next action says it, and the status bar does.
static void docOpeningMarkRead(int docId)
{
    try {
        SetDocRead(docId, true);
    } catch (const EDatabaseError &e) {
        if (!IsAccessLost(e))
            throw;
        WriteLog(
            u"Отметка о прочтении документа %1 не сохранена: %2"_s.arg(docId).arg(e.Message()));
    }
}

bool TDocManager::OpenDocument(int docId)
{
    ClearLastError();
    m_pendingOpenDocId = -1;
    // Read as the document opens: a user deleted while his program runs opens nothing more,
    // for viewing or for editing. Said here, as the lock says its refusal.
    if (!userMayActOrSay())
        return true;
    const TDocStateInfo state = GetDocState(docId);
    {
        TDocLockScope lock(docId, state.DocStatus == TDocStatus::dsEdit);
        if (lock.Granted()) {
            ShowDocumentByType(docId, state.DocType);
            docOpeningMarkRead(docId);
        }
    }
    // What the window queued is opened only now: the document lock holds one key at a time.
    ServeEditorQueue();
    if (m_pendingOpenDocId != -1)
        OpenDocument(std::exchange(m_pendingOpenDocId, -1));
    return true;
}

void TDocManager::ShowDocumentByType(int docId, TDocType type)
{
    switch (type) {
    case TDocType::dtOrder:
    case TDocType::dtPattern:
    case TDocType::dtCorpAct:
    case TDocType::dtCrdDeal:
    case TDocType::dtFiles:
        OpenInEditor(docId, false);
        return;
    case TDocType::dtTranzit:
        // The types shown as XML go to their print view, when the XML formats brought it.
        if (IsXMLViewOrderType(GetOrderTypeId(docId))) {
            if (const auto &showXml = m_parts.Presenter.ShowXMLDocument)
                showXml(docId, true);
            else
                docOpeningNotViewable();
        } else
            OpenInEditor(docId, false);
        return;
    case TDocType::dtInfoLet:
    case TDocType::dtOwnReq:
    case TDocType::dtNPTI:
    case TDocType::dtOwnerNot:
        OpenFileDocument(docId, true, nullptr);
        return;
    case TDocType::dtUved:
        ShowNoticeImage(docId);
        return;
    case TDocType::dtRestRep:
        ShowRegisterReport(docId);
        return;
    case TDocType::dtReport:
    case TDocType::dtOLAdvice:
        OpenReport(docId, true, true, nullptr);
        return;
    default:
        docOpeningNotViewable();
        return;
    }
}

bool TDocManager::OpenInEditor(int docId, bool isNew)
{
    IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    // Without order editing there is no editor to open: as an editor that could not open.
    const bool result = ruler && ruler->EditDocument(docId, isNew);
    docOpeningMarkRead(docId);
    m_editorQueueSource = docId;
    ServeEditorQueue();
    return result;
}

void TDocManager::ServeEditorQueue()
{
    // Under a document lock the queued document waits: its own lock would be a second key.
    // Whoever holds the lock serves the queue once it is released.
    if (GetDocLocks().Count() > 0)
        return;
    int id = 0;
    bool isNewCopy = false;
    while (AfterItOpenDoc().TakeDocument(id, isNewCopy)) {
        const int source = m_editorQueueSource;
        if (isNewCopy)
            EditNewOrDiscard(id, source, GetDocNum(id));
        else
            OpenDocument(id);
        docOpeningMarkRead(id);
    }
}

bool TDocManager::SaveOpenEditor(bool close)
{
    IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    return !ruler || ruler->EditDone(close);
}

bool TDocManager::IsEditorOpen() const
{
    const IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    return ruler && ruler->HasEditor();
}

void TDocManager::ShowCreatedDocument(int docId, int categoryNode)
{
    const auto &showInMainView = m_parts.Presenter.ShowDocumentInMainView;
    if (!showInMainView)
        throw EInfoException(u"Документ создан, но показать его невозможно: в программе не "
                             u"подключено главное окно."_s);
    m_pendingOpenDocId = docId;
    SetCurrentDocID(docId);
    showInMainView(docId, categoryNode);
    if (GetOrderTypeId(docId) != u"4DLOTCH"_s) {
        if (IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get())
            ruler->CloseEditor();
    } else if (m_parts.Presenter.CloseDealerReportView) {
        m_parts.Presenter.CloseDealerReportView();
    }
}

// The hourglass for a scope.
class TDocWaitCursor final
{
public:
    TDocWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TDocWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(TDocWaitCursor)
};

void TDocManager::ShowCurrentDocPreview(QWidget &box)
{
    DocWidgets().ClearPreview(box);
    const int docId = CurrentDocID();
    if (docId <= 0)
        return;
    TDocWaitCursor wait;
    switch (GetDocType(docId)) {
    case TDocType::dtOrder:
    case TDocType::dtCorpAct:
        if (m_parts.Presenter.ShowOrderPreview)
            m_parts.Presenter.ShowOrderPreview(docId, &box);
        return;
    case TDocType::dtInfoLet:
    case TDocType::dtOwnReq:
    case TDocType::dtNPTI:
    case TDocType::dtOwnerNot:
        OpenFileDocument(docId, true, &box);
        return;
    case TDocType::dtReport:
    case TDocType::dtOLAdvice:
        OpenReport(docId, true, false, &box);
        return;
    default:
        return;
    }
}

} // namespace tarn
