/*
 * Fills the items of a stored statement with checked arguments, either as text or as bound
 * placeholders. Both public functions run the same scanner, formatStoredStatement, and differ only
 * in whether they pass it a map for the binds. The scanner walks the text once, tracks whether it
 * is inside a quoted literal, and has storedStatementValue check each argument before it reaches
 * the SQL. A refusal throws, so no partly filled statement is returned.
 */
#include "stored_statement.h"

#include <platform/core/exceptions.h>

#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

bool IsPlainSqlIdentifier(const QString &name)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return plain.match(name).hasMatch();
}

[[noreturn]] static void storedStatementRefuse(const QString &text, const QString &why)
{
    // Both texts are put in by one arg call, so markers such as "%1" inside the statement itself
    // are shown and not replaced.
    throw Exception(u"Недопустимый хранимый запрос (%1): %2"_s.arg(why, text));
}

// One argument as its item asks for it.
static QString storedStatementValue(const QString &text, const QVariantList &args, qsizetype index,
                                    QChar kind)
{
    if (index >= args.size())
        storedStatementRefuse(text, u"нет значения для параметра %1"_s.arg(index));
    const QVariant &value = args.at(index);
    if (kind == u'd') {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // The text "12" would convert without error, so the type is tested too: a number has to
        // arrive as a number.
        if (!ok || value.typeId() == QMetaType::QString)
            storedStatementRefuse(text, u"параметр %1 не число"_s.arg(index));
        return QString::number(number);
    }
    const QString name = value.toString();
    if (value.typeId() != QMetaType::QString || !IsPlainSqlIdentifier(name))
        storedStatementRefuse(text, u"параметр %1 не имя таблицы или поля"_s.arg(index));
    return name;
}

// Formats text; with bound, an integer item outside a quoted literal becomes a placeholder
// whose value goes into bound's binds, so that one text serves every value.
static QString formatStoredStatement(const QString &text, const QVariantList &args,
                                     QVariantMap *binds)
{
    QString result;
    result.reserve(text.size());
    qsizetype next = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%') {
            // A doubled quote inside a literal flips the flag twice and leaves it as it was. Only
            // quotes of the statement count, since inserted values are not scanned.
            if (c == u'\'')
                quoted = !quoted;
            result += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < text.size() && text.at(j) == u'%') {
            result += u'%';
            i = j;
            continue;
        }
        qsizetype index = next;
        qsizetype digitsEnd = j;
        while (digitsEnd < text.size() && text.at(digitsEnd).isDigit())
            ++digitsEnd;
        // Digits are a position only when a colon follows. In "%5d" the 5 is taken for the item's
        // kind, and the statement is refused.
        if (digitsEnd > j && digitsEnd < text.size() && text.at(digitsEnd) == u':') {
            index = text.mid(j, digitsEnd - j).toLongLong();
            j = digitsEnd + 1;
        }
        // A "%" at the very end gives a null character here and is refused below. Capital letters
        // are accepted.
        const QChar kind = j < text.size() ? text.at(j).toLower() : QChar();
        if (kind != u's' && kind != u'd')
            storedStatementRefuse(text, u"неизвестный элемент формата"_s);
        const QString value = storedStatementValue(text, args, index, kind);
        // Inside quotes a placeholder would be mere text, so the number is written out there. With
        // the argument 7, "id = %d and c = '%0:d'" becomes "id = :stored_arg0 and c = '7'". An
        // argument used twice shares one name and one value.
        if (binds && kind == u'd' && !quoted) {
            const QString name = u"stored_arg%1"_s.arg(index);
            binds->insert(name, value.toLongLong());
            result += u':' + name;
        } else {
            result += value;
        }
        // Counting goes on from the position just used: "%s %0:s %s" takes the arguments 0, 0 and
        // 1.
        next = index + 1;
        i = j;
    }
    return result;
}

QString FormatStoredStatement(const QString &text, const QVariantList &args)
{
    return formatStoredStatement(text, args, nullptr);
}

TBoundStoredStatement BindStoredStatement(const QString &text, const QVariantList &args)
{
    TBoundStoredStatement bound;
    bound.Sql = formatStoredStatement(text, args, &bound.Binds);
    return bound;
}

} // namespace tarn
