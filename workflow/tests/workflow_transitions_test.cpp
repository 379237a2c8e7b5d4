/*
 * Checks the workflow's transitions against the rule table, on both kinds of test database. The
 * user's operations go through wfCall to the workflow, while the moves the program makes itself go
 * through RunDocTransition. Each table test creates a new document per case and compares the
 * answer, the status and the change log, then compares totals over whole tables to catch rows
 * written elsewhere. Other tests cover locks held by another computer, the chained PrepareToSend,
 * transit rollback, processed marks and outdated order formats.
 */
#include <documents/manager/doc_transition_run.h>
#include <documents/manager/doc_transitions.h>

#include "workflow_test_support.h"

#include <foundation/dm/locks.h>
#include <foundation/dm/transaction.h>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

using WorkflowTransitions = test::WorkflowTest;

// These texts are compared whole with the manager's last error, so a change of wording in the
// program must be repeated here.
static const QString kNotApplicable = u"Операция неприменима"_s;
static const QString kNoPermission = u"У Вас нет прав для совершения этой операции"_s;

// Turns a rule's operation into the workflow method that performs it, so the tests can loop over
// the table. An operation without a case fails the test and also returns false, because
// ADD_FAILURE does not stop the run.
static bool wfCall(TDocWorkflow &workflow, TDocTransition operation, int docId)
{
    switch (operation) {
    case TDocTransition::DoneEdit:
        return workflow.DoneEdit(docId);
    case TDocTransition::DoneChecking:
        return workflow.DoneChecking(docId);
    case TDocTransition::SignDocument:
        return workflow.SignDocument(docId);
    case TDocTransition::ConfirmDelivery:
        return workflow.ConfirmDelivery(docId);
    case TDocTransition::ConfirmAccept:
        return workflow.ConfirmAccept(docId);
    case TDocTransition::ConfirmNotAccept:
        return workflow.ConfirmNotAccept(docId);
    case TDocTransition::ConfirmExec:
        return workflow.ConfirmExec(docId);
    case TDocTransition::ConfirmNotExec:
        return workflow.ConfirmNotExec(docId);
    case TDocTransition::Rollback:
        return workflow.Rollback(docId);
    default:
        ADD_FAILURE() << "no operation of the workflow";
        return false;
    }
}

// The rows of the user's workflow, each an operation of the manager; the other rows are the
// moves the program makes on its own (TableOfMovesTheProgramMakes).
static bool wfIsManagerOperation(const TDocTransitionRule &rule)
{
    // Relies on the order of the enum: whatever is declared up to and including Rollback counts as
    // the user's. A new value placed before Rollback enters the table tests and needs its own case
    // in wfCall.
    return rule.Operation <= TDocTransition::Rollback;
}

// Collects the permissions of all rules except the given one, so that a refusal can only come from
// the one left out. Rules without a permission add nothing, and a permission shared by several
// rules is granted once, since GrantOnly inserts a row per list entry.
static QStringList wfAllPermissionsBut(QStringView permission)
{
    QStringList granted;
    for (const TDocTransitionRule &rule : DocTransitionRules()) {
        if (!rule.Permission.isEmpty() && rule.Permission != permission &&
            !granted.contains(rule.Permission.toString()))
            granted << rule.Permission.toString();
    }
    return granted;
}

// The lowest-numbered status the rule starts from. A rule without sources gives dsUnknown.
static TDocStatus wfFirstSource(const TDocTransitionRule &rule)
{
    for (int i = 0; i < kDocStatusCount; ++i) {
        if (rule.Sources.Contains(TDocStatus(i)))
            return TDocStatus(i);
    }
    return TDocStatus::dsUnknown;
}

