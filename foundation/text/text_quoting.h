#pragma once

#include <QString>
#include <QVariant>

namespace tarn {

// Quoting of texts inside generated texts (stored SQL, XML) and XML entity handling.

// Doubles every double quote (doubleQuotes set) or every single quote; turns line feeds and then
// carriage returns into blanks; with collapseBlanks set, runs of blanks become one blank.
// For SQL texts that are stored or exchanged as text. The program's own statements never quote
// values: they bind them, so no value reaches SQL through this function.
QString EscapeQuotes(const QString &text, bool doubleQuotes, bool collapseBlanks);

// A value's text as the program writes it, whatever the machine's locale: numbers with ",",
// dates "dd.MM.yyyy", booleans "True"/"False"; null gives an empty text.
QString VarToText(const QVariant &value);

// "NULL" for a null value or one whose text is empty; otherwise the value's text in the program's
// formats (decimal ",", dates "dd.MM.yyyy") with single quotes doubled, in double quotes.
QString VarToQuotedText(const QVariant &value);

// "&amp;", then "&gt;", then "&lt;" are decoded, in that order (so "&amp;lt;" gives "<").
QString XMLEntitiesToText(const QString &text);
// "&", then ">", then "<" are encoded as entities.
QString TextToXMLEntities(const QString &text);
// Characters below code 32 are dropped (dropControlChars) or become blanks, then
// TextToXMLEntities.
QString CleanXMLText(const QString &text, bool dropControlChars);

} // namespace tarn
