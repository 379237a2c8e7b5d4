/*
 * Compiles a filter text such as `price > 10 and name = 'a*'` into a tree of predicates that judge
 * rows without reading the text again. CompileFilter runs a TFilterParser, which pulls tokens one
 * by one from its TFilterLexer and keeps just the current one as its state. For a comparison the
 * parser looks the field up in the dataset, picks a test class by the field's type and stores the
 * field's index, its type and the converted constant in it. At run time a TJunction asks its parts
 * in turn, while a TFieldTest picks its value out of the row by that index. Mistakes in the text
 * are thrown as EFilterError during compilation, with the place where they were met.
 */
#include "filter_expression.h"

#include "dataset.h"

#include <foundation/text/bcd.h>

#include <QDateTime>
#include <QStringList>

#include <compare>
#include <optional>
#include <vector>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EFilterError::ClassName() const
{
    return u"EFilterError"_s;
}

// ---------------------------------------------------------------------------------------------
// Comparisons

enum class TFilterOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

// Takes a partial ordering so that the strong orderings of texts, days and whole numbers and the
// partial one of doubles can share it. An unordered result (a NaN) satisfies NotEqual and no other
// operator.
static bool filterOpHolds(TFilterOp op, std::partial_ordering order)
{
    switch (op) {
    case TFilterOp::Equal:
        return order == 0;
    case TFilterOp::NotEqual:
        return order != 0;
    case TFilterOp::Less:
        return order < 0;
    case TFilterOp::Greater:
        return order > 0;
    case TFilterOp::LessOrEqual:
        return order <= 0;
    case TFilterOp::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}

// Orders texts as upper(a) against upper(b) would in the database: code point by code point
// after upper-casing each one. Equality uses Qt's case folding instead, which agrees with it.
static std::strong_ordering filterCompareUpper(QStringView a, QStringView b)
{
    // Reads one code point and moves the index past it, two units for a surrogate pair. Comparing
    // bare UTF-16 units would place pairs (from D800) before characters such as U+FF01, although
    // their code points are higher.
    const auto next = [](QStringView text, qsizetype &i) {
        char32_t c = text[i++].unicode();
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        return QChar::toUpper(c);
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = next(a, i);
        const char32_t cb = next(b, j);
        if (ca != cb)
            return ca <=> cb;
    }
    // One text is used up here, so the one with something left is the greater: for "ab" and "abc"
    // this is false <=> true, which is less.
    return (i < a.size()) <=> (j < b.size());
}

// One "field op constant" test. The stored value is brought to the field's type first; a null
// value fails every test.
class TFieldTest : public TFilterPredicate
{
public:
    TFieldTest(int field, TFieldType type, TFilterOp op)
        : m_field(field)
        , m_type(type)
        , m_op(op)
    {}

    // Final, so that no test can get round the null rule: a null value fails NotEqual as well, and
    // `a <> 1` leaves out rows where a is null. The row must be laid out by field index. A stored
    // value that does not convert to the type lets EConvertError out of here.
    bool Accepts(const QVariant *row) const final
    {
        const QVariant value = NormalizeFieldValue(m_type, row[m_field]);
        return value.isValid() && holds(value);
    }

protected:
    // Called with a valid value already in the canonical form of type(), so overrides may rely on
    // its kind.
    virtual bool holds(const QVariant &value) const = 0;
    TFilterOp op() const { return m_op; }
    TFieldType type() const { return m_type; }

private:
    int m_field;
    TFieldType m_type;
    TFilterOp m_op;
};

class TTextTest final : public TFieldTest
{
public:
    TTextTest(int field, TFieldType type, TFilterOp op, const QString &constant)
        : TFieldTest(field, type, op)
        , m_constant(constant)
    {
        // "*" is a wildcard for = and <> only; with the ordering operators it is an ordinary
        // character of the constant.
        const bool equality = op == TFilterOp::Equal || op == TFilterOp::NotEqual;
        if (equality && constant.contains(u'*'))
            m_pattern = constant.split(u'*');
    }

private:
    bool holds(const QVariant &value) const override
    {
        // Reads the QString inside the variant without copying it. This holds because fieldTest
        // makes this test for text types alone, whose normalised values are QString; another kind
        // here would be undefined behaviour.
        const QString &stored = *static_cast<const QString *>(value.constData());
        QStringView text(stored);
        // A blank-padded column compares without its padding, as the database compares it.
        if (type() == TFieldType::FixedChar) {
            while (!text.isEmpty() && text.back() == u' ')
                text.chop(1);
        }
        // Comparing the match with "is the operator Equal" turns the answer round for NotEqual: a
        // matching text gives true == false, so the row is refused.
        if (m_pattern)
            return matchesPattern(text) == (op() == TFilterOp::Equal);
        if (op() == TFilterOp::Equal || op() == TFilterOp::NotEqual)
            return (text.compare(m_constant, Qt::CaseInsensitive) == 0) ==
                   (op() == TFilterOp::Equal);
        return filterOpHolds(op(), filterCompareUpper(text, m_constant));
    }

    // The segments between the "*" in order: the first starts the text, the last ends it.
    bool matchesPattern(QStringView text) const
    {
        // split on a text with at least one "*" gives two parts or more, so front and back are
        // different elements. A lone "*" gives two empty parts and matches whatever text is not
        // null.
        const QStringList &parts = *m_pattern;
        const QString &first = parts.front();
        const QString &last = parts.back();
        // The length check keeps the first and last segments from sharing characters: "ab*ba" must
        // not match "aba", which has 3 characters where 4 are needed.
        if (text.size() < first.size() + last.size() ||
            !text.startsWith(first, Qt::CaseInsensitive) ||
            !text.endsWith(last, Qt::CaseInsensitive))
            return false;
        qsizetype from = first.size();
        const qsizetype end = text.size() - last.size();
        // Middle segments are taken at their leftmost place, which leaves the most room for those
        // that follow. Each must end before the last segment begins: for "a*b*b" on "ab", from and
        // end are both 1, the "b" found at 1 would end at 2, and the match fails.
        for (qsizetype k = 1; k + 1 < parts.size(); ++k) {
            const QString &part = parts.at(k);
            // Neighbouring stars, as in "a**b", leave an empty segment, which asks for nothing.
            if (part.isEmpty())
                continue;
            const qsizetype at = text.indexOf(part, from, Qt::CaseInsensitive);
            if (at < 0 || at + part.size() > end)
                return false;
            from = at + part.size();
        }
        return true;
    }

    QString m_constant;
    std::optional<QStringList> m_pattern;
};

class TNumberTest final : public TFieldTest
{
public:
    // The constant is kept in both forms, so the conversion to double is done once rather than for
    // each row.
    TNumberTest(int field, TFieldType type, TFilterOp op, const TBcd &constant)
        : TFieldTest(field, type, op)
        , m_decimal(constant)
        , m_double(constant.ToDouble())
    {}

private:
    bool holds(const QVariant &value) const override
    {
        if (type() == TFieldType::BCD) {
            // Exact: amounts of 18 digits must not round into their neighbours.
            const std::optional<TBcd> stored = TBcd::FromText(value.toString());
            // A text that TBcd cannot read fails the test whatever the operator.
            return stored && filterOpHolds(op(), *stored <=> m_decimal);
        }
        return filterOpHolds(op(), value.toDouble() <=> m_double);
    }

    TBcd m_decimal;
    double m_double;
};

class TDateTimeTest final : public TFieldTest
{
public:
    // dateOnly: the constant is a day, compared with the value's day.
    TDateTimeTest(int field, TFieldType type, TFilterOp op, const QDateTime &constant,
                  bool dateOnly)
        : TFieldTest(field, type, op)
        , m_constant(constant)
        , m_dateOnly(dateOnly)
    {}

private:
    bool holds(const QVariant &value) const override
    {
        // Wall-clock parts: comparing QDateTime values asks the C library for the zone offset of
        // each one, which is slow over large lists and means nothing for zone-less values.
        const QDateTime stored = value.toDateTime();
        const auto day = stored.date().toJulianDay() <=> m_constant.date().toJulianDay();
        // The time of day counts only when the days are equal and the constant has one. With a day
        // as the constant, = accepts every moment of that day, and > starts with the next day:
        // 05.03.2024 23:59 is not greater than 05.03.2024.
        if (m_dateOnly || day != 0)
            return filterOpHolds(op(), day);
        return filterOpHolds(op(), stored.time().msecsSinceStartOfDay() <=>
                                       m_constant.time().msecsSinceStartOfDay());
    }

    QDateTime m_constant;
    bool m_dateOnly;
};

// A test of a value that comes down to one whole number: a time of day in milliseconds, or a
// boolean as 0 or 1.
class TWholeNumberTest final : public TFieldTest
{
public:
    using TKey = qint64 (*)(const QVariant &value);

    // The key must turn a stored value into the same unit as the constant: TimeKey goes with
    // milliseconds since midnight, BooleanKey with 0 or 1.
    TWholeNumberTest(int field, TFieldType type, TFilterOp op, qint64 constant, TKey key)
        : TFieldTest(field, type, op)
        , m_constant(constant)
        , m_key(key)
    {}

    static qint64 TimeKey(const QVariant &value) { return value.toTime().msecsSinceStartOfDay(); }
    static qint64 BooleanKey(const QVariant &value) { return value.toBool() ? 1 : 0; }

private:
    bool holds(const QVariant &value) const override
    {
        return filterOpHolds(op(), m_key(value) <=> m_constant);
    }

    qint64 m_constant;
    TKey m_key;
};

// "and" (all parts) or "or" (any part), evaluated left to right with a short cut.
class TJunction final : public TFilterPredicate
{
public:
    TJunction(bool all, std::vector<std::unique_ptr<TFilterPredicate>> parts)
        : m_all(all)
        , m_parts(std::move(parts))
    {}

    bool Accepts(const QVariant *row) const override
    {
        // The first part that differs from m_all settles the answer: a refusal ends an "and" with
        // false, an acceptance ends an "or" with true. If none differs, the answer is m_all
        // itself. Later parts are then not evaluated.
        for (const auto &part : m_parts) {
            if (part->Accepts(row) != m_all)
                return !m_all;
        }
        return m_all;
    }

private:
    bool m_all;
    std::vector<std::unique_ptr<TFilterPredicate>> m_parts;
};

// ---------------------------------------------------------------------------------------------
// Tokens

enum class TFilterTokenKind { End, Name, QuotedName, Text, Number, Op, Open, Close };

// Op has a meaning only when Kind is Op, and Text stays empty for operators, brackets and the end.
struct TFilterToken
{
    TFilterTokenKind Kind = TFilterTokenKind::End;
    QString Text; // a name, a text without its quotes, a number as written
    TFilterOp Op = TFilterOp::Equal;
    qsizetype Position = 0; // 0-based start in the filter text
};

// Cuts a filter text into tokens, one at a time.
class TFilterLexer
{
public:
    explicit TFilterLexer(const QString &text)
        : m_text(text)
    {}

    // At the end of the text this returns an End token positioned just past the last character,
    // and does so again on further calls. The order of the branches matters: a sign or a point
    // begins a number only when a digit follows, otherwise it is refused as a character.
    TFilterToken Next()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        TFilterToken token;
        token.Position = m_pos;
        if (m_pos >= m_text.size())
            return token;
        const QChar c = m_text.at(m_pos);
        if (c == u'(' || c == u')') {
            token.Kind = c == u'(' ? TFilterTokenKind::Open : TFilterTokenKind::Close;
            ++m_pos;
        } else if (c == u'\'' || c == u'"') {
            token.Kind = c == u'"' ? TFilterTokenKind::QuotedName : TFilterTokenKind::Text;
            token.Text = quoted(c);
        } else if (c == u'=' || c == u'<' || c == u'>') {
            token.Kind = TFilterTokenKind::Op;
            token.Op = op();
        } else if (c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && nextIsDigit())) {
            token.Kind = TFilterTokenKind::Number;
            token.Text = number();
        } else if (c.isLetter() || c == u'_') {
            token.Kind = TFilterTokenKind::Name;
            const qsizetype start = m_pos;
            // Letters and digits are Unicode ones, so Cyrillic field names need no quotes; a name
            // with a blank or another sign in it must stand in double quotes.
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
                ++m_pos;
            token.Text = m_text.mid(start, m_pos - start);
        } else {
            throw Fail(m_pos, u"недопустимый символ «%1»"_s.arg(c));
        }
        return token;
    }

    // Returns the error instead of throwing it, so that call sites read as throw statements. The
    // position is shown counting from 1. It is filled in before the message, because arg scans its
    // result again and a "%1" inside a quoted user text would otherwise be taken for a
    // placeholder.
    static EFilterError Fail(qsizetype position, const QString &what)
    {
        return EFilterError(
            u"Ошибка в условии фильтра, позиция %1: %2"_s.arg(position + 1).arg(what));
    }