// Every status against every transition with the permission held, and each source status
// also without the permission and archived.
TEST_P(WorkflowTransitions, TableOverStatusKeepStatusAndPermission)
{
    struct Case
    {
        TDocStatus status;
        TDocKeepStatus keep;
        bool held;
    };
    int expectedLogRows = 0;
    for (const TDocTransitionRule &rule : DocTransitionRules()) {
        if (!wfIsManagerOperation(rule))
            continue;
        QList<Case> cases;
        // Counting starts at 1, so the status with value 0 is not tried. Each source status adds
        // two cases to its plain one: a rule with two sources gets four more than there are
        // statuses tried.
        for (int i = 1; i < kDocStatusCount; ++i) {
            const auto status = TDocStatus(i);
            cases.append({status, TDocKeepStatus::dksWork, true});
            if (rule.Sources.Contains(status)) {
                cases.append({status, TDocKeepStatus::dksWork, false});
                cases.append({status, TDocKeepStatus::dksArchive, true});
            }
        }
        GrantAll();
        bool allGranted = true;
        for (const Case &c : cases) {
            const QString trace = rule.Name.toString() + u' ' + DocStatusToStr(c.status) + u' ' +
                                  KeepStatusToStr(c.keep) + (c.held ? u" held"_s : u" not held"_s);
            SCOPED_TRACE(trace.toStdString());
            // Permissions are rewritten only when the need changes. A source status runs as held,
            // not held, then held again for the archived case, which costs two rewrites; a run of
            // other statuses costs none.
            if (c.held != allGranted) {
                if (c.held)
                    GrantAll();
                else
                    GrantOnly(wfAllPermissionsBut(rule.Permission));
                allGranted = c.held;
            }
            const int docId = AddOrder(c.status, c.keep);
            // Three outcomes follow from these two flags. A source status at work with the
            // permission moves; the same without the permission is refused for lack of rights; a
            // wrong status or an archived document is refused as not applicable.
            const bool applies =
                rule.Sources.Contains(c.status) && c.keep == TDocKeepStatus::dksWork;
            const bool moves = applies && c.held;

            EXPECT_EQ(wfCall(m_workflow, rule.Operation, docId), moves);
            EXPECT_EQ(m_manager.GetLastError(),
                      moves ? QString() : (applies ? kNoPermission : kNotApplicable));
            EXPECT_EQ(StatusOf(docId), moves ? rule.Target : c.status);
            QStringList log;
            if (moves) {
                log << u"CHANGESTATUS "_s + DocStatusToStr(c.status) + u'>' +
                           DocStatusToStr(rule.Target);
                // Signing is the one operation here that logs a second row, with the key's name,
                // after the status change.
                if (rule.Operation == TDocTransition::SignDocument)
                    log << u"SIGN > "_s + test::TFakeCrypto::KeyName();
            }
            EXPECT_EQ(ChangeLog(docId), log);
            // Added up from the expected rows, not the found ones, so the total below is an
            // independent check.
            expectedLogRows += int(log.size());
            // Whether the call moved the document or refused, its lock must be gone by the time it
            // returns.
            EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
        }
    }
    // No refusal wrote anything anywhere.
    EXPECT_EQ(Count(u"select count(*) from s_change_log"_s), expectedLogRows);
    // The figure holds because signing succeeds in a single case of the table; another source
    // status for SignDocument would raise it.
    EXPECT_EQ(Count(u"select count(*) from doc_file"_s), 1) << "the one signed order's XML";
    // Signing works through files, and none of them may stay in the temporary folder.
    EXPECT_EQ(TempEntries(), QStringList());
}

