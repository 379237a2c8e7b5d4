/*
 * Turns the parts of the additional information into one tagged text, reads such a text back, and
 * checks the parts against the form's rules. A single table of tags, codes, captions and member
 * pointers drives the writing, the reading and the messages, so the three agree on order and
 * spelling. The check writes the parts and reads them back to find values the format cannot carry.
 * It returns its findings as a list and changes nothing; the width is measured separately.
 */
#include "order07_add_info.h"

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// Member points to the field the part lives in, so a loop reaches the field through
// fields.*part.Member without a branch for each tag.
struct TAddInfoPart
{
    TAddInfoTag Tag;
    const char16_t *Code;
    const char16_t *Caption;
    QString TAddInfoFields::*Member;
};

// The order matters twice: BuildAddInfo writes the parts in it, and CheckAddInfoFields takes the
// quantities from positions 4 to 7. A row put in before "AO" shifts those positions. The codes
// must also differ when case is ignored, because the reading stops at the first match.
const std::array<TAddInfoPart, 9> kAddInfoParts = {{
    {TAddInfoTag::Name, u"name", u"Лицо, внесенное в список", &TAddInfoFields::Name},
    {TAddInfoTag::Type, u"tp", u"Тип лица", &TAddInfoFields::Type},
    {TAddInfoTag::DocNumber, u"dnum", u"Номер документа", &TAddInfoFields::DocNumber},
    {TAddInfoTag::DocSeries, u"snum", u"Серия документа", &TAddInfoFields::DocSeries},
    {TAddInfoTag::Ordinary, u"AO", u"Количество акций обыкновенных", &TAddInfoFields::Ordinary},
    {TAddInfoTag::Preferred, u"AP", u"Количество акций привилегированных",
     &TAddInfoFields::Preferred},
    {TAddInfoTag::Bonds, u"OB", u"Количество облигаций", &TAddInfoFields::Bonds},
    {TAddInfoTag::Units, u"IP", u"Количество паев", &TAddInfoFields::Units},
    {TAddInfoTag::Base, u"BASE", u"Дополнительная информация", &TAddInfoFields::Base},
}};

// A quantity as a number; the program's decimal separator is ",".
double addInfoNumber(const QString &text)
{
    QString plain = text.trimmed();
    plain.replace(u',', u'.');
    return plain.toDouble();
}

} // namespace

QString BuildAddInfo(const TAddInfoFields &fields)
{
    QString text;
    for (const TAddInfoPart &part : kAddInfoParts) {
        // A part of blanks leaves no tag behind. Name " X " and type "S" with the rest empty give
        // "//name/X//tp/S".
        const QString value = (fields.*part.Member).trimmed();
        if (!value.isEmpty())
            text += u"//"_s + QString::fromUtf16(part.Code) + u'/' + value;
    }
    return text;
}

TAddInfoFields ParseAddInfo(const QString &text)
{
    QString lines = text;
    // This replacement must come before the next one. In "//name/A///tp/S" it ends the value as
    // "A/" and starts a new line with "tp/S". With "//" replaced first, the third slash would open
    // the next line, "/tp/S", and its tag would read as empty.
    lines.replace(u"///"_s, u"/\n"_s);
    lines.replace(u"//"_s, u"\n"_s);
    TAddInfoFields fields;
    for (const QString &line : lines.split(u'\n')) {
        const qsizetype slash = line.indexOf(u'/');
        if (slash < 0)
            continue;
        const QString tag = line.left(slash);
        const QString value = line.mid(slash + 1);
        for (const TAddInfoPart &part : kAddInfoParts) {
            if (tag.compare(QString::fromUtf16(part.Code), Qt::CaseInsensitive) != 0)
                continue;
            // The letters are compared with case, unlike the tag: "tp/s" is dropped and Type keeps
            // what it had.
            if (part.Tag == TAddInfoTag::Type &&
                value != u"S"_s && value != u"D"_s && value != u"L"_s)
                break;
            fields.*part.Member = value;
            break;
        }
    }
    return fields;
}

int AddInfoExcess(const TAddInfoFields &fields)
{
    // QString counts UTF-16 units: 260 of them against the width of 254 give 6, and a shorter text
    // gives 0 instead of a negative number.
    return std::max(0, int(BuildAddInfo(fields).size()) - kAddInfoWidth);
}

