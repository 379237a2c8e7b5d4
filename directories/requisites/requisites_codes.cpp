#include "requisites_codes.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A row of a translation table: the code, the person types (Type values) it holds for (empty
// for any) and the answer. The first matching row wins; no row gives an empty answer.
struct TCodeRule
{
    const char16_t *Code;
    const char16_t *Types;
    const char16_t *Answer;
};

constexpr char16_t kIndividualTypes[] = u"13";

bool ruleTypeMatches(const char16_t *types, const QString &type)
{
    const QStringView allowed(types);
    return allowed.isEmpty() || (type.size() == 1 && allowed.contains(type.front()));
}

template <size_t N>
QString translateCode(const TCodeRule (&rules)[N], const QString &code, const QString &type = {})
{
    for (const TCodeRule &rule : rules)
        if (code == QStringView(rule.Code) && ruleTypeMatches(rule.Types, type))
            return QString::fromUtf16(rule.Answer);
    return {};
}

bool isIndividualType(const QString &type)
{
    return type == u"1"_s || type == u"3"_s;
}

// A Russian passport as the depository codes it: series of digits, blanks and "-", number of
// digits only.
bool isRussianPassportNumber(const QString &series, const QString &number)
{
    for (const QChar c : series)
        if (!c.isDigit() && c != u' ' && c != u'-')
            return false;
    for (const QChar c : number)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

QString RequisitesPersonType(const QString &type)
{
    return type == u"2"_s ? u"LEGL"_s : u"INDV"_s;
}

QString RequisitesTaxCategory(const QString &taxType, const QString &type)
{
    static constexpr TCodeRule rules[] = {
        {u"1", u"", u"1"}, {u"3", u"", u"2"}, {u"5", u"2", u"2"}};
    return translateCode(rules, taxType, type);
}

QString RequisitesNonresidentType(const QString &taxType, const QString &type)
{
    static constexpr TCodeRule rules[] = {{u"3", u"", u"00"}, {u"5", u"2", u"01"}};
    return translateCode(rules, taxType, type);
}

QString RequisitesOwnStatus(const QString &type)
{
    static constexpr TCodeRule rules[] = {{u"1", u"", u"1"}, {u"3", u"", u"1"}};
    return translateCode(rules, type);
}

QString RequisitesPayType(const QString &type)
{
    static constexpr TCodeRule rules[] = {{u"2", u"", u"1"}};
    return translateCode(rules, type);
}

QString RequisitesTaxType(const QString &type, const QString &taxType)
{
    static constexpr TCodeRule rules[] = {
        {u"1", kIndividualTypes, u"5"}, {u"3", kIndividualTypes, u"6"},
        {u"5", kIndividualTypes, u"6"}, {u"3", u"2", u"2"},
        {u"5", u"2", u"2"}};
    return translateCode(rules, taxType, type);
}

QString RequisitesAccountType(const QString &depoType)
{
    static constexpr TCodeRule rules[] = {
        {u"0", u"", u"01"}, {u"1", u"", u"02"}, {u"2", u"", u"03"}, {u"3", u"", u"04"}};
    const QString answer = translateCode(rules, depoType);
    return answer.isEmpty() ? u"01"_s : answer;
}

QString RequisitesDocKind(const TRequisitesDocument &document)
{
    const bool individual = isIndividualType(document.Type);
    // The document kinds that depend on nothing but the kind of the file and the person:
    // Type "1"/"3" read the individual's column, the others the legal entity's.
    struct TDocRule
    {
        const char16_t *Docums;
        const char16_t *Individual;
        const char16_t *Legal;
    };
    static constexpr TDocRule rules[] = {
        {u"123", u"00", u"OTHR"},
        {u"4", u"03", u""},
        {u"7", u"", u"LICS"},
        {u"9", u"", u"INCR"},
    };
    const QString &docum = document.Docum;
    if (docum == u"1"_s && individual && document.Country == u"RUS"_s &&
        document.TaxType == u"1"_s && isRussianPassportNumber(document.Series, document.Number))
        return u"21"_s;
    if (docum == u"6"_s && !individual) {
        // A registration before 1 July 2002 has a state registration certificate; an empty or
        // unreadable date counts as such.
        const bool before = !document.Issued.isValid() || document.Issued < QDate(2002, 7, 1);
        return before ? u"STIC"_s : u"REGN"_s;
    }
    for (const TDocRule &rule : rules) {
        if (docum.size() != 1 || !QStringView(rule.Docums).contains(docum.front()))
            continue;
        const QString answer = QString::fromUtf16(individual ? rule.Individual : rule.Legal);
        if (!answer.isEmpty())
            return answer;
    }
    return individual ? u"00"_s : u"OTHR"_s;
}

QString RequisitesDocKindName(const QString &docum, const QString &docKind)
{
    static constexpr TCodeRule passportNames[] = {
        {u"1", u"", u"1 - Паспорт"},
        {u"2", u"", u"2 - Удостоверение личности"},
        {u"3", u"", u"3 - Военный билет"}};
    if (docKind == u"00"_s) {
        const QString name = translateCode(passportNames, docum);
        return name.isEmpty() ? u"Документ не указан"_s : name;
    }
    if (docKind == u"OTHR"_s)
        return u"Документ не указан"_s;
    return {};
}

} // namespace tarn
