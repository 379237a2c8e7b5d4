/*
 * Checks which document actions the manager leaves enabled for a selection. A test stores
 * documents with a type, status, keep status and code, passes their ids to the manager and
 * compares the enabled actions with an expected list. The fixture builds the action list in the
 * order of TTARNActions, and the names, the tags and the expected lists rest on that order.
 * SetActionList and InitRules run in the setup, before the first UpdateActions. Further tests
 * cover empty and unknown selections, actions the manager must not touch and a selection of 701
 * documents.
 */
#include <documents/actions/availability_actions_manager.h>

#include "doc_test_database.h"

#include <QAction>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// Indexed by the value of TTARNActions, so a new action must be put at the same place here. The
// assertion after the table notices a wrong number of names, but not two names in the wrong order.
static const char *const kAvailabilityActionNames[] = {
    "OpenDoc",        "PrintDoc",      "EditDone",           "SyntaxCheck",
    "CheckDone",      "SignDoc",       "CopyToNewDoc",       "Rollback",
    "SaveToFile",     "ConfirmExec",   "ConfirmNotExec",     "DeleteDoc",
    "UndoDeletetion", "MoveToArchive", "UndoArchive",        "ProcessingDone",
    "ReportToOrder",  "CancelOrder",   "MarkAsPrinted",      "MarkAsNotPrinted",
    "PreviewDoc",     "AgreeAgrement", "EditAgrement",       "AgreementSettletd",
    "CreateAgrOrder", "AcceptDepo",    "CancelDepo",         "MarkDocRead",
    "MarkDocUnRead",  "AgreedTrzt",    "SendAdviceRegister",
};
static_assert(std::size(kAvailabilityActionNames) == kTARNActionCount);

// One selected document: its stored state and, by type, the order type of its orders or
// current transit row or the form of its report.
struct TAvailabilityDoc
{
    TDocType type;
    TDocStatus status;
    TDocKeepStatus keep = TDocKeepStatus::dksWork;
    // Goes to a different table by type: the transit row for dtTranzit, out_form of the report for
    // dtReport, otherwise the descriptor of an order. Empty means no order row, but a transit
    // document or a dtReport gets its row even then.
    const char16_t *code = u"";
};

// The main window's action list as the manager sees it: every document action, tagged, plus
// three it must leave alone.
class DocActions : public test::DocStoreTest
{
protected:
    void SetUp() override
    {
        test::DocStoreTest::SetUp();
        if (!m_ready)
            return;
        QList<QAction *> list;
        for (int i = 0; i < kTARNActionCount; ++i) {
            auto *action = new QAction(QString::fromLatin1(kAvailabilityActionNames[i]), &m_owner);
            SetDocActionTag(*action, TTARNActions(i));
            list.append(action);
        }
        // The tag 2 alone would fit a document action, so the foreign category must be what keeps
        // this one out.
        m_otherCategory = new QAction(u"other"_s, &m_owner);
        m_otherCategory->setProperty(kActionCategoryProperty, u"catFile"_s);
        m_otherCategory->setProperty(kActionTagProperty, 2);
        m_untagged = new QAction(u"untagged"_s, &m_owner);
        m_untagged->setProperty(kActionCategoryProperty, QString::fromUtf16(kCatDocRelated));
        // Passes through the helper like a real action, then gets the tag 32 where there are 31
        // actions, so that its number alone puts it out of range.
        m_beyond = new QAction(u"beyond"_s, &m_owner);
        SetDocActionTag(*m_beyond, TTARNActions::uaOpenDoc);
        m_beyond->setProperty(kActionTagProperty, kTARNActionCount + 1);
        list << m_otherCategory << m_untagged << m_beyond;
        // The first 31 entries are the ones the manager governs; the three strangers come after
        // them in the list and are checked separately.
        m_governed = list.mid(0, kTARNActionCount);
        m_manager.SetActionList(list);
        m_manager.InitRules();
    }

