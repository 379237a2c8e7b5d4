// The rules table of the questionnaire versions: one row per field, one cell per version.

#include "anketa_forms.h"

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// A cell: "-" the version does not show the field; otherwise three characters for modes 0, 1
// and 2 ("r" required, "." not), then optionally ":" and the exact length, and "d" for digits
// only. The cells are in the order of TAnketaVersion: J, I, IV2, JV2, J3, J4.
struct TAnketaRuleRow
{
    const char16_t *Field;
    // The index of a cell is the numeric value of TAnketaVersion, which AnketaRules uses directly.
    // Changing the order of the enumeration or of these columns alone would give a version the
    // rules of another one.
    std::array<const char16_t *, 6> Cells;
};

// clang-format off
constexpr TAnketaRuleRow anketaRuleRows[] = {
    //  field              J        I         IV2         JV2      J3         J4
    {u"person_code",     {u"rrr",  u"rrr",   u"rrr",     u"rrr",  u"rrr",    u"rrr"}},
    {u"serv_place",      {u"r.r",  u"r.r",   u"rrr",     u"r.r",  u"r.r",    u"rrr"}},
    {u"name",            {u"r.r",  u"r.r",   u"r.r",     u"r.r",  u"r.r",    u"r.r"}},
    {u"short_name",      {u"rrr",  u"rrr",   u"rrr",     u"rrr",  u"rrr",    u"rrr"}},
    {u"latin_name",      {u"r.r",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"full_latin_name", {u"-",    u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"org_form",        {u"r.r",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"client_typ",      {u"r.r",  u"-",     u"-",       u"r.r",  u"r.r",    u"r.r"}},
    {u"country_c",       {u"rrr",  u"rrr",   u"rrr",     u"rrr",  u"rrr",    u"rrr"}},
    {u"region_c",        {u"r.r",  u"r.r",   u"r.r",     u"r.r",  u"r.r",    u"r.r"}},
    {u"jury_addr",       {u"r.r",  u"r.r",   u"r.r",     u"r.r",  u"r.r",    u"r.r"}},
    {u"post_addr",       {u"r.r",  u"...",   u"...",     u"r.r",  u"r.r",    u"r.r"}},
    {u"telephone",       {u"...",  u"...",   u"...",     u"...",  u"...",    u"..."}},
    {u"fax",             {u"...",  u"...",   u"...",     u"...",  u"...",    u"..."}},
    {u"e_mail",          {u"...",  u"...",   u"...",     u"...",  u"...",    u"..."}},
    {u"num_reg",         {u"...",  u"r.r",   u"r.r",     u"..r",  u"..r:8",  u"..r:8"}},
    {u"sector_c",        {u"...",  u"-",     u"-",       u"..r",  u"..r",    u"..r"}},
    {u"inn",             {u"...",  u"...d",  u"...d",    u"..r",  u"..r",    u"..r"}},
    {u"kpp",             {u"-",    u"-",     u"-",       u"-",    u"...:9d", u"...:9d"}},
    {u"iin",             {u"...",  u"...d",  u"...d",    u"...",  u"...",    u"..."}},
    {u"own_bic",         {u"...",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"swift",           {u"...",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"ogrn_code",       {u"-",    u"-",     u"-",       u"...",  u"...:13", u"...:13"}},
    {u"ogrn_date",       {u"-",    u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"registr_c",       {u"r.r",  u"-",     u"-",       u"r.r",  u"r.r",    u"r.r"}},
    {u"regist_dat",      {u"r.r",  u"...",   u"...",     u"r.r",  u"r.r",    u"r.r"}},
    {u"regist_org",      {u"r.r",  u"-",     u"-",       u"r.r",  u"r.r",    u"r.r"}},
    {u"license_n",       {u"...",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"license_d",       {u"...",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"license_o",       {u"...",  u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"docum_type",      {u"-",    u"r.r",   u"r.r",     u"-",    u"-",      u"-"}},
    {u"docum_ser",       {u"-",    u"r.r",   u"r.r",     u"-",    u"-",      u"-"}},
    {u"rat_o_date",      {u"-",    u"r.r",   u"r.r",     u"-",    u"-",      u"-"}},
    {u"who_r_out",       {u"-",    u"r.r",   u"r.r",     u"-",    u"-",      u"-"}},
    {u"cor_rur",         {u"r.r",  u"r.r",   u"r.r:20",  u"r..",  u"r..",    u"r.."}},
    {u"cor_name",        {u"-",    u"-",     u"-",       u"r..",  u"r..",    u"r.."}},
    {u"cor_inn",         {u"-",    u"-",     u"-",       u"r..",  u"r..",    u"r.."}},
    {u"bank_name",       {u"r.r",  u"...",   u"...",     u"r..",  u"r..",    u"r.."}},
    {u"bank_city",       {u"-",    u"-",     u"-",       u"r..",  u"r..",    u"r.."}},
    {u"mrc_name",        {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"corr_fil",        {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"corr_bank",       {u"r.r",  u"...",   u"...:20",  u"r..",  u"r..",    u"r.."}},
    {u"bic",             {u"r.r",  u"...",   u"...",     u"r..",  u"r..",    u"r.."}},
    {u"add_info",        {u"-",    u"-",     u"-",       u"...",  u"...",    u"..."}},
    {u"cor_val",         {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"fc_bank_n",       {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"fc_mrc_n",        {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"fc_corr_f",       {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"fc_corr_b",       {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
    {u"fc_bic",          {u"...",  u"...",   u"...",     u"-",    u"-",      u"-"}},
};
// clang-format on

// Where a version names a field otherwise than the form's layout does.
struct TAnketaCaption
{
    TAnketaVersion Version;
    const char16_t *Field;
    const char16_t *Caption;
};

// An entry applies only when both version and field match, so a caption shared by JV2, J3 and J4
// is repeated for each of them. A field without an entry gets no caption from here.
constexpr TAnketaCaption anketaCaptions[] = {
    {TAnketaVersion::J, u"short_name", u"Краткое наименование"},
    {TAnketaVersion::J, u"latin_name", u"Наименование на англ. языке"},
    {TAnketaVersion::J, u"org_form", u"Организационно-правовая форма"},
    {TAnketaVersion::J, u"jury_addr", u"Юридический адрес"},
    {TAnketaVersion::J, u"sector_c", u"Код ОКОНХ"},
    {TAnketaVersion::J, u"own_bic", u"БИК кр.орг"},
    {TAnketaVersion::J, u"swift", u"SWIFT"},
    {TAnketaVersion::JV2, u"cor_rur", u"Счет получателя"},
    {TAnketaVersion::J3, u"cor_rur", u"Счет получателя"},
    {TAnketaVersion::J4, u"cor_rur", u"Счет получателя"},
    {TAnketaVersion::JV2, u"iin", u"КОД ИИН"},
    {TAnketaVersion::J3, u"iin", u"КОД ИИН"},
    {TAnketaVersion::J4, u"iin", u"КОД ИИН"},
    {TAnketaVersion::JV2, u"serv_place", u"Место обслуживания"},
    {TAnketaVersion::J3, u"serv_place", u"Место обслуживания"},
    {TAnketaVersion::J4, u"serv_place", u"Место обслуживания"},
};

// Turns one cell into a rule by reading it from the left for the modes and from the right for the
// digits mark. For "...:9d" no mode is required, Digits is set and Length is 9; for "r.r:20" modes
// 0 and 2 are required, mode 1 is not, and Length is 20. What a cell does not mention keeps the
// defaults of TAnketaFieldRule.
TAnketaFieldRule parseAnketaCell(const QString &field, QStringView cell)
{
    TAnketaFieldRule rule;
    rule.Field = field;
    // This return has to come before the loop: "-" is a single character, and reading the modes at
    // positions 1 and 2 would run past its end.
    if (cell == u"-")
        return rule;
    rule.Shown = true;
    // Any character but a small "r" counts as not required. The cell must have at least three
    // characters here, because at() does not accept a position beyond the end.
    for (int mode = 0; mode < 3; ++mode)
        rule.Required[mode] = cell.at(mode) == u'r';
    // For a plain three-character cell such as "rrr" the rest is empty and both tests below fail,
    // so neither Digits nor Length is touched.
    QStringView rest = cell.mid(3);
    // The mark is cut off before the length is read, since toInt() on "9d" would fail and give 0
    // instead of 9.
    if (rest.endsWith(u'd')) {
        rule.Digits = true;
        rest.chop(1);
    }
    // The colon is skipped before the conversion: ":13" becomes 13. A colon followed by something
    // that is not a number would give 0.
    if (rest.startsWith(u':'))
        rule.Length = rest.mid(1).toInt();
    return rule;
}

} // namespace

// Builds a new list on each call, with one rule per table row in the order of the table. Fields
// that the version hides are included too, with Shown left unset by the parser, so a caller has to
// look at Shown and not at whether the field is in the list.
QList<TAnketaFieldRule> AnketaRules(TAnketaVersion version)
{
    // The value must lie between 0 and 5, because the cell is taken from the array without a range
    // check. A new version therefore needs a cell in every row before it may be passed here.
    const auto column = size_t(version);
    QList<TAnketaFieldRule> rules;
    for (const TAnketaRuleRow &row : anketaRuleRows) {
        TAnketaFieldRule rule =
            parseAnketaCell(QString::fromUtf16(row.Field), QStringView(row.Cells[column]));
        // The scan does not stop at a match, so if a version and field were listed twice the later
        // caption would win. Captions are set for hidden fields as well, should the table name
        // one.
        for (const TAnketaCaption &caption : anketaCaptions)
            if (caption.Version == version && rule.Field == caption.Field)
                rule.Caption = QString::fromUtf16(caption.Caption);
        rules.append(rule);
    }
    return rules;
}

} // namespace tarn