TEST_P(WorkflowTransitions, PrepareToSendGoesOnFromWhereTheDocumentStands)
{
    GrantAll();
    const QString signRow = u"SIGN > "_s + test::TFakeCrypto::KeyName();

    const int edit = AddOrder(TDocStatus::dsEdit);
    EXPECT_TRUE(m_workflow.PrepareToSend(edit)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(StatusOf(edit), TDocStatus::dsSend);
    // All three status rows come before the signature row: the SIGN entry is written after the
    // move to SEND, not before it.
    EXPECT_EQ(ChangeLog(edit),
              (QStringList{u"CHANGESTATUS EDIT>CHECK"_s, u"CHANGESTATUS CHECK>SIGN"_s,
                           u"CHANGESTATUS SIGN>SEND"_s, signRow}));

    // Starting one status later drops only the first row, so the chain does not repeat a step
    // already done.
    const int check = AddOrder(TDocStatus::dsCheck);
    EXPECT_TRUE(m_workflow.PrepareToSend(check));
    EXPECT_EQ(ChangeLog(check),
              (QStringList{u"CHANGESTATUS CHECK>SIGN"_s, u"CHANGESTATUS SIGN>SEND"_s, signRow}));

    // Right after a refusal, a document already sent is refused without a text of its own.
    const int sent = AddOrder(TDocStatus::dsSend);
    EXPECT_FALSE(m_workflow.DoneEdit(sent));
    EXPECT_EQ(m_manager.GetLastError(), kNotApplicable);
    EXPECT_FALSE(m_workflow.PrepareToSend(sent));
    EXPECT_EQ(m_manager.GetLastError(), QString());

    const int archived = AddOrder(TDocStatus::dsEdit, TDocKeepStatus::dksArchive);
    EXPECT_FALSE(m_workflow.PrepareToSend(archived));
    // Here the refusal has a text, unlike for the sent document: an archived order in editing
    // still has a step to try, and that step refuses.
    EXPECT_EQ(m_manager.GetLastError(), kNotApplicable);
    EXPECT_EQ(StatusOf(archived), TDocStatus::dsEdit);

    // The answer is that of the last step run: checking done is not allowed here.
    GrantOnly({u"DONEEDIT"_s, u"SIGNING"_s});
    const int halfway = AddOrder(TDocStatus::dsEdit);
    EXPECT_FALSE(m_workflow.PrepareToSend(halfway));
    EXPECT_EQ(m_manager.GetLastError(), kNoPermission);
    // The first step succeeded and stays: the order is left in CHECK rather than being returned to
    // EDIT when the second step is refused. The SIGNING right granted above is never reached.
    EXPECT_EQ(StatusOf(halfway), TDocStatus::dsCheck);

    // The refused calls on these two documents, DoneEdit included, must not have logged anything.
    EXPECT_EQ(ChangeLog(sent), QStringList());
    EXPECT_EQ(ChangeLog(archived), QStringList());
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
}

TEST_P(WorkflowTransitions, DocumentLockedElsewhereRefusesEveryTransition)
{
    GrantAll();
    // Differs from the test's own computer, which SetUp names PC-TEST, so the lock counts as
    // somebody else's.
    const TLockIdentity elsewhere{8, u"PC-OTHER"_s};
    struct Case
    {
        QString name;
        TDocStatus status;
        std::function<bool(int)> call;
    };
    QList<Case> cases;
    for (const TDocTransitionRule &rule : DocTransitionRules()) {
        if (!wfIsManagerOperation(rule))
            continue;
        // Each operation gets a document in a status it accepts; otherwise the refusal could come
        // from the status and the lock would go untested. The operation is copied into the lambda
        // because the call is made after this loop has ended.
        cases.append({rule.Name.toString(), wfFirstSource(rule),
                      [this, op = rule.Operation](int id) { return wfCall(m_workflow, op, id); }});
    }
    cases.append({u"PrepareToSend"_s, TDocStatus::dsEdit,
                  [this](int id) { return m_workflow.PrepareToSend(id); }});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int docId = AddOrder(c.status);
        // Lives for one pass of the loop, so the next case starts with an empty lock table again.
        const TLock held(TLockType::DOC_EDIT, QString::number(docId), elsewhere);
        const qsizetype shown = m_messages->Shown().size();

        EXPECT_FALSE(c.call(docId));
        EXPECT_EQ(m_manager.GetLastError(), QString()) << "the lock told the user itself";
        // Exactly one new box, also for PrepareToSend, which must stop at its first step. This is
        // an ASSERT because last() below needs a non-empty list.
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_TRUE(m_messages->Shown().last().endsWith(u"на компьютере \"PC-OTHER\""_s));
        EXPECT_EQ(StatusOf(docId), c.status);
        EXPECT_EQ(ChangeLog(docId), QStringList());
        // The one row left is the foreign lock itself: the refused call neither removed it nor
        // added its own.
        EXPECT_EQ(Count(u"select count(*) from locks"_s), 1);
    }
    // SignDocument was among the cases, so this shows that the lock is tried before the crypto
    // library is started.
    EXPECT_EQ(m_crypto->Initialized.load(), 0);
}

