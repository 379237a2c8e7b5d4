#pragma once

#include <documents/codes/doc_codes.h>

#include <QStringView>

#include <initializer_list>
#include <span>

namespace tarn {

// Every move of a document's status as data: for each transition the statuses and keep
// statuses it starts from, the permission code it needs, whether it holds the document lock
// and the status it leaves the document in. TDocTransitionRun runs a row; nothing else moves a
// status. Pure data; any thread.

enum class TDocTransition : quint8 {
    // The user's workflow (the document manager's operations of the same names).
    DoneEdit,
    DoneChecking,
    SignDocument,
    ConfirmDelivery,
    ConfirmAccept,
    ConfirmNotAccept,
    ConfirmExec,
    ConfirmNotExec,
    Rollback,
    // The document list's marks of received documents ("Пометить как (не) обработанные").
    MarkProcessed,
    MarkNotProcessed,
    // A viewer has shown a received document, with setting AutoMarkReportsAsProcessed.
    ShownProcessed,
    // An order in input written to a file, with system parameter USEEXPORT "YES".
    SavedToFile,
    // The send run, once a document's package has left, by transport and document type.
    SentAwaitingConfirmation,
    SentToWebService,
    SentTranzit,
    SentFiles,
    // The depository's answers: the registration notice, the consent notice's report.
    NoticeAccepted,
    NoticeRefused,
    ConsentExecuted,
    ConsentNotExecuted,
    // The transit agreement an answered order was made under; an answer never lowers it.
    AgreementInProgress,
    AgreementFinished,
    AgreementRefused,
    // The owner list of a corporate action, as its editor leaves it.
    CorpActionListNew,
    CorpActionListInProgress,
    CorpActionListNotRequired,
    // The depository's report on an order: a terminal form, the refusal form. An order not
    // executed stays so.
    ReportExecuted,
    ReportNotExecuted,
    // A received transit document and the answers to a sent one; a document whose agreement
    // is under way (TINPROGRESS, TFINISHED) keeps its status, and the depository's own receipt
    // (accepted, not accepted) never moves one the recipient has answered (DELIVER,
    // DELIVERERR), the depository has refused (TNACCEPT) or that is agreed.
    TranzitReceived,
    TranzitReceivedError,
    TranzitAgreed,
    TranzitAccepted,
    TranzitNotAccepted,
    TranzitDelivered,
    TranzitDeliveryError,
    // The user's answers to received transit documents (TTranzitOperations): an offer accepted
    // or taken back to editing, an agreement settled, a depository order received in transit
    // accepted or cancelled.
    AgreeAgreement,
    EditAgreement,
    AgreementSettled,
    AcceptDepo,
    CancelDepo,
    // The order-state request: an order accepted a day or more ago that the depository's web
    // service does not know.
    OrderStateUnknown,
    // The corporate action whose owner list the depository registered in full.
    CorpActionListFinished,
    // The dealer's report made from a redemption document: the report opens for editing, the
    // redemption document counts as processed.
    DealerReportCreated,
    DealerReportMade,
};

// A set of codes of one enumeration, one bit per value.
template <class E, int Count> class TDocCodeSet
{
    static_assert(Count <= 64, "one bit per value");

public:
    constexpr TDocCodeSet(std::initializer_list<E> codes)
    {
        for (E code : codes)
            m_bits |= bit(code);
    }
    static constexpr TDocCodeSet All() { return FromBits(~quint64(0) >> (64 - Count)); }
    // Every value declared before code.
    static constexpr TDocCodeSet Before(E code) { return FromBits(bit(code) - 1); }
    constexpr TDocCodeSet Without(std::initializer_list<E> codes) const
    {
        return FromBits(m_bits & ~TDocCodeSet(codes).m_bits);
    }
    constexpr bool Contains(E code) const { return (m_bits & bit(code)) != 0; }

private:
    static constexpr quint64 bit(E code) { return quint64(1) << static_cast<unsigned>(code); }
    constexpr TDocCodeSet() = default;
    static constexpr TDocCodeSet FromBits(quint64 bits)
    {
        TDocCodeSet set;
        set.m_bits = bits;
        return set;
    }
    quint64 m_bits = 0;
};

using TDocStatusSet = TDocCodeSet<TDocStatus, kDocStatusCount>;
using TDocKeepStatusSet = TDocCodeSet<TDocKeepStatus, kDocKeepStatusCount>;

struct TDocTransitionRule
{
    TDocTransition Operation;
    QStringView Name; // the operation's name, for traces
    TDocStatusSet Sources;
    TDocKeepStatusSet KeepStatuses;
    // s_permissions.permission_id; empty for a move the program makes on its own behalf (an
    // answer received, a document shown or sent), which asks for none.
    QStringView Permission;
    // The run holds the document lock (taken actively) from its checks to its move. Moves made
    // inside the receive run's transaction take none: locks are taken outside transactions.
    bool Lock;
    TDocStatus Target;
};

// Every rule, in the order of TDocTransition.
std::span<const TDocTransitionRule> DocTransitionRules();
const TDocTransitionRule &DocTransitionRule(TDocTransition operation);

// The keep status the user's workflow starts from.
inline constexpr TDocKeepStatus kTransitionKeepStatus = TDocKeepStatus::dksWork;

} // namespace tarn
