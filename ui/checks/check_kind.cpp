/*
 * Keeps one shared table of message templates, indexed by check kind, and fills in their
 * placeholders. Text set for a kind in that table is used for every later message of the kind
 * until SetDefaults puts the whole table back.
 */
#include "check_kind.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TErrorMessage::SetDefaults()
{
    // The order must follow the values of TCheckKind. The empty string holds the place of
    // ckOptional (3); without it ckDigits (4) would get the directory text.
    m_messages = {
        u"Обязательное поле \"%s\" должно быть заполнено"_s,
        u"Поле \"%s\" должно содержать строго %d символов"_s,
        u"Поле \"%s\" не должно быть заполнено"_s,
        QString(),
        u"Значение поля \"%s\" должно быть цифровым"_s,
        u"Значение \"%s\" поля \"%s\" отсутствует в справочнике"_s,
        u"Поле \"%s\" желательно к заполнению"_s,
        u"Обязательное в блоке поле \"%s\" должно быть заполнено"_s,
    };
}

TErrorMessage &ErrorMessages()
{
    static TErrorMessage messages;
    return messages;
}

QString FormatCheckMessage(const QString &pattern, const QStringList &args)
{
    QString text;
    text.reserve(pattern.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A "%" at the very end has no letter after it and is copied as it is.
        if (c != u'%' || i + 1 == pattern.size()) {
            text.append(c);
            continue;
        }
        const QChar spec = pattern.at(i + 1);
        if (spec == u'%') {
            text.append(u'%');
            ++i;
        } else if ((spec == u's' || spec == u'd') && next < args.size()) {
            // Skips the letter as well as the "%". For example, "%s: %d%%" with the arguments "A"
            // and "5" gives "A: 5%".
            text.append(args.at(next++));
            ++i;
        } else {
            // Copies just the "%"; the next round copies the character after it.
            text.append(c);
        }
    }
    return text;
}

} // namespace tarn
