/*
 * Small text tests and clean-ups, mostly single passes over the characters that build a new string
 * or stop at the first deciding character. Trimming, run collapsing and quote unification are
 * shared helpers: NormalizeQuotes and IsDepositoryName combine all three, in different orders, and
 * the latter then compares whole words. No call depends on an earlier one; the only lasting data
 * are constant tables.
 */
#include "text_utils.h"

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Trims as the program always has: blanks and every control character at both ends.
static QStringView tuTrimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Everything up to code 32 is trimmed, but a no-break space is not. The begin < end test stops
    // a text of blanks only, leaving an empty view. The result points into the caller's text,
    // which must outlive it.
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

static QString tuCollapseRuns(const QString &text, QChar ch)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != ch || !out.endsWith(ch))
            out += c;
    }
    return out;
}

bool StrCharsInSet(QStringView text, const QSet<QChar> &set)
{
    for (const QChar c : text) {
        if (!set.contains(c))
            return false;
    }
    return true;
}

bool StrCharsInList(QStringView text, QStringView allowed)
{
    for (const QChar c : text) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

bool StrHasCharsInList(QStringView text, QStringView chars)
{
    for (const QChar c : text) {
        if (chars.contains(c))
            return true;
    }
    return false;
}

bool IsValidDocNumber(QStringView text)
{
    static const QString allowed = u"0123456789"
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "abcdefghijklmnopqrstuvwxyz"
                                   ".,-()'+:?\r\n"_s;
    // An empty text passes, because there is no character to refuse; callers that need a number
    // present must test for that themselves.
    return StrCharsInList(text, allowed);
}

bool IsWordInList(QStringView word, QStringView list, QStringView delimiters)
{
    qsizetype start = 0;
    // The index runs one past the end so that the end of the list closes the last word just as a
    // delimiter does. Empty pieces between delimiters are skipped, so an empty word never matches.
    for (qsizetype i = 0; i <= list.size(); ++i) {
        if (i < list.size() && !delimiters.contains(list[i]))
            continue;
        if (i > start && list.mid(start, i - start).compare(word, Qt::CaseInsensitive) == 0)
            return true;
        start = i + 1;
    }
    return false;
}

QString RemoveDoubledChar(const QString &text, QChar ch)
{
    return tuCollapseRuns(text, ch);
}

QString LatinizeLookalikes(const QString &text)
{
    // The two strings are paired by index, so they must keep the same length and order: a letter
    // added to one needs its partner at the same place in the other.
    static const QString cyrillic = u"АВЕКМНОРСТХаеорсх"_s;
    static const QString latin = u"ABEKMHOPCTXaeopcx"_s;
    QString out = text;
    for (QChar &c : out) {
        const qsizetype at = cyrillic.indexOf(c);
        if (at >= 0)
            c = latin[at];
    }
    return out;
}

bool IsBlankStr(QStringView text)
{
    return tuTrimmed(text).isEmpty();
}

QString CopyFrom(const QString &text, qsizetype position)
{
    // Position 3 of "abcd" becomes index 2 and gives "cd"; a position past the end gives an empty
    // text.
    return text.mid(std::max<qsizetype>(position, 1) - 1);
}

bool VarInArray(const QVariant &value, const QList<QVariant> &values)
{
    // A typed null (a database NULL) still holds a default value that == would match.
    const auto isNull = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    const bool valueIsNull = isNull(value);
    for (const QVariant &candidate : values) {
        if (isNull(candidate) ? valueIsNull : (!valueIsNull && candidate == value))
            return true;
    }
    return false;
}

// Each quote-like character becomes a double quote and runs of double quotes become one.
static QString tuUnifyQuotes(QString text)
{
    static const QString quoteLike = u"'«»`<>"_s;
    for (QChar &c : text) {
        if (quoteLike.contains(c))
            c = u'"';
    }
    // Collapsing comes after the replacement, so mixed marks merge as well: "<<A>>" first gets two
    // double quotes on each side, then one.
    return tuCollapseRuns(text, u'"');
}

QString NormalizeQuotes(const QString &text)
{
    QString result = text;
    // Tabs are changed before the collapse, so a tab next to a blank ends up as a single blank.
    result.replace(u'\t', u' ');
    result = tuCollapseRuns(tuTrimmed(result).toString(), u' ');
    return tuUnifyQuotes(result);
}

bool IsDepositoryName(const QString &name)
{
    // Each form must be written with single blanks: its word count is taken from them, and the
    // name's words are joined with one blank for the comparison.
    static const char16_t *const forms[] = {
        u"зао жевтарий",
        u"зао жвт",
        u"закрытое акционерное общество жевтарий",
        u"нп жвт",
        u"нп жевтарий",
        u"нко зао жвт",
        u"небанковская кредитная организация закрытое акционерное общество жевтарий"};
    const QString unified = tuUnifyQuotes(tuTrimmed(tuCollapseRuns(name, u' ')).toString());
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= unified.size(); ++i) {
        // Quotes split words just as blanks do, so a quoted and an unquoted name give the same
        // word list.
        if (i < unified.size() && unified[i] != u' ' && unified[i] != u'\t' && unified[i] != u'"')
            continue;
        if (i > start)
            words.append(unified.mid(start, i - start));
        start = i + 1;
    }
    for (const char16_t *form : forms) {
        const QString formText = QString::fromUtf16(form);
        const qsizetype count = formText.count(u' ') + 1;
        // Whole words are compared, so a name whose word merely begins like the form's last word
        // does not match, while further words after the form are ignored.
        if (words.size() >= count
            && words.mid(0, count).join(u' ').compare(formText, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    // Qt folds case one UTF-16 unit at a time: names of another length never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Beyond ASCII the folding is left to Qt. Only the rest is passed on, as everything before
        // i has already matched.
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        // Setting bit 0x20 lowers an ASCII letter, but it also makes "@" equal to "`"; the range
        // test keeps such pairs of non-letters apart.
        if ((x | 0x20) != (y | 0x20) || (x | 0x20) < u'a' || (x | 0x20) > u'z')
            return false;
    }
    return true;
}

} // namespace tarn