    int addDoc(const TAvailabilityDoc &doc)
    {
        const int id = AddDoc(doc.type, doc.status, doc.keep);
        const QString code = QString::fromUtf16(doc.code);
        if (doc.type == TDocType::dtTranzit)
            AddTranzitRow(id, code);
        else if (doc.type == TDocType::dtReport)
            Exec(u"insert into reports (doc_id, out_form) values (:d, :f)"_s,
                 {{u"d"_s, id}, {u"f"_s, code}});
        else if (!code.isEmpty())
            Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
                 {{u"d"_s, id}, {u"od"_s, Descriptor(code)}});
        return id;
    }

    // The governed actions enabled after the update, by name.
    QStringList enabledAfter(const QList<int> &ids)
    {
        // Everything governed is switched on first, so an action missing from the result was
        // switched off by this update and not left over from an earlier selection.
        for (QAction *action : std::as_const(m_governed))
            action->setEnabled(true);
        m_manager.UpdateActions(ids);
        QStringList names;
        for (QAction *action : std::as_const(m_governed)) {
            if (action->isEnabled())
                names.append(action->text());
        }
        return names;
    }

    // Owns the actions. Members are destroyed in reverse order, so the manager, declared last,
    // goes before the actions it was given.
    QObject m_owner;
    QList<QAction *> m_governed;
    QAction *m_otherCategory = nullptr;
    QAction *m_untagged = nullptr;
    QAction *m_beyond = nullptr;
    TAvailabilityActionsManager m_manager;
};

// In the order of the actions, so a failure shows the two lists side by side.
static QStringList availabilityNames(const QList<TTARNActions> &actions)
{
    // Flags instead of the list itself, so the order in which a case names its actions, or one
    // named twice, makes no difference: uaSaveToFile before uaOpenDoc still gives OpenDoc,
    // SaveToFile.
    std::vector<bool> on(kTARNActionCount, false);
    for (const TTARNActions action : actions)
        on[size_t(action)] = true;
    QStringList names;
    for (int i = 0; i < kTARNActionCount; ++i) {
        if (on[size_t(i)])
            names.append(QString::fromLatin1(kAvailabilityActionNames[i]));
    }
    return names;
}

// A selection and the actions expected enabled for it, all others disabled.
struct TAvailabilityCase
{
    const char *name;
    QList<TAvailabilityDoc> docs;
    QList<TTARNActions> enabled;
};

