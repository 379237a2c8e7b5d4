/*
 * Fills a read-only page with what the log and the document manager know about one document.
 * Activate picks the document id and hands it to Open, which reads the parts one after another,
 * each straight into its own control. Creation, status and history come from the document manager,
 * the last signing and the last change from queries on the change log. Nothing is kept between
 * calls except the document id and the texts shown, so each showing reads afresh.
 */
#include "order_history_frame.h"

#include "ui_order_history_frame.h"

#include <documents/manager/document_manager.h>
#include <documents/store/doc_rows.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString historyTime(const QDateTime &time)
{
    return time.toString(u"dd.MM.yy hh:mm"_s);
}

// The text is built on the first call and lives until the program ends, so the returned reference
// stays valid.
static const QString &historyNoData()
{
    static const QString text = u"<Нет данных>"_s;
    return text;
}

TOrderHistroryFrame::TOrderHistroryFrame(QWidget *parent)
    : TfrmBaseOrderView(parent)
    , ui(std::make_unique<Ui::TOrderHistroryFrame>())
{
    // The form is built inside the base view's panel, not on this widget itself.
    ui->setupUi(RzPanel1());
    for (QWidget *edit : {ui->edCreated, ui->edLastChange, ui->edSigned, ui->edState})
        SetControlLook(edit, TControlLook::ReadOnly);
}

// Defined here, where the Ui class is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
TOrderHistroryFrame::~TOrderHistroryFrame() = default;

// The parts fail separately. Creation, status and history catch their own exceptions, so one
// unreadable part does not stop the next. The signing and last change queries have no catch here,
// and an error in them reaches the caller.
void TOrderHistroryFrame::Open(int docId)
{
    SetDocID(docId);
    SetCaption(u"Свойства"_s);
    showCreated(docId);
    try {
        ui->edState->setText(GetDocStatusDescription(docId));
    } catch (const Exception &) {
        ui->edState->setText(historyNoData());
    }
    try {
        ui->mmHistory->setPlainText(DocumentManager().GetDocHistory(docId).join(u'\n'));
    } catch (const Exception &) {
        // The memo keeps what it showed.
    }
    showSigned(docId);
    showLastChange(docId);
}

// Both values are fetched before the text is set, so a failure of either shows the no-data text,
// not half a line. The two-argument arg fills both markers in one pass, so a percent sign in a
// user name is not taken for a marker.
void TOrderHistroryFrame::showCreated(int docId)
{
    try {
        TDocManager &manager = DocumentManager();
        ui->edCreated->setText(u" %1. Пользователь %2"_s.arg(
            historyTime(manager.GetDocCreationTime(docId)), manager.GetDocCreatorName(docId)));
    } catch (const Exception &) {
        ui->edCreated->setText(historyNoData());
    }
}

// The highest log_id is taken as the latest signing. The join with s_users drops entries whose
// user has no row there, so such a signing counts as no data.
void TOrderHistroryFrame::showSigned(int docId)
{
    TQuerySlot signing;
    TQVTQuery &query =
        signing.Open(u"select u.user_name, l.event_time, l.p5 from s_change_log l, s_users u "
                     "where l.doc_id = :doc_id and l.event_id = 'SIGN' and u.user_id = l.user_id "
                     "order by l.log_id desc limit 1"_s,
                     {{u"doc_id"_s, docId}});
    ui->edSigned->setText(query.IsEmpty()
                              ? historyNoData()
                              : u" %1. Пользователь %2. Ключ %3"_s.arg(
                                    historyTime(query.GetDateTime(u"event_time"_s)),
                                    query.GetStr(u"user_name"_s), query.GetStr(u"p5"_s)));
    query.Close();
}

// The query is not limited to one row. Descending event_time puts the latest change first, and
// only that row is read.
void TOrderHistroryFrame::showLastChange(int docId)
{
    TQuerySlot change;
    TQVTQuery &query =
        change.Open(u"select u.user_name, l.event_time from s_change_log l, s_users u "
                    "where l.doc_id = :doc_id and l.event_id = 'CHANGE' and u.user_id = l.user_id "
                    "order by l.event_time desc"_s,
                    {{u"doc_id"_s, docId}});
    ui->edLastChange->setText(query.IsEmpty() ? historyNoData()
                                              : u" %1. Пользователь %2"_s.arg(
                                                    historyTime(query.GetDateTime(u"event_time"_s)),
                                                    query.GetStr(u"user_name"_s)));
    query.Close();
}

void TOrderHistroryFrame::Activate()
{
    // A missing store, an empty DocID or one that is not a number gives 0, and the page then
    // reopens its present document. For example "15" opens 15, while "" opens DocID().
    const int docId = Params() ? Params()->GetStr(u"DocID"_s).toInt() : 0;
    Open(docId > 0 ? docId : DocID());
}

void TOrderHistroryFrame::Save() {}

quint8 TOrderHistroryFrame::SyntaxCheck(int)
{
    return 0;
}

bool TOrderHistroryFrame::IsModified() const
{
    return false;
}

} // namespace tarn