QList<TAddInfoError> CheckAddInfoFields(const TAddInfoFields &fields, const QString &group,
                                        const QString &groupName)
{
    QList<TAddInfoError> errors;
    // Values that the reading would cut elsewhere than they were written.
    const TAddInfoFields readBack = ParseAddInfo(BuildAddInfo(fields));
    // The written text holds trimmed values, hence the trimmed comparison. "A//B" reads back as
    // "A", and "/X" reads back as empty, since "//name//X" is cut right after the tag.
    for (const TAddInfoPart &part : kAddInfoParts) {
        // A type outside its letters is not shown at all; the type edit takes one letter.
        if (part.Tag != TAddInfoTag::Type && (readBack.*part.Member) != (fields.*part.Member).trimmed())
            errors.append({u"Поле \"%1\" не может содержать \"//\" и начинаться с \"/\""_s.arg(
                               QString::fromUtf16(part.Caption)),
                           part.Tag});
    }
    for (const TAddInfoPart &part : kAddInfoParts) {
        if (part.Tag != TAddInfoTag::Name && part.Tag != TAddInfoTag::Type &&
            part.Tag != TAddInfoTag::DocNumber)
            continue;
        if ((fields.*part.Member).trimmed().isEmpty())
            errors.append({u"Обязательное поле \"%1\" должно быть заполнено"_s.arg(
                               QString::fromUtf16(part.Caption)),
                           part.Tag});
    }

    // Where the messages about quantities point: the bonds or units edit for their groups.
    const TAddInfoTag main = group == u"2"_s   ? TAddInfoTag::Bonds
                             : group == u"5"_s ? TAddInfoTag::Units
                                               : TAddInfoTag::Ordinary;
    const std::array<const TAddInfoPart *, 4> quantities = {
        &kAddInfoParts[4], &kAddInfoParts[5], &kAddInfoParts[6], &kAddInfoParts[7]};
    bool anyFilled = false;
    for (const TAddInfoPart *part : quantities)
        anyFilled = anyFilled || !(fields.*part->Member).trimmed().isEmpty();
    // With no quantity at all, the test for a value above zero would report the same gap again, so
    // the check ends here.
    if (!anyFilled) {
        const QString text =
            group == u"1"_s   ? u"Должно быть заполнено хотя бы одно из полей \"Количество акций "
                                "обыкновенных\" и \"Количество акций привилегированных\""_s
            : group == u"2"_s ? u"Должно быть заполнено поле \"Количество облигаций\""_s
            : group == u"5"_s ? u"Должно быть заполнено поле \"Количество паев\""_s
                              : u"Должно быть заполнено хотя бы одно поле с количеством ценных "
                                "бумаг"_s;
        errors.append({text, main});
        return errors;
    }

    bool positive = false;
    for (const TAddInfoPart *part : quantities) {
        const QString value = (fields.*part->Member).trimmed();
        if (value.isEmpty())
            continue;
        const bool shares =
            part->Tag == TAddInfoTag::Ordinary || part->Tag == TAddInfoTag::Preferred;
        // Groups other than "1", "2" and "5" forbid nothing here; the one-kind rule further down
        // still applies to them.
        const bool forbidden = (shares && (group == u"2"_s || group == u"5"_s)) ||
                               (part->Tag == TAddInfoTag::Bonds &&
                                (group == u"1"_s || group == u"5"_s)) ||
                               (part->Tag == TAddInfoTag::Units &&
                                (group == u"1"_s || group == u"2"_s));
        const QString caption = QString::fromUtf16(part->Caption);
        // arg belongs to the last literal alone, so a "%1" inside groupName stays as it is. A
        // forbidden quantity skips the sign tests: bonds "5" alone in group "1" give this finding
        // and also the one about a value above zero.
        if (forbidden)
            errors.append({u"При указании группы ценных бумаг "_s + group + u' ' + groupName +
                               u" поле \"%1\" не должно заполняться"_s.arg(caption),
                           part->Tag});
        else if (addInfoNumber(value) < 0)
            errors.append(
                {u"Не допускается указывать отрицательное значение в поле \"%1\""_s.arg(caption),
                 part->Tag});
        else if (addInfoNumber(value) > 0)
            positive = true;
    }
    if (!positive) {
        const QString text =
            group == u"1"_s ? u"Значения хотя бы одного из полей \"Количество акций обыкновенных\" "
                              "и \"Количество акций привилегированных\" должно быть больше нуля"_s
            : group == u"2"_s ? u"Значение поля \"Количество облигаций\" должно быть больше нуля"_s
            : group == u"5"_s ? u"Значение поля \"Количество паев\" должно быть больше нуля"_s
                              : u"Значение хотя бы одного поля с количеством ценных бумаг должно "
                                "быть больше нуля"_s;
        errors.append({text, main});
    }

    // Ordinary and preferred shares count as one kind: both filled give 1, shares with bonds give
    // 2.
    const int kinds =
        int(!fields.Ordinary.trimmed().isEmpty() || !fields.Preferred.trimmed().isEmpty()) +
        int(!fields.Bonds.trimmed().isEmpty()) + int(!fields.Units.trimmed().isEmpty());
    if (kinds > 1) {
        const QString text =
            group == u"1"_s ? u"Должно быть заполнено хотя бы одно из полей \"Количество акций "
                              "обыкновенных\" или \"Количество акций привилегированных\""_s
            : group == u"2"_s ? u"Должно быть заполнено поле \"Количество облигаций\""_s
            : group == u"5"_s ? u"Должно быть заполнено поле \"Количество паев\""_s
                              : u"В поручении может быть заполнено либо поле \"Количество "
                                "облигаций\", либо поле \"Количество паев\", либо поля "
                                "\"Количество акций обыкновенных\" и \"Количество акций "
                                "привилегированных\""_s;
        errors.append({text, main});
    }
    return errors;
}

} // namespace tarn
