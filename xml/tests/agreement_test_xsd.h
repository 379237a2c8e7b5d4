#pragma once

#include <QString>

namespace tarn {

// A schema of the sale agreement's parameters file ("TRANZIT_DOC_AGR_SELL"), as strict as what
// the peers' program takes: the elements in the order of its columns, dates as "yyyy-mm-dd",
// numbers with ",", the price and the quantity each behind an optional four-letter type code,
// the fixed text of the agreement rules, then the requisite rows of one kind of settlement,
// each starting with its side. The tests write it where xmllint reads it.
QString AgreementTestXsd();

} // namespace tarn
