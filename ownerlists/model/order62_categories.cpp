// The owner list's codes: the categories of shareholders and register lists, and the
// register lists' captions.

#include "order62_model.h"
#include "order62_sets.h"

#include <platform/core/exceptions.h>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

// The position of a code is the number of its enumerator: the functions below cast the index to
// the category and back. A new code goes at its enumerator's value, and the bound of the matching
// loop, 2 or 5, grows with the array.
static constexpr const char16_t *kShareholderCategories[] = {u"DEL", u"ADD"};
static constexpr const char16_t *kRegisterListCategories[] = {u"", u"ADD", u"REP", u"CHN", u"DEL"};

TShareholderCategory StrToShareholderCategory(const QString &code)
{
    for (int i = 0; i < 2; ++i)
        if (code.compare(o62::Text(kShareholderCategories[i]), Qt::CaseInsensitive) == 0)
            return TShareholderCategory(i);
    throw Exception(u"StrToShareholderCategory, неправильное значение [%1]"_s.arg(code));
}

QString ShareholderCategoryToStr(TShareholderCategory category)
{
    return o62::Text(kShareholderCategories[int(category)]);
}

// Case does not matter: "rep" matches index 2 and comes back from RegisterListCategoryToStr as
// "REP". Unlike the shareholder codes, an unknown one does not throw but gives None.
TRegisterListCategory StrToRegisterListCategory(const QString &code)
{
    for (int i = 0; i < 5; ++i)
        if (code.compare(o62::Text(kRegisterListCategories[i]), Qt::CaseInsensitive) == 0)
            return TRegisterListCategory(i);
    return TRegisterListCategory::None;
}

QString RegisterListCategoryToStr(TRegisterListCategory category)
{
    return o62::Text(kRegisterListCategories[int(category)]);
}

// Message function 1 decides before the code is looked at. The codes are compared by exact case
// here, and an unknown one is its own caption.
QString GetRegisterListCaption(int messageFunction, const QString &code)
{
    if (messageFunction == 1)
        return u"Список владельцев ценных бумаг"_s;
    if (code.isEmpty())
        return {};
    if (code == u"ADD"_s)
        return u"Дораскрытие нераскрытого остатка на счете в НКО ЗАО ЖВТ"_s;
    if (code == u"REP"_s)
        return u"Замена"_s;
    if (code == u"CHN"_s)
        return u"Изменение данных"_s;
    if (code == u"DEL"_s)
        return u"Удаление"_s;
    return code;
}

} // namespace tarn