// The rule table in examples. Cases with two documents show two ways of combining: SignDoc needs a
// signing status in both, so SIGN with EDIT loses it, while a print mark needs one fitting report,
// so RCVD with PRCSD offers both marks. For an order, the keep status of a deleted or archived
// document takes steps away and offers the one that undoes it.
static QList<TAvailabilityCase> availabilityCases()
{
    using enum TDocType;
    using enum TDocStatus;
    using enum TDocKeepStatus;
    using enum TTARNActions;
    // Part of each case below: the read marks do not depend on type, status or number of
    // documents.
    const QList<TTARNActions> read{uaMarkDocRead, uaMarkDocUnRead};
    // These need a single document; the cases with two documents have none of them. Some single
    // ones get only a part: the report on XX100 cannot be opened, the register report cannot be
    // previewed.
    const QList<TTARNActions> single{uaOpenDoc, uaSaveToFile, uaPreviewDoc};
    // Shared by two cases, as the order with type 62 must get exactly what the order without an
    // order row gets.
    const QList<TTARNActions> orderInEdit =
        QList<TTARNActions>{uaPrintDoc,  uaEditDone,      uaSyntaxCheck,   uaCopyToNewDoc,
                            uaDeleteDoc, uaMoveToArchive, uaProcessingDone} +
        single + read;
    return {
        {"order in input", {{dtOrder, dsEdit}}, orderInEdit},
        // An order's own order type is not read: a direction order counts as a plain order.
        {"direction order", {{dtOrder, dsEdit, dksWork, u"62"}}, orderInEdit},
        {"order awaiting confirmation",
         {{dtOrder, dsWConf}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaConfirmExec,
                             uaConfirmNotExec, uaDeleteDoc, uaMoveToArchive} +
             single + read},
        {"accepted order in the archive",
         {{dtOrder, dsAccept, dksArchive}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaUndoArchive,
                             uaCancelOrder} +
             single + read},
        {"deleted order",
         {{dtOrder, dsEdit, dksDel}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaUndoDeletetion} + single +
             read},
        {"two orders to sign",
         {{dtOrder, dsSign}, {dtOrder, dsSign}},
         QList<TTARNActions>{uaPrintDoc, uaSignDoc, uaRollback, uaDeleteDoc, uaMoveToArchive,
                             uaProcessingDone} +
             read},
        // Several documents in input may be "rolled back" together; one may not.
        {"orders to sign and in input",
         {{dtOrder, dsSign}, {dtOrder, dsEdit}},
         QList<TTARNActions>{uaPrintDoc, uaRollback, uaDeleteDoc, uaMoveToArchive,
                             uaProcessingDone} +
             read},
        {"order and file to sign",
         {{dtOrder, dsSign}, {dtFiles, dsSign}},
         QList<TTARNActions>{uaPrintDoc, uaSignDoc, uaRollback, uaProcessingDone} + read},
        {"report",
         {{dtReport, dsRCVD, dksWork, u"XX100"}},
         QList<TTARNActions>{uaPrintDoc, uaSaveToFile, uaMoveToArchive, uaReportToOrder,
                             uaMarkAsPrinted, uaPreviewDoc} +
             read},
        {"report edited on a form",
         {{dtReport, dsPRCSD, dksWork, u"IS401"}},
         QList<TTARNActions>{uaPrintDoc, uaMoveToArchive, uaReportToOrder, uaMarkAsNotPrinted} +
             single + read},
        {"two reports",
         {{dtReport, dsRCVD, dksWork, u"XX100"}, {dtReport, dsPRCSD, dksWork, u"IS401"}},
         QList<TTARNActions>{uaPrintDoc, uaMoveToArchive, uaMarkAsPrinted, uaMarkAsNotPrinted} +
             read},
        {"register report",
         {{dtRestRep, dsRCVD}},
         QList<TTARNActions>{uaOpenDoc, uaSaveToFile, uaMoveToArchive, uaMarkAsPrinted} + read},
        {"pattern",
         {{dtPattern, dsEdit}},
         QList<TTARNActions>{uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc} + single + read},
        {"file in input",
         {{dtFiles, dsEdit}},
         QList<TTARNActions>{uaPrintDoc, uaEditDone, uaProcessingDone} + single + read},
        {"archived file",
         {{dtFiles, dsSent, dksArchive}},
         QList<TTARNActions>{uaPrintDoc} + single + read},
        {"received subscription list",
         {{dtTranzit, dsReceived, dksWork, u"2LISTRU"}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc,
                             uaMoveToArchive, uaAgreeAgrement, uaEditAgrement} +
             single + read},
        // Credit deals fall under the rules of subscription lists.
        {"agreed credit deal",
         {{dtCrdDeal, dsAgreed}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc,
                             uaMoveToArchive, uaAgreementSettletd} +
             single + read},
        {"agreed agreement",
         {{dtTranzit, dsAgreed, dksWork, u"2SELL4RU"}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc,
                             uaMoveToArchive, uaAgreementSettletd, uaCreateAgrOrder} +
             single + read},
        // Rolled back from sending though it has no input steps of its own.
        {"registrar report being sent",
         {{dtTranzit, dsSend, dksWork, u"5RESTR03"}},
         QList<TTARNActions>{uaPrintDoc, uaRollback, uaMoveToArchive} + single + read},
        {"registrar report received",
         {{dtTranzit, dsReceived, dksWork, u"5RESTR03"}},
         QList<TTARNActions>{uaPrintDoc, uaMoveToArchive, uaSendAdviceRegister} + single + read},
        {"standard transit document",
         {{dtTranzit, dsReceived, dksWork, u"QVT0STND"}},
         QList<TTARNActions>{uaOpenDoc, uaSyntaxCheck, uaSaveToFile, uaDeleteDoc, uaMoveToArchive,
                             uaAgreedTrzt} +
             read},
        {"RZQ document received",
         {{dtTranzit, dsReceived, dksWork, u"3RZQ01"}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc,
                             uaMoveToArchive, uaAcceptDepo, uaCancelDepo} +
             single + read},
        {"RZQ document to check",
         {{dtTranzit, dsCheck, dksWork, u"3RZQ02"}},
         QList<TTARNActions>{uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaDeleteDoc,
                             uaMoveToArchive, uaCheckDone, uaRollback, uaProcessingDone} +
             single + read},
        {"corporate action",
         {{dtCorpAct, dsOLNew}},
         QList<TTARNActions>{uaOpenDoc, uaDeleteDoc, uaMoveToArchive} + read},
    };
}

