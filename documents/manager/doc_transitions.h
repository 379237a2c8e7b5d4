#pragma once

#include <documents/codes/doc_codes.h>

#include <QStringView>

#include <initializer_list>
#include <span>

namespace tarn {

// The workflow of a document as data: for each transition the statuses it starts from, the
// permission code it needs and the status it leaves the document in. Every transition also
// needs keep status "WORK" and runs under the document lock. Pure data; any thread.

enum class TDocTransition : quint8 {
    DoneEdit,
    DoneChecking,
    SignDocument,
    ConfirmDelivery,
    ConfirmAccept,
    ConfirmNotAccept,
    ConfirmExec,
    ConfirmNotExec,
    Rollback,
};

// A set of statuses, one bit per TDocStatus value.
class TDocStatusSet
{
public:
    constexpr TDocStatusSet(std::initializer_list<TDocStatus> statuses)
    {
        for (TDocStatus status : statuses)
            m_bits |= bit(status);
    }
    constexpr bool Contains(TDocStatus status) const { return (m_bits & bit(status)) != 0; }

private:
    static constexpr quint64 bit(TDocStatus status)
    {
        return quint64(1) << static_cast<unsigned>(status);
    }
    quint64 m_bits = 0;
};
static_assert(kDocStatusCount <= 64, "TDocStatusSet keeps one bit per status");

struct TDocTransitionRule
{
    TDocTransition Operation;
    QStringView Name; // the operation's name, for traces
    TDocStatusSet Sources;
    QStringView Permission; // s_permissions.permission_id
    TDocStatus Target;
};

// Every rule, in the order of TDocTransition.
std::span<const TDocTransitionRule> DocTransitionRules();
const TDocTransitionRule &DocTransitionRule(TDocTransition operation);

// The keep status every transition starts from.
inline constexpr TDocKeepStatus kTransitionKeepStatus = TDocKeepStatus::dksWork;

} // namespace tarn
