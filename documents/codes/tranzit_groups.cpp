/*
 * Answers questions about transit documents from constant tables: which group an order type
 * belongs to, what the group is called, which codes it holds, and how an agreement side is coded,
 * named and prefixed. The group functions scan one table and the side functions another, so a new
 * code or side is a change of table row. Envelope kinds are converted by plain comparisons. The
 * tables are built on first use and never change afterwards.
 */
#include "tranzit_groups.h"

#include <platform/core/exceptions.h>

#include <array>
#include <initializer_list>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Codes refers to its list without owning it, so rows are filled in place in the static table and
// handed out by reference.
struct TTranzitGroupRow
{
    TTranzitGroup Group;
    std::initializer_list<const char16_t *> Codes;
    const char16_t *Nominative;
    const char16_t *Genitive;
};

} // namespace

// In the order the codes are compared: the first group listing a code decides.
static const std::array<TTranzitGroupRow, 5> &tranzitGroupRows()
{
    // tgOther has no row: the three lookups below run off the end of the table for it and return
    // tgOther or an empty string.
    static const std::array<TTranzitGroupRow, 5> rows{{
        {TTranzitGroup::tgAgreements,
         {u"2LISTRU", u"2SELL4RU", u"2SELL4CU"},
         u"Договор/подписной лист",
         u"договора/подписного листа"},
        {TTranzitGroup::tgRegistry,
         {u"4RESTR01", u"4RESTR02", u"4RESTR08"},
         u"Распоряжение в реестр",
         u"распоряжения в реестр"},
        {TTranzitGroup::tgUntyped,
         {u"QVT0STND"},
         u"Нетипизированный документ",
         u"нетипизированного документа"},
        {TTranzitGroup::tgRZQ,
         {u"3RZQ01", u"3RZQ02", u"3RZQ03", u"3RZQ04"},
         u"Поручение депо",
         u"поручения депо"},
        {TTranzitGroup::tgRepoRequest,
         {u"2200"},
         u"Заявка на сделку расчетного РЕПО",
         u"заявки на сделку расчетного РЕПО"},
    }};
    return rows;
}

TTranzitGroup GetTranzitGroup(const QString &orderTypeId)
{
    // "2200" gives tgRepoRequest, while "2201" is in no row and gives tgOther.
    for (const TTranzitGroupRow &row : tranzitGroupRows()) {
        for (const char16_t *code : row.Codes) {
            if (orderTypeId == QStringView(code))
                return row.Group;
        }
    }
    return TTranzitGroup::tgOther;
}

QString GetTranzitGroupName(TTranzitGroup group, bool genitive)
{
    for (const TTranzitGroupRow &row : tranzitGroupRows()) {
        if (row.Group == group)
            return QString::fromUtf16(genitive ? row.Genitive : row.Nominative);
    }
    return {};
}

QString GetTranzitGroupCodes(TTranzitGroup group)
{
    QStringList codes;
    for (const TTranzitGroupRow &row : tranzitGroupRows()) {
        if (row.Group != group)
            continue;
        // The codes contain no quotes, so wrapping them is enough; tgRepoRequest gives "'2200'".
        // An empty result has to be handled before it is placed in an SQL "in" list.
        for (const char16_t *code : row.Codes)
            codes << u"'"_s + QString::fromUtf16(code) + u"'"_s;
    }
    return codes.join(u", "_s);
}

namespace {

struct TAgrSideRow
{
    TAgrSide Side;
    const char16_t *Code; // null: the side has no code and no name
    const char16_t *Name;
    const char16_t *Key;
};

} // namespace

// Each enumerator has a row, so the exception is reached only by a value cast from outside the
// enumeration.
static const TAgrSideRow &agrSideRow(TAgrSide side)
{
    static const TAgrSideRow rows[] = {
        {TAgrSide::asSeller, u"S", u"Продавца", u"with"},
        {TAgrSide::asBuyer, u"B", u"Покупателя", u"dep"},
        {TAgrSide::asClearing, u"C", u"Клиринговой орг-и", u""},
        {TAgrSide::asSide1, u"1", u"Стороны 1", u"side1"},
        {TAgrSide::asSide2, u"2", u"Стороны 2", u"side2"},
        {TAgrSide::asSellerGuarantor, u"G", u"Поручителя Продавца", u"with_rep"},
        {TAgrSide::asBuyerGuarantor, u"W", u"Поручителя Покупателя", u"dep_rep"},
        {TAgrSide::asSellerRepresentative, nullptr, nullptr, u"with_repr"},
        {TAgrSide::asBuyerRepresentative, nullptr, nullptr, u"dep_repr"},
    };
    for (const TAgrSideRow &row : rows) {
        if (row.Side == side)
            return row;
    }
    throw EArgumentError(u"Неизвестная сторона договора"_s);
}

// Guards the code and the name together, since a row has either both or neither. Without the check
// a null pointer would be turned into an empty string and pass for a real code.
static const TAgrSideRow &agrSideWithCode(TAgrSide side)
{
    const TAgrSideRow &row = agrSideRow(side);
    if (!row.Code)
        throw EArgumentError(u"У стороны договора нет кода"_s);
    return row;
}

QString AgrSideToCode(TAgrSide side)
{
    return QString::fromUtf16(agrSideWithCode(side).Code);
}

QString AgrSideToName(TAgrSide side)
{
    return QString::fromUtf16(agrSideWithCode(side).Name);
}

QString AgrSideToKey(TAgrSide side)
{
    // Goes past the code check on purpose: the representatives have no code but do have a column
    // prefix, such as "with_repr".
    return QString::fromUtf16(agrSideRow(side).Key);
}

QString EnvelopeKindToStr(TEnvelopeKind kind)
{
    switch (kind) {
    case TEnvelopeKind::ekClosed:
        return u"Закрытый конверт"_s;
    case TEnvelopeKind::ekOpen:
        return u"Открытый конверт"_s;
    case TEnvelopeKind::ekInDocument:
        return u"Указывается в документе"_s;
    }
    return {};
}

// Not the reverse of EnvelopeKindToStr: this reads the short codes, that one gives display
// captions.
TEnvelopeKind StrToEnvelopeKind(const QString &code)
{
    if (code == u"OPN"_s)
        return TEnvelopeKind::ekOpen;
    if (code == u"CLS"_s)
        return TEnvelopeKind::ekClosed;
    return TEnvelopeKind::ekInDocument;
}

} // namespace tarn