// The files a transit document was prepared with are the exchange's: a rollback hands their
// removal to the transit part, only for a transit document and only when the move happens.
TEST_P(WorkflowTransitions, RollbackOfATransitDocumentDropsItsPreparedFiles)
{
    GrantAll();
    // The counter only grows, so the two calls that must not touch it come first: an order that
    // does roll back, and a transit document still in editing, which has nothing to roll back to.
    // Only the last call may bring it to 1.
    const int order = AddOrder(TDocStatus::dsSign);
    const int tranzit = AddDoc(TDocType::dtTranzit, TDocStatus::dsSign);
    const int edited = AddDoc(TDocType::dtTranzit, TDocStatus::dsEdit);
    EXPECT_TRUE(m_workflow.Rollback(order));
    EXPECT_EQ(m_tranzit->Deleted.load(), 0);
    EXPECT_FALSE(m_workflow.Rollback(edited));
    EXPECT_EQ(m_tranzit->Deleted.load(), 0);
    EXPECT_TRUE(m_workflow.Rollback(tranzit)) << m_manager.GetLastError().toStdString();
    EXPECT_EQ(m_tranzit->Deleted.load(), 1);
    EXPECT_EQ(StatusOf(tranzit), TDocStatus::dsEdit);
}

TEST_P(WorkflowTransitions, ProcessedMarksSkipADocumentLockedElsewhere)
{
    const int first = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
    const int locked = AddDoc(TDocType::dtReport, TDocStatus::dsRCVD);
    const TLock held(TLockType::DOC_EDIT, QString::number(locked), {8, u"PC-OTHER"_s});
    // Queued before the call, because the manager asks its question while MarkAsProcessed is
    // running.
    m_messages->QueueAnswer(IDYES);
    // The answer is true although one of the two documents was skipped: a locked document does not
    // fail the whole selection.
    EXPECT_TRUE(m_manager.MarkAsProcessed({first, locked}));
    // The question is the first box because it is asked once for the selection, before any
    // document is tried.
    EXPECT_EQ(m_messages->Shown().first(), u"Пометить как обработанные выделенные документы?"_s);
    EXPECT_EQ(ChangeLog(first), QStringList{u"CHANGESTATUS RCVD>PRCSD"_s});
    EXPECT_EQ(StatusOf(locked), TDocStatus::dsRCVD);

    EXPECT_TRUE(m_manager.MarkAsNotProcessed({first}));
    EXPECT_EQ(StatusOf(first), TDocStatus::dsRCVD);
    // Only the foreign lock is left; those taken for the marks have been released.
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 1);
}

// The statuses each move the program makes on its own starts from, as the system defines them
// (written here apart from the table, so a slip in either shows); nullopt for the user's
// workflow.
static std::optional<bool> wfProgramMoveStartsFrom(TDocTransition operation, TDocStatus status)
{
    using enum TDocStatus;
    // Depends on the corporate action statuses standing together in the enum, from dsOLNew to
    // dsOLNotRequired. A status inserted between them would be treated as one of theirs.
    const bool corpAction = status >= dsOLNew && status <= dsOLNotRequired;
    switch (operation) {
    case TDocTransition::MarkProcessed:
    case TDocTransition::MarkNotProcessed:
    case TDocTransition::ShownProcessed:
    case TDocTransition::ConsentExecuted:
    case TDocTransition::ConsentNotExecuted:
        return true;
    case TDocTransition::SavedToFile:
        return status == dsEdit;
    case TDocTransition::SentAwaitingConfirmation:
    case TDocTransition::SentToWebService:
    case TDocTransition::SentTranzit:
    case TDocTransition::SentFiles:
        return status == dsSend;
    case TDocTransition::NoticeAccepted:
        return status != dsExecute && status != dsNExecute;
    case TDocTransition::NoticeRefused:
        return status == dsWConf;
    case TDocTransition::AgreementInProgress:
        // This and the next two comparisons go by declaration order: the move starts from any
        // status declared before the one named, so reordering TDocStatus changes what is expected
        // here.
        return status < dsTINPROGRESS;
    case TDocTransition::AgreementFinished:
        return status < dsTFINISHED;
    case TDocTransition::AgreementRefused:
        return status < dsAgreed;
    case TDocTransition::CorpActionListNew:
    case TDocTransition::CorpActionListInProgress:
    case TDocTransition::CorpActionListFinished:
        return corpAction;
    case TDocTransition::CorpActionListNotRequired:
        return corpAction && status != dsOLFinish;
    case TDocTransition::ReportExecuted:
        return status != dsExecute && status != dsNExecute;
    case TDocTransition::ReportNotExecuted:
        return status != dsNExecute;
    case TDocTransition::TranzitReceived:
    case TDocTransition::TranzitReceivedError:
    case TDocTransition::TranzitAgreed:
    case TDocTransition::TranzitDelivered:
    case TDocTransition::TranzitDeliveryError:
        return status != dsTINPROGRESS && status != dsTFINISHED;
    case TDocTransition::TranzitAccepted:
    case TDocTransition::TranzitNotAccepted:
        return status != dsTINPROGRESS && status != dsTFINISHED && status != dsDeliver &&
               status != dsDELIVERERR && status != dsTNACCEPT && status != dsAgreed;
    case TDocTransition::DealerReportCreated:
        return status != dsEdit;
    case TDocTransition::DealerReportMade:
        return status != dsPRCSD;
    default:
        // Depends on the operation alone, never on the status, which lets the table test drop a
        // rule at the first status. A program move has to have a case above to be covered by that
        // test.
        return std::nullopt;
    }
}

