#pragma once

#include <documents/codes/doc_types_ext.h>

#include <QList>
#include <QPointer>
#include <QtGlobal>

#include <bitset>

class QAction;

namespace tarn {

// The document actions of the main window, in their fixed order.
enum class TTARNActions : quint8 {
    uaOpenDoc,
    uaPrintDoc,
    uaEditDone,
    uaSyntaxCheck,
    uaCheckDone,
    uaSignDoc,
    uaCopyToNewDoc,
    uaRollback,
    uaSaveToFile,
    uaConfirmExec,
    uaConfirmNotExec,
    uaDeleteDoc,
    uaUndoDeletetion,
    uaMoveToArchive,
    uaUndoArchive,
    uaProcessingDone,
    uaReportToOrder,
    uaCancelOrder,
    uaMarkAsPrinted,    // marks received documents processed ("PRCSD")
    uaMarkAsNotPrinted, // marks them not processed ("RCVD")
    uaPreviewDoc,
    uaAgreeAgrement,
    uaEditAgrement,
    uaAgreementSettletd,
    uaCreateAgrOrder,
    uaAcceptDepo,
    uaCancelDepo,
    uaMarkDocRead,
    uaMarkDocUnRead,
    uaAgreedTrzt,
    uaSendAdviceRegister,
};
inline constexpr int kTARNActionCount = 31;

// How many documents are selected: exactly one, or more than one.
enum class TAmmountDoc : quint8 {
    adOne,
    adMany,
};
inline constexpr int kAmmountDocCount = 2;

// An action is governed by the manager when its dynamic property "category" is
// "catDocRelated" and its property "tag" is the number of its TTARNActions value plus one
// (1 to 31). Actions of other categories, without a tag or with a tag above 31 are left alone.
inline constexpr char kActionCategoryProperty[] = "category";
inline constexpr char kActionTagProperty[] = "tag";
inline constexpr char16_t kCatDocRelated[] = u"catDocRelated";
// Sets both properties for the action of the value.
void SetDocActionTag(QAction &action, TTARNActions value);

// Decides which document actions the user may start for the documents selected in the list:
// a table of every extended kind, status, keep status, selection size and action, filled once
// by InitRules; an action is enabled only when the table allows it for every selected
// document. The document manager checks rights and states again when an action runs.
// Made by the main window and living as long as it; GUI thread only.
class TAvailabilityActionsManager final
{
public:
    TAvailabilityActionsManager() = default;
    Q_DISABLE_COPY_MOVE(TAvailabilityActionsManager)

    // The actions to govern; not owned (an action destroyed later is skipped).
    void SetActionList(const QList<QAction *> &actions);
    // Fills the table from the fixed rules, in order; once, before the first update.
    void InitRules();
    // Sets every entry whose indexes lie in all five sets; an empty set stands for every value.
    void SetRule(const QList<TDocTypeExt> &kinds, const QList<TDocStatus> &statuses,
                 const QList<TDocKeepStatus> &keepStatuses, const QList<TAmmountDoc> &sizes,
                 const QList<TTARNActions> &actions, bool value);
    bool Rule(const TDocStateExt &state, TAmmountDoc size, TTARNActions action) const;

    // The states of the documents, one per existing id in the order the database gives them.
    // Transit documents are told apart by their current version's order type, reports by their
    // form; orders are always dteOrder here. Database failures as EDatabaseError.
    static TDocStateExtArray GetDocStates(const QList<int> &docIds);
    // Enables each governed action exactly when the table allows it for every selected
    // document; with no (existing) document every governed action is disabled.
    void UpdateActions(const QList<int> &docIds);

private:
    static constexpr std::size_t kRuleCount = std::size_t(kDocTypeExtCount) * kDocStatusCount *
                                              kDocKeepStatusCount * kAmmountDocCount *
                                              kTARNActionCount;

    void initCommonRules();
    void initWorkflowRules();
    void initReceivedAndTransitRules();
    void initOwnWorkflowRules();

    QList<QPointer<QAction>> m_actions; // not owned
    std::bitset<kRuleCount> m_rules;
};

} // namespace tarn
