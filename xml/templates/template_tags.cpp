/*
 * Reads the "<#NAME attributes>" tags out of template texts. FindTemplateTag finds one tag and
 * leaves its attributes raw; SplitTagAttributes cuts these at blanks, strips quotes if asked,
 * decodes each pair and then splits it at "=". That order lets a coded blank or quote be part of a
 * value. ParseTemplate repeats both steps over a whole text and keeps what lies between the tags.
 */
#include "template_tags.h"

#include <platform/codec/text_codec.h>

#include <cctype>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString TTagAttributes::Value(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item.first == name)
            return item.second;
    }
    return {};
}

static bool tagsIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::optional<TTemplateTag> FindTemplateTag(const QString &text, qsizetype from)
{
    const qsizetype start = text.indexOf(u"<#"_s, from);
    if (start < 0)
        return std::nullopt;
    // Quotes do not protect a ">", so an attribute that needs one has to write it as "%3E".
    const qsizetype close = text.indexOf(u'>', start + 2);
    if (close < 0)
        return std::nullopt;
    TTemplateTag tag;
    tag.Start = start;
    tag.End = close + 1;
    const QStringView inner = QStringView(text).mid(start + 2, close - start - 2);
    qsizetype nameEnd = 0;
    while (nameEnd < inner.size() && !tagsIsBlank(inner.at(nameEnd)))
        ++nameEnd;
    tag.Name = inner.left(nameEnd).toString();
    // The raw text still starts with the blank after the name; SplitTagAttributes drops the empty
    // pair this makes.
    tag.RawAttributes = inner.mid(nameEnd).toString();
    return tag;
}

QString StripQuotePairs(const QString &pair)
{
    QString text = pair;
    qsizetype open = -1;
    // For a="it's" the last double quote opens, the apostrophe is passed over as the other kind,
    // and the first double quote closes, leaving a=it's.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c != u'"' && c != u'\'')
            continue;
        if (open < 0) {
            open = i;
        } else if (c == text.at(open)) {
            // The later quote goes first so that i still points at the earlier one; the characters
            // left to scan lie before both and do not move.
            text.remove(open, 1);
            text.remove(i, 1);
            open = -1;
        }
    }
    return text;
}

static bool tagsIsHexDigit(QChar c)
{
    // The limit comes first because std::isxdigit is defined only for values an unsigned char can
    // hold.
    return c.unicode() < 128 && std::isxdigit(c.unicode()) != 0;
}

QString DecodeFormValue(const QString &text)
{
    QString decoded;
    decoded.reserve(text.size());
    // Codes stand for bytes of the templates' code page; a run of them is decoded together.
    QByteArray bytes;
    auto flush = [&] {
        if (!bytes.isEmpty()) {
            decoded += FromWin1251(bytes);
            bytes.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'%' && i + 2 < text.size() && tagsIsHexDigit(text.at(i + 1)) &&
            tagsIsHexDigit(text.at(i + 2))) {
            // "%C0%E1" collects two bytes before they are decoded; a "%" too near the end for two
            // digits, as in "100%", is kept as text.
            bytes += char(QStringView(text).mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
            continue;
        }
        // Collected bytes must be written before this character, or the order of the text would
        // change.
        flush();
        decoded += c == u'+' ? QChar(u' ') : c;
    }
    flush();
    return decoded;
}

TTagAttributes SplitTagAttributes(const QString &raw, TTagQuotes quotes)
{
    TTagAttributes attributes;
    auto addPair = [&](const QString &written) {
        if (written.isEmpty())
            return;
        // Stripping before decoding keeps a quote written as "%22" in the value.
        const QString pair =
            DecodeFormValue(quotes == TTagQuotes::Strip ? StripQuotePairs(written) : written);
        const qsizetype equals = pair.indexOf(u'=');
        if (equals < 0)
            attributes.Add(pair, {});
        else
            attributes.Add(pair.left(equals), pair.mid(equals + 1));
    };
    QString pair;
    bool inQuotes = false;
    for (const QChar c : raw) {
        if (c == u'"')
            inQuotes = !inQuotes;
        // Only double quotes hold a pair together; a blank inside single quotes still separates.
        if (tagsIsBlank(c) && !inQuotes) {
            addPair(pair);
            pair.clear();
        } else {
            pair += c;
        }
    }
    addPair(pair);
    return attributes;
}

TParsedTemplate ParseTemplate(const QString &text)
{
    TParsedTemplate parsed;
    qsizetype from = 0;
    while (const std::optional<TTemplateTag> tag = FindTemplateTag(text, from)) {
        parsed.Texts.append(text.mid(from, tag->Start - from));
        parsed.Tags.append({tag->Name, SplitTagAttributes(tag->RawAttributes, TTagQuotes::Strip)});
        from = tag->End;
    }
    // Added even when empty, so there is one text more than tags: "a<#X>b<#Y>" gives "a", "b" and
    // "".
    parsed.Texts.append(text.mid(from));
    return parsed;
}

} // namespace tarn
