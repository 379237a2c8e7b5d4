#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>

#include <optional>

namespace tarn {

class TParamStore;

// The order editor's caption for a document of the kind, from the parameters its pages
// published (DocNum, DocDate, OrderType, TranzitType, AGREED, Reference) and the editor's own
// (DocType, OrderTypeId, ReadOnly). None for the kinds whose caption stays as it is. Throws
// Exception "Ошибка неизвестный подтип поручения" for an ORDER of no known sub-kind.
std::optional<QString> EditOrderCaption(TDocType kind, const TParamStore &params);

} // namespace tarn
