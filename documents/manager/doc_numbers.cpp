/*
 * Maps a document's kind to the name of its counter, then draws or returns numbers through the
 * counter list of the current connection. Both directions use the same mapping, so a number goes
 * back to the counter it came from as long as the type and order type passed are the same.
 */
#include "doc_numbers.h"

#include <documents/codes/doc_types_ext.h>
#include <foundation/dm/counters.h>
#include <foundation/dm/data_module.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString DocNumberCounter(TDocType type, const QString &orderTypeId)
{
    // Decided before the extended kind is looked at, so the order type of a transit document
    // cannot lead to another counter.
    if (type == TDocType::dtTranzit)
        return u"TRZT_NUM"_s;
    switch (DocTypeToExt(type, orderTypeId)) {
    case TDocTypeExt::dteOrder:
    case TDocTypeExt::dtePattern:
        return u"ORDER_NUM"_s;
    case TDocTypeExt::dteDirection:
        return u"DIRECTION_NUM"_s;
    case TDocTypeExt::dteAsAdvice:
        return u"ASADVICE_NUM"_s;
    default:
        return {};
    }
}

TCounterList &DocCounters()
{
    // Without a data module the list is requested under an empty connection name.
    const TDU *du = DU();
    return GetCounterList(du ? du->Connection() : QString());
}

QString DrawDocNumber(TDocType type, const QString &orderTypeId)
{
    const QString counter = DocNumberCounter(type, orderTypeId);
    if (counter.isEmpty())
        throw Exception(u"Не удалось присвоить номер для документа [%1, %2]"_s.arg(
            DocTypeToStr(type), orderTypeId));
    return DocCounters().NextValue(counter);
}

void ReturnDocNumber(TDocType type, const QString &orderTypeId, const QString &number)
{
    const QString counter = DocNumberCounter(type, orderTypeId);
    if (counter.isEmpty())
        throw Exception(u"Не удалось откатить нумератор для документа [%1, %2]"_s.arg(
            DocTypeToStr(type), orderTypeId));
    DocCounters().ReturnValue(counter, number);
}

int DocManagerUserId()
{
    const TTARNParamStore *settings = SettingsStore();
    if (!settings)
        throw Exception(u"Нет настроек программы"_s);
    return settings->GetInt(u"UserID"_s);
}

} // namespace tarn
