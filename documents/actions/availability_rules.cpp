// The rules of TAvailabilityActionsManager. Their order matters: a later rule overrides an
// earlier one where they overlap, and some exist only to take back part of an earlier one.

#include "availability_actions_manager.h"

namespace tarn {

void TAvailabilityActionsManager::InitRules()
{
    initCommonRules();
    initWorkflowRules();
    initReceivedAndTransitRules();
    initOwnWorkflowRules();
}

// What every kind may do, and what orders and the editable transit kinds may delete.
void TAvailabilityActionsManager::initCommonRules()
{
    using enum TDocTypeExt;
    using enum TDocKeepStatus;
    using enum TAmmountDoc;
    using enum TTARNActions;
    const QList<TDocTypeExt> deletable{dteOrder,     dtePattern, dteSubscrList,
                                       dteAgreement, dteStnd,    dteDrovaneDoc};
    SetRule({}, {}, {}, {}, {}, false);
    SetRule({}, {}, {}, {}, {uaPrintDoc}, true);
    SetRule({}, {}, {dksWork}, {}, {uaMoveToArchive}, true);
    SetRule({}, {}, {dksArchive}, {}, {uaUndoArchive}, true);
    SetRule({}, {}, {}, {adOne}, {uaOpenDoc, uaSaveToFile, uaPreviewDoc}, true);
    // Reports open through their own viewer, not the generic open action.
    SetRule({dteReport}, {}, {}, {adOne}, {uaOpenDoc}, false);
    SetRule(deletable, {}, {dksWork}, {}, {uaDeleteDoc}, true);
    SetRule(deletable, {}, {dksDel}, {}, {uaUndoDeletetion}, true);
}

// Input, check, signing and rollback of orders and the transit kinds made here; confirmations
// of orders; patterns.
void TAvailabilityActionsManager::initWorkflowRules()
{
    using enum TDocTypeExt;
    using enum TDocStatus;
    using enum TDocKeepStatus;
    using enum TAmmountDoc;
    using enum TTARNActions;
    const QList<TDocTypeExt> steps{dteOrder, dteFiles,      dteSubscrList,   dteAgreement,
                                   dteStnd,  dteDrovaneDoc, dteRedemptionDoc};
    QList<TDocTypeExt> rollbackKinds = steps;
    rollbackKinds.append(dteDrovaneReport);
    SetRule(steps, {dsEdit}, {dksWork}, {adOne}, {uaEditDone, uaProcessingDone}, true);
    SetRule(steps, {dsCheck}, {dksWork}, {adOne}, {uaCheckDone, uaRollback, uaProcessingDone},
            true);
    SetRule(steps, {dsSign}, {dksWork}, {adOne}, {uaSignDoc, uaRollback, uaProcessingDone}, true);
    SetRule(rollbackKinds, {dsCheck, dsSign, dsSend}, {dksWork}, {adOne}, {uaRollback}, true);
    SetRule(steps, {dsSign}, {dksWork}, {adMany}, {uaSignDoc}, true);
    SetRule(steps, {dsEdit, dsCheck, dsSign}, {dksWork}, {adMany}, {uaRollback, uaProcessingDone},
            true);
    SetRule({dteOrder}, {dsWConf, dsWebDeliveredQVT}, {dksWork}, {adOne},
            {uaConfirmExec, uaConfirmNotExec}, true);
    SetRule({dteOrder}, {dsDeliver}, {dksWork}, {adOne},
            {uaConfirmExec, uaConfirmNotExec, uaCancelOrder}, true);
    SetRule({dteOrder}, {dsAccept}, {dksArchive, dksWork}, {adOne}, {uaCancelOrder}, true);
    SetRule({dteOrder, dtePattern}, {}, {}, {adOne}, {uaSyntaxCheck, uaCopyToNewDoc}, true);
    SetRule({dtePattern}, {}, {}, {}, {uaPrintDoc, uaMoveToArchive}, false);
}

// Received reports and notices; agreements and the other transit kinds; corporate actions.
void TAvailabilityActionsManager::initReceivedAndTransitRules()
{
    using enum TDocTypeExt;
    using enum TDocStatus;
    using enum TDocKeepStatus;
    using enum TAmmountDoc;
    using enum TTARNActions;
    const QList<TDocTypeExt> received{dteReport, dteInfoLetter,   dteOwnerListRequest,  dteNotice,
                                      dteNPTI,   dteReestrReport, dteReportWithFormEdit};
    const QList<TDocTypeExt> receivedOne{
        dteReport,       dteInfoLetter, dteOwnerListRequest,  dteNotice, dteNPTI,
        dteReestrReport, dteFiles,      dteReportWithFormEdit};
    const QList<TDocTypeExt> copied{dteSubscrList, dteAgreement, dteDrovaneDoc, dteRedemptionDoc};
    SetRule(received, {}, {}, {adMany}, {uaMarkAsPrinted, uaMarkAsNotPrinted}, true);
    SetRule(receivedOne, {dsPRCSD}, {}, {adOne}, {uaMarkAsNotPrinted}, true);
    SetRule(receivedOne, {dsRCVD}, {}, {adOne}, {uaMarkAsPrinted}, true);
    SetRule({dteReport, dteReportWithFormEdit}, {}, {}, {adOne}, {uaReportToOrder}, true);
    SetRule(copied, {}, {}, {adOne}, {uaSyntaxCheck, uaCopyToNewDoc}, true);
    SetRule({dteStnd}, {}, {}, {adOne}, {uaSyntaxCheck}, true);
    SetRule({dteStnd}, {}, {}, {adOne, adMany}, {uaPrintDoc, uaPreviewDoc}, false);
    // A repeat of the rule three lines up; it changes nothing.
    SetRule(copied, {}, {}, {adOne}, {uaSyntaxCheck, uaCopyToNewDoc}, true);
    SetRule({dteSubscrList, dteAgreement}, {dsReceived}, {dksWork}, {adOne},
            {uaAgreeAgrement, uaEditAgrement}, true);
    SetRule({dteSubscrList, dteAgreement}, {dsAgreed, dsTINPROGRESS}, {dksWork}, {adOne},
            {uaAgreementSettletd}, true);
    SetRule({dteAgreement}, {dsAgreed}, {dksWork}, {adOne}, {uaCreateAgrOrder}, true);
    SetRule({dteOLCorpActions}, {}, {}, {}, {uaPrintDoc, uaSaveToFile, uaPreviewDoc}, false);
    SetRule({dteOLCorpActions}, {}, {dksWork}, {}, {uaDeleteDoc}, true);
    SetRule({dteOLCorpActions}, {}, {dksDel}, {}, {uaUndoDeletetion}, true);
}

// The RZQ bank's documents with their workflow of their own, then the rules for all kinds that
// come last so that nothing above takes them back.
void TAvailabilityActionsManager::initOwnWorkflowRules()
{
    using enum TDocTypeExt;
    using enum TDocStatus;
    using enum TDocKeepStatus;
    using enum TAmmountDoc;
    using enum TTARNActions;
    SetRule({dteRZQDoc}, {}, {}, {adOne}, {uaPrintDoc, uaSyntaxCheck, uaCopyToNewDoc, uaPreviewDoc},
            true);
    SetRule({dteRZQDoc}, {}, {dksWork}, {}, {uaDeleteDoc}, true);
    SetRule({dteRZQDoc}, {}, {dksDel}, {}, {uaUndoDeletetion}, true);
    SetRule({dteRZQDoc}, {dsEdit}, {dksWork}, {adOne}, {uaEditDone, uaProcessingDone}, true);
    SetRule({dteRZQDoc}, {dsCheck}, {dksWork}, {adOne}, {uaCheckDone, uaRollback, uaProcessingDone},
            true);
    SetRule({dteRZQDoc}, {dsSign}, {dksWork}, {adOne}, {uaSignDoc, uaRollback, uaProcessingDone},
            true);
    SetRule({dteRZQDoc}, {dsCheck, dsSign, dsSend}, {dksWork}, {adOne}, {uaRollback}, true);
    SetRule({dteRZQDoc}, {dsReceived}, {dksWork}, {adOne}, {uaAcceptDepo, uaCancelDepo}, true);
    SetRule({}, {}, {}, {}, {uaMarkDocRead, uaMarkDocUnRead}, true);
    SetRule({dteStnd}, {dsReceived, dsRECEIVEDERR}, {dksWork}, {adOne}, {uaAgreedTrzt}, true);
    SetRule({dteDrovaneReport}, {dsReceived}, {}, {adOne}, {uaSendAdviceRegister}, true);
    SetRule({dteReestrReport}, {}, {}, {}, {uaPrintDoc, uaPreviewDoc}, false);
    // Plain file documents are never archived or taken out of the archive.
    SetRule({dteFiles}, {}, {dksWork}, {}, {uaMoveToArchive}, false);
    SetRule({dteFiles}, {}, {dksArchive}, {}, {uaUndoArchive}, false);
}

} // namespace tarn
