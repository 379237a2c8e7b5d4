// The owner list's settings: its message function, the corporate action it answers, the
// currency of its requisites and the notice's format rules.

#include "order62_model.h"
#include "order62_sets.h"

#include <ownerlists/lookups/corp_action_lookups.h>

#include <foundation/data/client_dataset.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// "NEWM" gives 1 and "AMND" gives 2; any other text, an empty one included, gives 0. RecountRests
// subtracts the opened quantity only for 2.
void TDBOrder62::SetMessageFunction(const QString &code)
{
    m_messageFunction = code == u"NEWM"_s ? 1 : code == u"AMND"_s ? 2 : 0;
}

void TDBOrder62::SetCorpActionID(int id)
{
    // Setting the same id again keeps the list already loaded and spares the document lookup.
    if (id == m_corpActionId)
        return;
    m_corpActionId = id;
    m_hasCorpAction = id != -1;
    m_corpActionDocId = id == -1 ? -1 : GetCorpActionDocID(id);
    // The list belongs to the previous action, so it is dropped together with the id.
    m_corpActionList.reset();
}

void TDBOrder62::SetHasCorpAction(bool value)
{
    m_hasCorpAction = value;
    // Cleared before either path, so the flag can turn true only through the check at the end.
    m_nomineePayment = false;
    if (!value) {
        m_corpActionId = -1;
        m_corpActionDocId = -1;
        m_corpActionList.reset();
        return;
    }
    TQuerySlot slot;
    TQVTQuery &action = slot.Open(
        u"select transf_pro from ol_corp_actions where corp_action_id = :id"_s,
        {{u"id"_s, m_corpActionId}});
    // Payment through the nominee needs Y twice: in the action's transf_pro and in the current
    // shareholder's payment_from_nominee.
    const bool allowed = !action.IsEmpty() && action.GetStr(u"transf_pro"_s).trimmed() == u"Y"_s;
    TDataSet &holders = GetDataSet(dsShareholders);
    m_nomineePayment =
        allowed && !holders.IsEmpty() &&
        holders.FieldByName(u"payment_from_nominee"_s).AsString().trimmed() == u"Y"_s;
}

QString TDBOrder62::GetOrderCurrencyCode() const
{
    if (!m_order || !m_order->Active() || m_order->IsEmpty())
        return {};
    return m_fields->OrderCurrency.Of(*m_order).Get(0).AsString().trimmed();
}

bool TDBOrder62::CheckBankPropCurrency() const
{
    if (GetBankPropType() != TBankPropType::Currency)
        return true;
    TDataSet &props = GetDataSet(dsBankProps);
    if (props.IsEmpty())
        return true;
    const QString currency = props.FieldByName(u"currency_c"_s).AsString().trimmed();
    // With the order in USD, requisites in USD or without a currency pass, and requisites in EUR
    // fail.
    return currency.isEmpty() || currency == GetOrderCurrencyCode();
}

TBankPropType TDBOrder62::GetBankPropType() const
{
    // The action's currency goes before the order's; an empty code counts as roubles.
    const QString currency =
        HasCorpAction() ? GetCorpActionCurrencyCode(m_corpActionId).trimmed() : GetOrderCurrencyCode();
    return currency.isEmpty() || currency == u"RUB"_s ? TBankPropType::Rouble
                                                      : TBankPropType::Currency;
}

const TOrder62FormatRules &TDBOrder62::GetFormatRules()
{
    // The rules are reloaded on each call into one member, so an earlier returned reference shows
    // the new rules.
    m_formatRules.LoadRules(m_corpActionDocId > 0 ? GetLastAdviceDocID(m_corpActionDocId) : -1);
    return m_formatRules;
}

} // namespace tarn
