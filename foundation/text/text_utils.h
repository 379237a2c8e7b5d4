#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace tarn {

// Character-set tests for document fields and small text helpers.

// True when every character of text is in the set (an empty text gives true).
bool StrCharsInSet(QStringView text, const QSet<QChar> &set);
// True when every character of text occurs in allowed (an empty text gives true).
bool StrCharsInList(QStringView text, QStringView allowed);
// True when any character of text occurs in chars (an empty text gives false).
bool StrHasCharsInList(QStringView text, QStringView chars);
// The characters an outgoing document number may hold: digits, Latin letters, ".,-()'+:?" and
// line breaks.
bool IsValidDocNumber(QStringView text);

// True when one of the words of list, split at any character of delimiters (runs count as one),
// equals word ignoring case.
bool IsWordInList(QStringView word, QStringView list, QStringView delimiters);
// Every run of ch becomes a single ch.
QString RemoveDoubledChar(const QString &text, QChar ch);
// Cyrillic letters that look like Latin ones ("АВЕКМНОРСТХаеорсх") become those Latin letters,
// so that a code typed in the wrong keyboard layout still matches.
QString LatinizeLookalikes(const QString &text);
// Empty once blanks and control characters are trimmed from both ends.
bool IsBlankStr(QStringView text);
// Whether two names are equal ignoring case, as QString::compare with Qt::CaseInsensitive
// judges them; cheap for names of another length and for plain ASCII (a dataset looks its
// fields up by name for every value it is given).
bool SameNameIgnoringCase(QStringView a, QStringView b);
// From the 1-based position to the end; a position below 1 counts as 1.
QString CopyFrom(const QString &text, qsizetype position);

// True when value equals one of values; a null (invalid or typed-null) value equals only a
// null.
bool VarInArray(const QVariant &value, const QList<QVariant> &values);

// Tabs become blanks, the text is trimmed, runs of blanks become one, each of "'", "«", "»",
// "`", "<", ">" becomes a double quote and runs of double quotes become one.
QString NormalizeQuotes(const QString &text);
// True when the organisation name starts with one of the depository's own names, in any case,
// quoted or not ("ЗАО \"Жевтарий\" (Москва)" counts).
bool IsDepositoryName(const QString &name);

} // namespace tarn
