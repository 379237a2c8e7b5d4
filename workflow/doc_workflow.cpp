#include "doc_workflow.h"

#include <documents/manager/doc_lock.h>
#include <documents/manager/doc_manager_texts.h>
#include <documents/manager/doc_transition_run.h>

#include <documents/lookups/program_flags.h>
#include <documents/store/doc_rows.h>

#include <documents/services/flasher_services.h>
#include <documents/services/order_services.h>
#include <documents/services/progress_services.h>
#include <foundation/db/db_connection.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocWorkflow::TDocWorkflow(TDocManager &manager, TDocWorkflowParts parts)
    : m_manager(manager)
    , m_parts(std::move(parts))
{
    Q_ASSERT(m_parts.Crypto && m_parts.XmlExport && m_parts.TranzitFiles && m_parts.Sending);
}

TDocWorkflow::~TDocWorkflow() = default;

bool TDocWorkflow::runTransition(TDocTransitionRun &run, const std::function<bool()> &steps)
{
    m_manager.ClearLastError();
    const bool done = run.Start() && (!steps || steps()) && run.Move();
    m_manager.SetLastError(run.Refusal());
    return done;
}

bool TDocWorkflow::DoneEdit(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::DoneEdit);
    return runTransition(run, [&] {
        return m_manager.UpgradeDocFormat(docId, true) ||
               run.Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    });
}

bool TDocWorkflow::DoneChecking(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::DoneChecking);
    return runTransition(run, [&] {
        return m_manager.UpgradeDocFormat(docId, true) ||
               run.Refuse(QString::fromUtf16(kDocOperationNotApplicable));
    });
}

bool TDocWorkflow::ConfirmDelivery(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmDelivery);
    return runTransition(run);
}

bool TDocWorkflow::ConfirmAccept(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmAccept);
    return runTransition(run);
}

bool TDocWorkflow::ConfirmNotAccept(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmNotAccept);
    return runTransition(run);
}

bool TDocWorkflow::ConfirmExec(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmExec);
    return runTransition(run);
}

bool TDocWorkflow::ConfirmNotExec(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::ConfirmNotExec);
    return runTransition(run);
}

bool TDocWorkflow::Rollback(int docId)
{
    TDocTransitionRun run(docId, TDocTransition::Rollback);
    return runTransition(run, [&] {
        // Files a transit document was prepared with exist only where the exchange made them.
        if (run.State().DocType == TDocType::dtTranzit)
            m_parts.TranzitFiles->DeletePrepared(docId);
        return true;
    });
}

bool TDocWorkflow::PrepareToSend(int docId)
{
    m_manager.ClearLastError();
    const TDocStateInfo state = GetDocState(docId);
    if (state.KeepStatus != kTransitionKeepStatus) {
        m_manager.SetLastError(QString::fromUtf16(kDocOperationNotApplicable));
        return false;
    }
    const TDocStatus status = state.DocStatus;
    if (status != TDocStatus::dsEdit && status != TDocStatus::dsCheck &&
        status != TDocStatus::dsSign)
        return false;
    // One lock for the whole road, so nobody moves the document between its steps.
    const TDocLockScope lock(docId, true);
    if (!lock.Granted())
        return false;
    if (status != TDocStatus::dsSign && !signingMayFollow(docId))
        return false;
    if (status == TDocStatus::dsEdit && !DoneEdit(docId))
        return false;
    if (status != TDocStatus::dsSign && !DoneChecking(docId))
        return false;
    return SignDocument(docId);
}

bool TDocWorkflow::SyntaxCheck(int docId, bool reportSuccess)
{
    const TDocLockScope lock(docId, GetDocStatus(docId) == TDocStatus::dsEdit);
    if (!lock.Granted())
        return true;
    IEditOrderRuler *ruler = OrderServices().EditOrderRuler.get();
    // Without order editing there is no checker to run.
    return !ruler || ruler->CheckDocument(docId, reportSuccess);
}

bool TDocWorkflow::SignDocs(const TDocIdList &ids)
{
    return processDocs(ids, u"Подписать"_s, u"Подписание"_s, {TDocStatus::dsSign},
                       &TDocWorkflow::SignDocument);
}