// Every move the program makes on its own (answers, marks, viewers, the send run, the corporate
// action's editor) over every status and keep status, with no permission held: it moves
// exactly from its sources, writing its change-log row, and otherwise writes nothing. The
// moves inside the receive and send runs take no document lock (they run in a transaction),
// so one locked elsewhere still moves; the list's marks take it.
TEST_P(WorkflowTransitions, TableOfMovesTheProgramMakes)
{
    // With no permission row at all, any move that succeeds below shows that it does not ask for
    // one.
    GrantOnly({});
    int expectedLogRows = 0;
    // One transaction around all, as the receive run holds one: the file database's commits
    // would take most of the test's time.
    TTransactionScope all;
    for (const TDocTransitionRule &rule : DocTransitionRules()) {
        for (int i = 1; i < kDocStatusCount; ++i) {
            const auto status = TDocStatus(i);
            const std::optional<bool> moves = wfProgramMoveStartsFrom(rule.Operation, status);
            // Tests whether there is an answer, not what it is: nullopt means the rule belongs to
            // another test, and the break leaves it whole. An answer of false goes on, to check
            // that the document stays put.
            if (!moves)
                break;
            // Deleted documents are expected to behave just like those at work, since the expected
            // result depends on the status only.
            for (const TDocKeepStatus keep : {TDocKeepStatus::dksWork, TDocKeepStatus::dksDel}) {
                const QString trace = rule.Name.toString() + u' ' + DocStatusToStr(status) +
                                      u' ' + KeepStatusToStr(keep);
                SCOPED_TRACE(trace.toStdString());
                const int docId = AddDoc(TDocType::dtOrder, status, keep);
                EXPECT_EQ(RunDocTransition(docId, rule.Operation).Moved(), *moves);
                EXPECT_EQ(StatusOf(docId), *moves ? rule.Target : status);
                // Where a rule starts from every status, such as MarkProcessed, its own target is
                // among them, so a row naming the same status on both sides is expected too.
                const QStringList log{u"CHANGESTATUS "_s + DocStatusToStr(status) + u'>' +
                                      DocStatusToStr(rule.Target)};
                EXPECT_EQ(ChangeLog(docId), *moves ? log : QStringList());
                expectedLogRows += *moves ? 1 : 0;
            }
        }
    }
    // Read before the commit, within the transaction that wrote the rows, so they are already
    // visible to the query.
    EXPECT_EQ(Count(u"select count(*) from s_change_log"_s), expectedLogRows);
    EXPECT_EQ(Count(u"select count(*) from locks"_s), 0);
    // Ends the outer transaction, so the lock cases below run outside it.
    all.Commit();

    const TLockIdentity elsewhere{8, u"PC-OTHER"_s};
    for (const TDocTransition operation :
         {TDocTransition::NoticeRefused, TDocTransition::AgreementRefused,
          TDocTransition::SentAwaitingConfirmation, TDocTransition::MarkProcessed}) {
        const TDocTransitionRule &rule = DocTransitionRule(operation);
        SCOPED_TRACE(rule.Name.toString().toStdString());
        // Picks a status each of the four can start from: SentAwaitingConfirmation takes only
        // dsSend, NoticeRefused only dsWConf, and the other two accept dsWConf among others.
        const TDocStatus from =
            operation == TDocTransition::SentAwaitingConfirmation ? TDocStatus::dsSend
                                                                  : TDocStatus::dsWConf;
        const int docId = AddDoc(TDocType::dtOrder, from);
        const TLock held(TLockType::DOC_EDIT, QString::number(docId), elsewhere);
        const qsizetype shown = m_messages->Shown().size();
        // The rule's own Lock flag decides all three results. With it set, the foreign lock stops
        // the move, the status stays and one box is shown; without it, the document moves and
        // nothing is shown.
        EXPECT_EQ(RunDocTransition(docId, operation).Moved(), !rule.Lock);
        EXPECT_EQ(StatusOf(docId), rule.Lock ? from : rule.Target);
        EXPECT_EQ(m_messages->Shown().size(), shown + (rule.Lock ? 1 : 0));
    }
}