private:
    bool nextIsDigit() const { return m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit(); }

    // A quoted text or name; the quote doubled inside stands for itself.
    QString quoted(QChar quote)
    {
        // The start is kept because an unclosed quote is found only at the end of the text, while
        // the error should point at the opening one.
        const qsizetype start = m_pos++;
        QString result;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c != quote) {
                // Inside 'a''b' the quote after a is followed by another, so one is added and both
                // are passed; the quote after b has none behind it and ends the text as a'b.
                result += c;
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == quote) {
                result += c;
                ++m_pos;
            } else {
                return result;
            }
        }
        throw Fail(start, u"не закрыта кавычка"_s);
    }

    TFilterOp op()
    {
        // Takes the longest operator: "<=" is one token, not "<" and "=". "=" never joins with
        // what follows, so "=>" comes out as Equal and then Greater, and the parser refuses the
        // second for want of a value.
        const QChar first = m_text.at(m_pos++);
        const QChar second = m_pos < m_text.size() ? m_text.at(m_pos) : QChar();
        if (first == u'<' && (second == u'>' || second == u'=')) {
            ++m_pos;
            return second == u'>' ? TFilterOp::NotEqual : TFilterOp::LessOrEqual;
        }
        if (first == u'>' && second == u'=') {
            ++m_pos;
            return TFilterOp::GreaterOrEqual;
        }
        return first == u'=' ? TFilterOp::Equal
                             : (first == u'<' ? TFilterOp::Less : TFilterOp::Greater);
    }

    QString number()
    {
        const qsizetype start = m_pos;
        if (m_text.at(m_pos) == u'-' || m_text.at(m_pos) == u'+')
            ++m_pos;
        // Takes digits and points without checking the shape. This lets 05.03.2024 stand unquoted
        // as a single token for a date field; whether the text suits the field is decided in
        // fieldTest.
        while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // A reference, not a copy: the filter text must outlive the lexer and the parser that holds
    // it.
    const QString &m_text;
    qsizetype m_pos = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser

// Recursive descent over the tokens: or-list of and-lists of comparisons or parenthesised
// conditions. Nesting is bounded so that no text can exhaust the stack.
class TFilterParser
{
public:
    // Reads the first token at once, since the parsing methods expect the current token to be
    // loaded already. A bad first character therefore throws from the constructor.
    TFilterParser(const QString &text, const TDataSet &dataSet)
        : m_lexer(text)
        , m_dataSet(dataSet)
    {
        advance();
    }

    std::unique_ptr<TFilterPredicate> Parse()
    {
        // The top level is an or-list, which stops at the first token it cannot use. Anything but
        // the end there is an error, or the rest of the text would be silently ignored.
        auto result = junction(true);
        if (m_token.Kind != TFilterTokenKind::End)
            throw fail(m_token.Kind == TFilterTokenKind::Close ? u"лишняя закрывающая скобка"_s
                                                               : u"ожидается and или or"_s);
        return result;
    }

private:
    static constexpr int kMaxDepth = 64;

    void advance() { m_token = m_lexer.Next(); }
    EFilterError fail(const QString &what) const
    {
        return TFilterLexer::Fail(m_token.Position, what);
    }

    // Matches unquoted names only, so a field called "and" can still be written in double quotes.
    bool atWord(QLatin1StringView word) const
    {
        return m_token.Kind == TFilterTokenKind::Name &&
               m_token.Text.compare(word, Qt::CaseInsensitive) == 0;
    }

    // orList: an or-junction of and-lists; an and-list: an and-junction of terms.
    std::unique_ptr<TFilterPredicate> junction(bool orList)
    {
        // The or-list calls the same method for its and-lists, which makes "and" bind tighter: `a
        // = 1 or b = 2 and c = 3` becomes an or of a and the pair (b, c).
        const QLatin1StringView word = orList ? "or"_L1 : "and"_L1;
        std::vector<std::unique_ptr<TFilterPredicate>> parts;
        parts.push_back(orList ? junction(false) : term());
        while (atWord(word)) {
            advance();
            parts.push_back(orList ? junction(false) : term());
        }
        // A single part is returned as it is, so a junction has at least two parts and a plain
        // comparison costs no extra call per row.
        if (parts.size() == 1)
            return std::move(parts.front());
        return std::make_unique<TJunction>(!orList, std::move(parts));
    }

    std::unique_ptr<TFilterPredicate> term()
    {
        if (m_token.Kind != TFilterTokenKind::Open)
            return comparison();
        // The 64th nested bracket is accepted and the 65th refused. The count goes down again
        // after the closing one, so it measures depth, not the number of brackets in the text.
        // After a throw it is left raised, which does no harm as CompileFilter drops the parser.
        if (++m_depth > kMaxDepth)
            throw fail(u"слишком много вложенных скобок"_s);
        advance();
        auto inner = junction(true);
        if (m_token.Kind != TFilterTokenKind::Close)
            throw fail(u"ожидается закрывающая скобка"_s);
        advance();
        --m_depth;
        return inner;
    }

    std::unique_ptr<TFilterPredicate> comparison()
    {
        if (m_token.Kind != TFilterTokenKind::Name && m_token.Kind != TFilterTokenKind::QuotedName)
            throw fail(u"ожидается имя поля"_s);
        // Looked up before advancing, so that an unknown field is reported at the position of its
        // name.
        const TField *field = m_dataSet.FindField(m_token.Text);
        if (!field)
            throw fail(u"поле «%1» не найдено"_s.arg(m_token.Text));
        advance();
        if (m_token.Kind != TFilterTokenKind::Op)
            throw fail(u"ожидается знак сравнения"_s);
        // Copied because advance overwrites m_token.
        const TFilterOp op = m_token.Op;
        advance();
        if (m_token.Kind != TFilterTokenKind::Text && m_token.Kind != TFilterTokenKind::Number &&
            m_token.Kind != TFilterTokenKind::Name)
            throw fail(u"ожидается значение"_s);
        // The constant must still be the current token here: fieldTest reads it from m_token and
        // reports errors at its position.
        auto test = fieldTest(*field, op);
        advance();
        return test;
    }

    // The test of the field against the current token, the constant in the field's type.
    std::unique_ptr<TFilterPredicate> fieldTest(const TField &field, TFilterOp op) const
    {
        const int index = field.Index();
        const TFieldType type = field.DataType();
        const QString &text = m_token.Text;
        const bool bareWord = m_token.Kind == TFilterTokenKind::Name;
        // Bare words are let through for Boolean fields alone; for the other types a word without
        // quotes ends in the error below. This catches a forgotten quote or an attempt to compare
        // two fields.
        if (IsTextType(type) && !bareWord)
            return std::make_unique<TTextTest>(index, type, op, text);
        if (IsNumericType(type) && !bareWord) {
            QString number = text.trimmed();
            // A decimal comma can arrive only inside quotes, as in '1,5', because an unquoted
            // number ends at the comma.
            number.replace(u',', u'.');
            if (const std::optional<TBcd> value = TBcd::FromText(number))
                return std::make_unique<TNumberTest>(index, type, op, *value);
            throw fail(u"«%1» не число"_s.arg(text));
        }
        if ((type == TFieldType::Date || type == TFieldType::DateTime) && !bareWord) {
            const QString trimmed = text.trimmed();
            // The format must fit the whole text, so a date followed by a time fails here and goes
            // on to the formats below.
            const QDate date = QDate::fromString(trimmed, u"dd.MM.yyyy"_s);
            if (date.isValid())
                return std::make_unique<TDateTimeTest>(index, type, op, date.startOfDay(), true);
            for (const QString &format : {u"dd.MM.yyyy hh:mm:ss"_s, u"dd.MM.yyyy hh:mm"_s}) {
                const QDateTime moment = QDateTime::fromString(trimmed, format);
                if (moment.isValid())
                    return std::make_unique<TDateTimeTest>(index, type, op, moment, false);
            }
            throw fail(u"«%1» не дата вида дд.мм.гггг"_s.arg(text));
        }
        if (type == TFieldType::Time && !bareWord) {
            // The longer format is tried first; '10:30' fails it and is read by the second with
            // zero seconds. Times need quotes, since an unquoted number stops at the colon.
            for (const QString &format : {u"hh:mm:ss"_s, u"hh:mm"_s}) {
                const QTime time = QTime::fromString(text.trimmed(), format);
                if (time.isValid())
                    return std::make_unique<TWholeNumberTest>(
                        index, type, op, time.msecsSinceStartOfDay(), &TWholeNumberTest::TimeKey);
            }
            throw fail(u"«%1» не время вида чч:мм:сс"_s.arg(text));
        }
        if (type == TFieldType::Boolean) {
            try {
                // The same conversion is applied to the constant as to the stored values, so both
                // sides agree on which words mean true. Its EConvertError is turned into an
                // EFilterError to give the position.
                const bool value = NormalizeFieldValue(type, text).toBool();
                return std::make_unique<TWholeNumberTest>(index, type, op, value ? 1 : 0,
                                                          &TWholeNumberTest::BooleanKey);
            } catch (const EConvertError &) {
                throw fail(u"«%1» не логическое значение"_s.arg(text));
            }
        }
        if (bareWord)
            throw fail(u"ожидается значение, а не «%1»"_s.arg(text));
        throw fail(u"по полю «%1» нельзя фильтровать"_s.arg(field.FieldName()));
    }

    TFilterLexer m_lexer;
    const TDataSet &m_dataSet;
    TFilterToken m_token;
    int m_depth = 0;
};

// The result keeps no reference to the text or the dataset, but the field indexes and types are
// fixed at this moment, so it fits only rows with the same field layout.
std::unique_ptr<TFilterPredicate> CompileFilter(const QString &text, const TDataSet &dataSet)
{
    // A blank text means no filter, and the caller must handle the null pointer; the parser would
    // reject such a text for lacking a field name.
    if (text.trimmed().isEmpty())
        return nullptr;
    return TFilterParser(text, dataSet).Parse();
}

} // namespace tarn