bool TDocWorkflow::PrepareDocsToSend(const TDocIdList &ids)
{
    return processDocs(ids, u"Подготовить к отправке"_s, u"Подготовка к отправке"_s,
                       {TDocStatus::dsEdit, TDocStatus::dsCheck, TDocStatus::dsSign},
                       &TDocWorkflow::PrepareToSend);
}

// Closes the progress window however the batch ends.
struct TWorkflowProgressGuard
{
    TWorkflowProgressGuard() = default;
    ~TWorkflowProgressGuard() { HideProgressWindow(); }
    Q_DISABLE_COPY_MOVE(TWorkflowProgressGuard)
};

// "№ 5", or the id of a document without a number.
static QString workflowDocLabel(int docId, const QString &number)
{
    return number.isEmpty() ? u"(DocID=%1)"_s.arg(docId) : u"№ "_s + number;
}

// The names the clerk knows the documents of a batch by, read before the batch runs: once it
// stopped, the connection may be gone, and the names with it.
static QStringList workflowDocNames(const TDocIdList &ids)
{
    QStringList names;
    names.reserve(ids.size());
    for (const int docId : ids)
        names << workflowDocLabel(docId, GetDocNum(docId).trimmed());
    return names;
}

// Why a batch stopped at its document stoppedAt and which documents it left unsigned (that one
// and every later one), as sentences for the user; names: workflowDocNames of the batch.
static QString workflowBatchStopText(const QStringList &names, qsizetype stoppedAt,
                                     const QString &reason)
{
    const QStringList left = names.mid(stoppedAt);
    return u"Обработка остановлена на документе %1%2. Не подписаны документы: %3."_s.arg(
        left.first(), reason, left.join(u", "_s));
}

// The words of a lost connection saying what the work left undone, in place of the failure
// that met it: the clerk reads that the connection was lost, what is left, and that the next
// action connects again. What became of a commit lost on the way is the server's to say: those
// words stand. When it was the document under way's own COMMIT (stoppedAt, in a batch), they
// concern that document, and later says what the batch left of the others; an answer about an
// earlier commit, said in place of the document's work, leaves it undone with the rest.
[[noreturn]] static void workflowThrowLost(const Exception &cause, const QString &notDone,
                                           const QString &stoppedAt = {}, const QString &later = {})
{
    const auto *database = dynamic_cast<const EDatabaseError *>(&cause);
    QString text = ConnectionLostText(notDone);
    if (IsLostCommitOfThisWork(cause)) {
        text =
            stoppedAt.isEmpty()
                ? cause.Message()
                : u"Обработка остановлена на документе %1.\r%2"_s.arg(stoppedAt, cause.Message());
        if (!later.isEmpty())
            text += u"\r"_s + later;
    } else if (IsLostCommitText(cause.Message())) {
        text = stoppedAt.isEmpty() ? cause.Message() : cause.Message() + u"\r"_s + notDone;
    }
    EDatabaseError said(text);
    said.SetConnectionLost(true);
    said.SetDetail(database && !database->Detail().isEmpty() ? database->Detail()
                                                             : cause.Message());
    throw said;
}

// What became of a document that stands no more where the operation starts (another clerk took
// it back, signed, archived or deleted it meanwhile), in words; empty while it still stands
// there (at work, in one of the statuses from). An order is called so, any other document
// "документ"; one gone from the database is called as gone says.
static QString workflowWhatBecameOf(int docId, TDocStatusSet from, bool goneIsOrder)
{
    TQuerySlot slot;
    TQVTQuery &row =
        slot.Open(u"select d.doc_type, d.doc_status, d.keep_status, s.description from "
                  "documents d left join doc_status s on s.doc_status = "
                  "d.doc_status where d.doc_id = :doc_id"_s,
                  {{u"doc_id"_s, docId}});
    if (row.IsEmpty())
        return goneIsOrder ? u"поручение удалено"_s : u"документ удален"_s;
    const bool order = row.GetStr(u"doc_type"_s).trimmed() == u"ORDER"_s;
    const TDocKeepStatus keep = StrToDocKeepStatus(row.GetStr(u"keep_status"_s).trimmed());
    const QString status = row.GetStr(u"doc_status"_s).trimmed();
    const QString description = row.GetStr(u"description"_s).trimmed();
    const QString moved = order ? u"поручение перенесено"_s : u"документ перенесен"_s;
    if (keep == TDocKeepStatus::dksDel)
        return moved + u" в удаленные"_s;
    if (keep == TDocKeepStatus::dksArchive)
        return moved + u" в архив"_s;
    if (!from.Contains(StrToDocStatus(status)))
        return (order ? u"поручение"_s : u"документ"_s) +
               u" теперь в состоянии «%1»"_s.arg(description.isEmpty() ? status : description);
    return {};
}

