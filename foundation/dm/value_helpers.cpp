/*
 * Picks, recodes, quotes and dates values for calling code, with no state kept between calls.
 * Equality is left to VarInArray throughout, so IsVarInList and RecodeValue agree on what counts
 * as equal. LastDayOfMonth builds on FirstDayOfMonth, and DateToGenitiveText passes its finished
 * text through vhPutIntoFormat when the caller gives a format. Misuse of the list functions ends
 * in AbortWithMessage and a bad format in EConvertError, while an invalid date simply yields an
 * invalid date or an empty text.
 */
#include "value_helpers.h"

#include <foundation/services/message_service.h>

#include <platform/core/exceptions.h>
#include <foundation/core/program_locale.h>
#include <foundation/text/number_text.h>
#include <foundation/text/rus_dates.h>
#include <foundation/text/text_quoting.h>
#include <foundation/text/text_utils.h>

#include <QDateTime>
#include <QTime>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString IIF(bool condition, const QString &whenTrue, const QString &whenFalse)
{
    return condition ? whenTrue : whenFalse;
}

QString IIFVar(bool condition, const QVariant &whenTrue, const QVariant &whenFalse)
{
    return VarToText(condition ? whenTrue : whenFalse);
}

QVariant CaseIIF(const QVariantList &conditionsAndValues)
{
    // The loop reads at(i + 1) for each even i, which exists only when the size is even. With
    // (false, 1, true, 2) the pair at 0 is passed over and the pair at 2 gives 2.
    if (conditionsAndValues.size() % 2 != 0)
        AbortWithMessage(u"Число параметров CASEIIF должно быть четно!"_s);
    for (qsizetype i = 0; i < conditionsAndValues.size(); i += 2) {
        if (conditionsAndValues.at(i).toBool())
            return conditionsAndValues.at(i + 1);
    }
    AbortWithMessage(
        u"OTHERWise для CaseIIF надо писать в последней паре с True в первом параметре"_s);
}

bool IsVarInList(const QVariant &value, const QVariantList &values)
{
    return VarInArray(value, values);
}

// QString::left and right give the whole text for a negative count.
QString StrLeft(const QString &text, qsizetype count)
{
    return count <= 0 ? QString() : text.left(count);
}

QString StrRight(const QString &text, qsizetype count)
{
    return count <= 0 ? QString() : text.right(count);
}

QVariant RecodeValue(const QVariant &value, const QVariantList &from, const QVariantList &to)
{
    if (from.size() != to.size())
        AbortWithMessage(u"Ошибка в программе! Не совпадают длины перекодирующих массивов!"_s);
    // With from (1, 2) and to (A, B), value 2 gives B and value 3 comes back as 3. A duplicate in
    // from is never reached, because the first match returns.
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (VarInArray(value, {from.at(i)}))
            return to.at(i);
    }
    return value;
}

void AppendQuotedList(const QString &quote, const QStringList &items, QString &text)
{
    // With the quote ' the items a and b'c append 'a', 'b''c'. Text already there gets no
    // separator before the first item, and an empty list changes nothing.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += u", "_s;
        QString item = items.at(i);
        if (!quote.isEmpty())
            item.replace(quote, quote + quote);
        text += quote + item + quote;
    }
}

QString EscapeSQLText(const QString &text, bool doubleQuotes, bool collapseBlanks)
{
    return EscapeQuotes(text, doubleQuotes, collapseBlanks);
}

QDate FirstDayOfMonth(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

QDate FirstDayOfQuarter(const QDate &date)
{
    // Integer division drops the month to its quarter's start: for August (8 - 1) / 3 * 3 + 1 = 7.
    return date.isValid() ? QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1) : QDate();
}

QDate FirstDayOfYear(const QDate &date)
{
    return date.isValid() ? QDate(date.year(), 1, 1) : QDate();
}

QDate LastDayOfMonth(const QDate &date)
{
    // Starting from day 1 keeps addMonths from shortening the day: 15.02.2024 goes to 1 February,
    // 1 March, then 29 February.
    return FirstDayOfMonth(date).addMonths(1).addDays(-1);
}

// The format's one "%s" replaced by text, "%%" by "%"; anything else after "%" is refused, as
// the formatting routine callers wrote these formats for refuses it.
static QString vhPutIntoFormat(const QString &format, const QString &text)
{
    QString result;
    bool placed = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            result += c;
            continue;
        }
        // A "%" at the very end gets a null character here and so falls to the throw.
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (next == u'%') {
            result += u'%';
        } else if ((next == u's' || next == u'S') && !placed) {
            // The inserted text is not scanned again, so a "%" inside it stays as it is.
            result += text;
            placed = true;
        } else {
            throw EConvertError(u"Формат «%1» неверен или не подходит к аргументу"_s.arg(format));
        }
        ++i;
    }
    return result;
}

QString DateToGenitiveText(const QDate &date, const QString &format)
{
    if (!date.isValid())
        return {};
    const QString text = u"%1 %2 %3"_s.arg(date.day(), 2, 10, QChar(u'0'))
                             .arg(RusMonthGenitive(date.month()))
                             .arg(date.year(), 4, 10, QChar(u'0'));
    // The format "к %s" gives "к 05 марта 2024" for 5 March 2024.
    return format.isEmpty() ? text : vhPutIntoFormat(format, text);
}

} // namespace tarn
