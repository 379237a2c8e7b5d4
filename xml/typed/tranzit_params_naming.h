#pragma once

#include <QDateTime>
#include <QString>

namespace tarn {

// How a transit document's parameters file names its document: the receiving side files it
// under the file's number and date (DOC_NUM and DOC_DATE, or header/doc_num and
// header/doc_date) and refuses one whose date it cannot read. The sending page checks a file by
// the same reading before it lets it go. Pure functions.

// A parameters file's date: "yyyy-MM-dd" as the formats write it (a time after it is ignored),
// or the older "dd.MM.yyyy"; invalid when neither.
QDateTime TranzitParamDate(const QString &text);
// Those forms in words, for a refusal: "ГГГГ-ММ-ДД (например, 2026-03-05) или ДД.ММ.ГГГГ
// (05.03.2026)".
QString TranzitParamDateForms();

} // namespace tarn