// A refusal of docId as the clerk reads it: "Операция неприменима" (or no words at all) gains
// what became of the document when another clerk moved it on meanwhile.
static QString workflowRefusalSaid(const QString &refusal, int docId, TDocStatusSet from,
                                   bool goneIsOrder)
{
    if (!refusal.isEmpty() && refusal != QStringView(kDocOperationNotApplicable))
        return refusal;
    const QString became = workflowWhatBecameOf(docId, from, goneIsOrder);
    if (became.isEmpty())
        return refusal;
    return QString::fromUtf16(kDocOperationNotApplicable) + u": "_s + became;
}

bool TDocWorkflow::processDocs(const TDocIdList &ids, const QString &verb, const QString &noun,
                               TDocStatusSet from, bool (TDocWorkflow::*operation)(int))
{
    m_manager.ClearLastError();
    if (ids.isEmpty())
        return true;
    bool checkEach = true;
    if (m_manager.IsEditorOpen()) {
        if (!m_manager.SaveOpenEditor(true))
            return true;
        checkEach = false;
    }
    if (!m_manager.ConfirmForSelection(ids, verb))
        return true;
    const TWorkflowProgressGuard progress;
    const qsizetype count = ids.size();
    // A stop in a selection of several says which documents it left: the clerk sees only the
    // one it stopped at.
    const bool nameLeft = count > 1;
    const QStringList names = workflowDocNames(ids);
    for (qsizetype i = 0; i < count; ++i) {
        const int docId = ids.at(i);
        try {
            if (count > 1) {
                ShowProgressWindow(int((i * 100 + count - 1) / count),
                                   u"%1 документа %2 из %3"_s.arg(noun).arg(i + 1).arg(count));
            }
            if (checkEach && !SyntaxCheck(docId, false)) {
                if (!nameLeft)
                    return true;
                m_manager.SetLastError(
                    workflowBatchStopText(names, i, u" для исправления ошибок"_s));
                return false;
            }
            if (!(this->*operation)(docId)) {
                // The list, or an editor opened before another clerk acted, showed the
                // document where the operation starts.
                QString said = workflowRefusalSaid(m_manager.GetLastError(), docId, from, false);
                if (nameLeft)
                    said = (said.isEmpty() ? QString() : said + u"\r"_s) +
                           workflowBatchStopText(names, i, {});
                m_manager.SetLastError(said);
                return false;
            }
        } catch (const EAbort &) {
            throw;
        } catch (Exception &e) {
            // The window flasher is the shell's, above this library.
            if (FlasherServices().StartAppFlasher)
                FlasherServices().StartAppFlasher(false);
            const bool lost = IsLostConnection(e);
            const QString left = nameLeft ? workflowBatchStopText(names, i, {}) : QString();
            if (lost) {
                const QStringList later = nameLeft ? names.mid(i + 1) : QStringList();
                workflowThrowLost(e,
                                  nameLeft ? left
                                           : u"Документ %1 не подписан."_s.arg(names.first()),
                                  nameLeft ? names.at(i) : QString(),
                                  later.isEmpty()
                                      ? QString()
                                      : u"Не подписаны документы: %1."_s.arg(later.join(u", "_s)));
            }
            // The failure keeps its class, so an expected one (a refused crypto session, a
            // settings problem) is still shown as what it is, not as an internal error.
            e.ReplaceMessage(u"Не удалось %1 документ: \r\n%2"_s.arg(verb, e.Message()) +
                             (nameLeft ? u"\r"_s + left : QString()));
            throw;
        }
    }
    return true;
}

