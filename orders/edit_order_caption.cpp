/*
 * Builds the editor's caption from the document kind and the parameter store. EditOrderCaption
 * picks a fixed text or a template by kind and passes orders on to captionOfOrder, which chooses
 * the name by sub-kind. Nothing is kept between calls, so a caption shows the store as it was at
 * the call and must be asked for again after a parameter changes.
 */
#include "edit_order_caption.h"

#include <documents/codes/doc_types_ext.h>
#include <documents/codes/tranzit_groups.h>
#include <foundation/settings/param_store.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static QString captionReadOnlyText(const TParamStore &params)
{
    return params.GetBool(u"ReadOnly"_s) ? u" [Только просмотр]"_s : u" [Редактирование]"_s;
}

static QString captionOfOrder(const TParamStore &params)
{
    const TDocTypeExt subKind =
        GetDocTypeExt(params.GetStr(u"DocType"_s), params.GetStr(u"OrderTypeId"_s));
    QString name;
    // Carries its own leading comma because the template puts %4 right after the date; clearing it
    // for an advice therefore leaves no stray comma.
    QString operation = u", операция "_s + params.GetStr(u"OrderType"_s);
    switch (subKind) {
    case TDocTypeExt::dteOrder:
        name = u"Поручение"_s;
        break;
    case TDocTypeExt::dteDirection:
        name = u"Распоряжение по сбору списка"_s;
        break;
    case TDocTypeExt::dteAsAdvice:
        name = u"Уведомление о согласии"_s;
        operation.clear();
        break;
    default:
        throw Exception(u"Ошибка неизвестный подтип поручения"_s);
    }
    // A single arg() call with all the values fills the markers in one pass, so a document number
    // holding "%1" is not expanded again. With DocNum 7 and OrderType 10, an order reads
    // "Поручение №7 от", the date, then ", операция 10" and the mode.
    return u"%1 №%2 от %3%4 %5"_s.arg(name, params.GetStr(u"DocNum"_s), params.GetStr(u"DocDate"_s),
                                      operation, captionReadOnlyText(params));
}

std::optional<QString> EditOrderCaption(TDocType kind, const TParamStore &params)
{
    switch (kind) {
    case TDocType::dtOrder:
        return captionOfOrder(params);
    case TDocType::dtPattern:
        return u"Шаблон поручения депо"_s;
    case TDocType::dtTranzit:
        return u"%1 №%2 от %3, %4 %5"_s.arg(
            GetTranzitGroupName(GetTranzitGroup(params.GetStr(u"TranzitType"_s)), false),
            params.GetStr(u"DocNum"_s), params.GetStr(u"DocDate"_s), captionReadOnlyText(params),
            params.GetBool(u"AGREED"_s) ? u". Заключен"_s : QString());
    case TDocType::dtOLAdvice:
        return u"Уведомление (запрос по корпоративному действию) №%1 от %2"_s.arg(
            params.GetStr(u"DocNum"_s), params.GetStr(u"DocDate"_s));
    case TDocType::dtCorpAct:
        return u"Корпоративное действие  %1, %2 "_s.arg(params.GetStr(u"Reference"_s),
                                                        params.GetStr(u"DocDate"_s));
    case TDocType::dtFiles:
        return QString::fromUtf16(kFilesDocDisplayName);
    case TDocType::dtCrdDeal:
        return u"Сделка расчетного РЕПО  %1, %2 "_s.arg(params.GetStr(u"Reference"_s),
                                                        params.GetStr(u"DocDate"_s));
    default:
        return std::nullopt;
    }
}

} // namespace tarn
