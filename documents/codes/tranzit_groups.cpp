#include "tranzit_groups.h"

#include <array>
#include <initializer_list>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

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

} // namespace tarn