// The orders "Подписать все готовые" left unsigned, under the refusal of each (orders refused
// alike share one line), as the clerk reads them at its end.
class TUnsignedOrders final
{
public:
    explicit TUnsignedOrders(qsizetype total)
        : m_total(total)
    {}

    void Add(const QString &name, const QString &reason)
    {
        ++m_count;
        for (auto &[groupReason, names] : m_groups) {
            if (groupReason == reason) {
                names << name;
                return;
            }
        }
        m_groups.append({reason, {name}});
    }
    bool IsEmpty() const { return m_count == 0; }
    QString Text() const
    {
        QString text = u"Не подписано поручений: %1 из %2."_s.arg(m_count).arg(m_total);
        for (const auto &[reason, names] : m_groups)
            text += u"\r"_s + names.join(u", "_s) + (reason.isEmpty() ? u"."_s : u": "_s + reason);
        return text;
    }

private:
    qsizetype m_total;
    qsizetype m_count = 0;
    QList<std::pair<QString, QStringList>> m_groups; // the refusal, the orders' names
};

bool TDocWorkflow::SignAllReadyOrders()
{
    m_manager.ClearLastError();
    if (!m_manager.UserMay(DocTransitionRule(TDocTransition::SignDocument).Permission.toString()))
        return false;
    QList<std::pair<int, QString>> ready; // the id, the name the clerk knows the order by
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select doc_id, doc_num from documents where doc_type = "
                                    "'ORDER' and doc_status = 'SIGN' and keep_status = 'WORK' "
                                    "order by doc_id"_s);
        PreScan(&rows);
        while (Scan(rows)) {
            const int docId = rows.GetInt(u"doc_id"_s);
            ready.append({docId, workflowDocLabel(docId, rows.GetStr(u"doc_num"_s).trimmed())});
        }
    }
    if (ready.isEmpty()) {
        LogMsgBox(u"Нет готовых к подписанию поручений"_s, nullptr, MB_ICONWARNING);
        return true;
    }
    if (!LogYesNoMsg(u"Вы действительно хотите подписать %1 поручений"_s.arg(ready.size())))
        return true;
    // Every order is tried, whatever became of the one before; what is left unsigned is named at
    // the end, for a refusal of one is followed by others' successes.
    TUnsignedOrders left(ready.size());
    for (qsizetype i = 0; i < ready.size(); ++i) {
        try {
            if (!SignDocument(ready.at(i).first)) {
                // The list was read before the question: an order may have left its state
                // since, and the clerk reads what became of it.
                left.Add(ready.at(i).second,
                         workflowRefusalSaid(m_manager.GetLastError(), ready.at(i).first,
                                             {TDocStatus::dsSign}, true));
            }
        } catch (const EAbort &) {
            throw;
        } catch (Exception &e) {
            // An order whose own commit was lost is the server's to say, the later ones are left.
            const bool ownCommit = IsLostCommitOfThisWork(e);
            for (qsizetype k = ownCommit ? i + 1 : i; k < ready.size(); ++k)
                left.Add(ready.at(k).second, {});
            if (IsLostConnection(e))
                workflowThrowLost(e, left.Text(), ready.at(i).second,
                                  left.IsEmpty() ? QString() : left.Text());
            e.ReplaceMessage(e.Message() + u"\r"_s + left.Text());
            throw;
        }
    }
    m_manager.SetLastError(left.IsEmpty() ? QString() : left.Text());
    return left.IsEmpty();
}

static std::unique_ptr<TDocWorkflow> &installedWorkflow()
{
    static std::unique_ptr<TDocWorkflow> workflow;
    return workflow;
}

TDocWorkflow &DocWorkflow()
{
    TDocWorkflow *workflow = installedWorkflow().get();
    if (!workflow)
        throw Exception(u"Документооборот не подключен"_s);
    return *workflow;
}

std::unique_ptr<TDocWorkflow> SetDocWorkflow(std::unique_ptr<TDocWorkflow> workflow)
{
    return std::exchange(installedWorkflow(), std::move(workflow));
}

} // namespace tarn