TEST_P(WorkflowTransitions, OutdatedFormatIsUpgradedOnlyWhileEditing)
{
    GrantAll();
    // Type 05 has an inactive descriptor 50 and an active successor 51, while type 06 has only the
    // inactive 60, so an order on 60 has nothing to be converted to.
    Exec(u"insert into order_descriptors (order_desc_id, order_type_id, isactive) values "
         "(50, '05', 'N'), (51, '05', 'Y'), (60, '06', 'N')"_s);
    const QString outdated = u"Внимание! Формат документа устарел. "_s;
    const QString question = outdated +
                             u"Для продолжения операции необходимо преобразовать документ. "
                             "\rПреобразовать его к новому формату?"_s;
    struct Case
    {
        const char *name;
        TDocStatus status;
        int descriptor;
        int answer;
        bool moves;
        QString shown;
        int descriptorAfter;
    };
    // An order on 50 in editing brings up the question: yes moves it and leaves it on 51, no
    // leaves it on 50. An order on 60, or one on 50 already in CHECK, only gets the notice without
    // the question, and keeps its descriptor.
    const Case cases[] = {
        {"converted", TDocStatus::dsEdit, 50, IDYES, true, question, 51},
        {"conversion declined", TDocStatus::dsEdit, 50, IDNO, false, question, 50},
        {"no active successor", TDocStatus::dsEdit, 60, IDYES, false, outdated, 60},
        {"not in editing", TDocStatus::dsCheck, 50, IDYES, false, outdated, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The orders row is written by hand, because AddOrder looks the descriptor up by order
        // type, and these cases need a particular inactive one.
        const int docId = AddDoc(TDocType::dtOrder, c.status);
        Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
             {{u"d"_s, docId}, {u"od"_s, c.descriptor}});
        m_messages->QueueAnswer(c.answer);
        const qsizetype shown = m_messages->Shown().size();
        // The last case stands in CHECK, where DoneEdit would be refused for its status;
        // DoneChecking fits that status, so the refusal comes from the format.
        const bool moved = c.status == TDocStatus::dsEdit ? m_workflow.DoneEdit(docId)
                                                          : m_workflow.DoneChecking(docId);
        EXPECT_EQ(moved, c.moves);
        // Declining the conversion, or having none to offer, leaves the same last error as a wrong
        // status; the reason itself was shown in the box.
        EXPECT_EQ(m_manager.GetLastError(), c.moves ? QString() : kNotApplicable);
        ASSERT_EQ(m_messages->Shown().size(), shown + 1);
        EXPECT_EQ(m_messages->Shown().last(), c.shown);
        EXPECT_EQ(Value(u"select order_desc_id from orders where doc_id = :d"_s, {{u"d"_s, docId}})
                      .toInt(),
                  c.descriptorAfter);
        // One row for the status move and no more: the conversion to the new descriptor is not
        // logged separately.
        EXPECT_EQ(ChangeLog(docId).size(), c.moves ? 1 : 0);
    }
}

// Runs every test above once per database kind, so the SQL used here has to work on both.
INSTANTIATE_TEST_SUITE_P(Db, WorkflowTransitions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