TEST_P(DocActions, EnabledActionsFollowTheRuleTable)
{
    for (const TAvailabilityCase &c : availabilityCases()) {
        SCOPED_TRACE(c.name);
        QList<int> ids;
        // Documents of earlier cases stay in the database; the result may depend on the ids passed
        // alone.
        for (const TAvailabilityDoc &doc : c.docs)
            ids.append(addDoc(doc));
        EXPECT_EQ(enabledAfter(ids), availabilityNames(c.enabled));
    }
}

TEST_P(DocActions, NothingSelectedDisablesOnlyTheGovernedActions)
{
    const int order = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    // Set by hand, as enabledAfter switches on only the governed actions; the three must keep
    // whatever state they had.
    for (QAction *action : {m_otherCategory, m_untagged, m_beyond})
        action->setEnabled(true);
    EXPECT_EQ(enabledAfter({}), QStringList());
    // An id with no document behind it, 100 above the one stored, counts as nothing selected.
    EXPECT_EQ(enabledAfter({order + 100}), QStringList());
    EXPECT_TRUE(m_otherCategory->isEnabled());
    EXPECT_TRUE(m_untagged->isEnabled());
    EXPECT_TRUE(m_beyond->isEnabled());

    // The other direction: a selection that leaves governed actions on must not switch these three
    // on either.
    for (QAction *action : {m_otherCategory, m_untagged, m_beyond})
        action->setEnabled(false);
    EXPECT_TRUE(enabledAfter({order}).contains(u"PrintDoc"_s));
    EXPECT_FALSE(m_otherCategory->isEnabled());
    EXPECT_FALSE(m_untagged->isEnabled());
    EXPECT_FALSE(m_beyond->isEnabled());
}

// A selection larger than one statement's batch of ids is read whole: the one document in input
// comes last and still takes signing away.
TEST_P(DocActions, LargeSelectionsAreReadWhole)
{
    Exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 700) "
         "insert into documents (doc_type, doc_status, keep_status) "
         "select 'ORDER', 'SIGN', 'WORK' from n"_s);
    // The ids are taken as an unbroken run from the smallest one, which relies on the table having
    // been empty before one statement filled it.
    const int first = Value(u"select min(doc_id) from documents"_s).toInt();
    QList<int> ids;
    for (int id = first; id < first + 700; ++id)
        ids.append(id);
    ids.append(AddDoc(TDocType::dtOrder, TDocStatus::dsEdit));
    // 700 orders to sign and the one in input; a batch left out would show in this count even
    // where the actions came out right.
    EXPECT_EQ(TAvailabilityActionsManager::GetDocStates(ids).size(), 701);
    const QStringList enabled = enabledAfter(ids);
    // SignDoc needs each order at SIGN, so the last one, at EDIT, removes it. Rollback is offered
    // for several documents in input or to sign, so it stays.
    EXPECT_FALSE(enabled.contains(u"SignDoc"_s));
    EXPECT_TRUE(enabled.contains(u"Rollback"_s));
}

// Each test runs on both databases, since reading the states goes through SQL that both must
// accept.
INSTANTIATE_TEST_SUITE_P(Db, DocActions,
                         ::testing::Values(test::TestDbKind::SQLite, test::TestDbKind::PostgreSQL),
                         test::TestDbKindName);

} // namespace tarn
