/*
 * Checks an order's fields against the letter rules of its destination, and empties the fields
 * those rules forbid. SetDestination loads the letters from o_dest_types; SetSecurityKind puts a
 * security group's letters in place of those for the issuer and the security. The checks compare
 * values with the current letters, hand messages to SyntaxChecker and answer false. Walks over the
 * lines switch the group line by line, so group-dependent answers follow the last line visited.
 * One shared instance serves the callers, and free functions look up permitted groups, currencies
 * and accounts and mark controls.
 */
#include "order07_dest_rules.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/checks/requisite_checks.h>
#include <ui/controls/component_state.h>

#include <QScopeGuard>
#include <QSet>

#include <functional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The letter tables of the rule columns.
const QString kFieldLetters = u"YMN"_s;
// "O" ties the issuer to the security group: a filled issuer then needs a group.
const QString kIssuerLetters = u"YMNO"_s;
// CheckCodeWord turns the code word away for "Y" and "N"; "P" and "D" let it through, and "D" also
// lifts the fixed receiver in CheckReceiver.
const QString kCodeWordLetters = u"YNPD"_s;
const QString kUniqueLetters = u"NYFP"_s;
const QString kSpecifLetters = u"NY"_s;

const QString kDepository = u"QVT000000000"_s;

// Letters are matched with case and without trimming, so "m" or "Y " throws just as an unlisted
// letter does.
QChar destRuleLetter(const QString &value, const QString &letters)
{
    // An empty value is outside every table as well.
    if (value.size() != 1 || !letters.contains(value.at(0)))
        throw EInfoException(
            u"Неизвестное значение настройки проверки. Необходимо обновить справочники."_s);
    return value.at(0);
}

QString destFieldText(const TDataSet &dataSet, const QString &name)
{
    const TField *field = dataSet.FindField(name);
    return field ? field->AsString() : QString();
}

// Puts the row into edit state when needed and clears the field.
void destClearField(TDataSet &dataSet, const QString &name)
{
    // A field that is already null does not put the row into edit state, so a walk that posts rows
    // in edit state passes over the untouched ones.
    TField *field = dataSet.FindField(name);
    if (!field || field->IsNull())
        return;
    if (dataSet.State() == TDataSetState::Browse)
        dataSet.Edit();
    field->Clear();
}

// Filters lines to the requisite numbered payReqId for the life of the guard's caller.
void destFilterLines(TDataSet &lines, const QString &payReqId)
{
    lines.SetFilter(u"pay_req_id = "_s + payReqId);
    lines.SetFiltered(true);
}

// Walks the requisites, each with its own lines filtered in, the controls off meanwhile; the
// lines' filter is put back afterwards. step answers whether to go on.
void destForEachRequisite(TDataSet &requisites, TDataSet &lines,
                          const std::function<bool()> &step)
{
    requisites.DisableControls();
    lines.DisableControls();
    const QString filter = lines.Filter();
    const bool filtered = lines.Filtered();
    // The guard runs on the normal end, on an early stop and when step throws, so the filter and
    // the controls come back in each case.
    const auto restore = qScopeGuard([&] {
        lines.SetFilter(filter);
        lines.SetFiltered(filtered);
        lines.EnableControls();
        requisites.EnableControls();
    });
    for (requisites.First(); !requisites.Eof(); requisites.Next()) {
        destFilterLines(lines, destFieldText(requisites, u"pay_req_id"_s));
        if (!step())
            return;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The one-corporate-action rule

QString TCheckerRegisterSpecif::LineKey(const TDataSet &lines)
{
    // The values that must agree between lines. The account and the section are left out, so lines
    // of one action may differ in them.
    return destFieldText(lines, u"issuer_code"_s) + destFieldText(lines, u"sec_type_07"_s) +
           destFieldText(lines, u"security_c"_s);
}

bool TCheckerRegisterSpecif::Check(TDataSet &lines)
{
    // After the first mismatch the answer is true again, so one message is given however many
    // requisites follow. An empty set leaves before a key could be taken from no row.
    if (!Enabled || m_mismatch || lines.IsEmpty())
        return true;
    if (!m_hasFirst) {
        // The key comes from the row the cursor stands on and is kept for later calls, which holds
        // the lines of different requisites to the same action. The loop compares each row with
        // it, so the choice of row does not change the answer.
        m_firstKey = LineKey(lines);
        m_hasFirst = true;
    }
    for (lines.First(); !lines.Eof(); lines.Next()) {
        if (LineKey(lines) != m_firstKey) {
            m_mismatch = true;
            return false;
        }
    }
    return true;
}

void TCheckerRegisterSpecif::Reset()
{
    m_firstKey.clear();
    m_hasFirst = false;
    m_mismatch = false;
}

// ---------------------------------------------------------------------------------------------
// Reading the rules

TCheckerToDest::TCheckerToDest() = default;
TCheckerToDest::~TCheckerToDest() = default;

void TCheckerToDest::SetDestination(const QString &code)
{
    // The same code costs no query, so a changed o_dest_types row is noticed after a switch to
    // another code or after FreeCheckerToDest.
    if (code == m_destination)
        return;
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(
        u"select * from o_dest_types where use_dest = 'Y' and dest_type_id = :code"_s,
        {{u"code"_s, code}});
    if (row.IsEmpty()) {
        // Without a row in use the fields are free and need not be unique. "P" still keeps the
        // receiver to QVT000000000, as CheckReceiver waives that for "D" alone.
        m_fixDate = m_korpCode = m_issuer = m_issType = u'Y';
        m_iss = m_depoAcc = m_section = m_addInfo = u'Y';
        m_codeWord = u'P';
        m_unique = u'N';
        m_registerSpecif.Enabled = false;
    } else {
        // Every letter is read before any is kept: an unknown one leaves the rules as they were.
        const QChar fixDate = destRuleLetter(row.GetStr(u"allow_fix_date"_s), kFieldLetters);
        const QChar korpCode = destRuleLetter(row.GetStr(u"allow_korp_code"_s), kFieldLetters);
        const QChar issuer = destRuleLetter(row.GetStr(u"allow_issuer"_s), kIssuerLetters);
        const QChar issType = destRuleLetter(row.GetStr(u"allow_iss_type"_s), kFieldLetters);
        const QChar codeWord =
            destRuleLetter(row.GetStr(u"allow_only_depon"_s), kCodeWordLetters);
        const QChar unique = destRuleLetter(row.GetStr(u"unique_property"_s), kUniqueLetters);
        const QChar iss = destRuleLetter(row.GetStr(u"allow_iss"_s), kFieldLetters);
        const QChar depoAcc = destRuleLetter(row.GetStr(u"allow_depo_acc"_s), kFieldLetters);
        const QChar section = destRuleLetter(row.GetStr(u"allow_section"_s), kFieldLetters);
        const QChar addInfo = destRuleLetter(row.GetStr(u"fill_add_info"_s), kFieldLetters);
        const QChar specif = destRuleLetter(row.GetStr(u"register_specif"_s), kSpecifLetters);
        m_fixDate = fixDate;
        m_korpCode = korpCode;
        m_issuer = issuer;
        m_issType = issType;
        m_codeWord = codeWord;
        m_unique = unique;
        m_iss = iss;
        m_depoAcc = depoAcc;
        m_section = section;
        m_addInfo = addInfo;
        m_registerSpecif.Enabled = specif == u'Y';
    }
    // Must precede the call of SetSecurityKind, whose query selects by m_destination.
    m_destination = code;
    // The group's rules belong to the destination: read them again for the new one.
    const QString kind = m_kind;
    // A value other than kind gets SetSecurityKind past its early return; with the same group
    // still in m_kind it would keep the former destination's letters.
    m_kind = u"\x01"_s;
    SetSecurityKind(kind);
}

void TCheckerToDest::SetSecurityKind(const QString &group)
{
    if (group == m_kind)
        return;
    // "Y" stays for an empty group and for a group without a row in range_bank_kinds. The query
    // does not look at in_use: a group out of use still brings its letters, while
    // IsSecurityKindAllowed refuses it.
    QChar issuer = u'Y';
    QChar iss = u'Y';
    QString name;
    if (!group.isEmpty()) {
        {
            TQuerySlot slot;
            TQVTQuery &row = slot.Open(u"select issuer_for_kind, iss_for_kind from "
                                       "range_bank_kinds where destination = :dest "
                                       "and security_kind = :kind"_s,
                                       {{u"dest"_s, m_destination}, {u"kind"_s, group}});
            if (!row.IsEmpty()) {
                issuer = destRuleLetter(row.GetStr(u"issuer_for_kind"_s), kIssuerLetters);
                iss = destRuleLetter(row.GetStr(u"iss_for_kind"_s), kFieldLetters);
            }
        }
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(
            u"select issue_name from security_type_07 where issue_type = :kind"_s,
            {{u"kind"_s, group}});
        if (!row.IsEmpty())
            name = row.GetStr(u"issue_name"_s);
    }
    // Stored after both look-ups, so an unknown letter throws with these members unchanged.
    m_kind = group;
    m_kindName = name;
    m_kindIssuer = issuer;
    m_kindIss = iss;
}

QChar TCheckerToDest::EffectiveIssuerRule() const
{
    // The group's letter replaces the destination's and is not combined with it: destination "N"
    // with a group that has no row gives "Y".
    return m_kind.isEmpty() ? m_issuer : m_kindIssuer;
}

QChar TCheckerToDest::EffectiveSecurityRule() const
{
    return m_kind.isEmpty() ? m_iss : m_kindIss;
}

static QString destOAsY(QChar rule)
{
    // MarkControl tells "M" and "N" apart from the rest, so "O" is shown as a free field. The
    // condition behind it is left to CheckIssuer and RefreshSecTypeRequired.
    return rule == u'O' ? u"Y"_s : QString(rule);
}

QString TCheckerToDest::RuleOfField(const QString &column) const
{
    // Column names match in any case. The answers for the issuer and the security change with
    // SetSecurityKind, the others just with SetDestination.
    const QString name = column.toLower();
    if (name == u"fixing_date"_s)
        return QString(m_fixDate);
    if (name == u"corporate_code"_s)
        return QString(m_korpCode);
    if (name == u"sec_type_07"_s)
        return QString(m_issType);
    if (name == u"depo_acc_c"_s)
        return QString(m_depoAcc);
    if (name == u"section_co"_s)
        return QString(m_section);
    if (name == u"add_info"_s)
        return QString(m_addInfo);
    if (name == u"issuer_code"_s)
        return destOAsY(EffectiveIssuerRule());
    if (name == u"security_c"_s)
        return QString(EffectiveSecurityRule());
    return u"Y"_s;
}

QString TCheckerToDest::HeaderRuleOfField(const QString &column) const
{
    // The destination's own letters, whatever group is set: with m_iss "M" and m_kindIss "N" this
    // answers "M" for security_c where RuleOfField answers "N".
    const QString name = column.toLower();
    if (name == u"issuer_code"_s)
        return destOAsY(m_issuer);
    if (name == u"security_c"_s)
        return QString(m_iss);
    return RuleOfField(column);
}

// ---------------------------------------------------------------------------------------------
// The checks

bool TCheckerToDest::report(const QString &text, QWidget *control, int pageIndex)
{
    SyntaxChecker().AddError(lvError, text, control, pageIndex);
    return false;
}

bool TCheckerToDest::CheckFieldRule(QChar rule, const QString &value, int pageIndex,
                                    QWidget *control, const QString &caption)
{
    // Blanks count as empty: a value of two spaces fails "M" and passes "N". Other letters pass
    // whatever the value.
    const bool filled = !value.trimmed().isEmpty();
    if (rule == u'M' && !filled)
        return report(u"Для назначения \"%1\" поле \"%2\" является обязательным"_s.arg(
                          m_destination, caption),
                      control, pageIndex);
    if (rule == u'N' && filled) {
        // Raised for a forbidden value, not for a missing one. CheckOrder lowers it at its start;
        // a field check called alone does not.
        m_forbiddenFound = true;
        return report(u"Для назначения \"%1\" поле \"%2\" не допустимо к заполнению"_s.arg(
                          m_destination, caption),
                      control, pageIndex);
    }
    return true;
}

bool TCheckerToDest::CheckFixingDate(const QString &value, QWidget *control)
{
    return CheckFieldRule(m_fixDate, value, 1, control, u"Дата фиксации"_s);
}

bool TCheckerToDest::CheckCorporateCode(const QString &value, QWidget *control)
{
    return CheckFieldRule(m_korpCode, value, 1, control, u"Код корпоративного действия"_s);
}

bool TCheckerToDest::CheckDepoAccount(const QString &value, QWidget *control)
{
    return CheckFieldRule(m_depoAcc, value, -1, control, u"Счет депо"_s);
}

bool TCheckerToDest::CheckSection(const QString &value, QWidget *control)
{
    return CheckFieldRule(m_section, value, -1, control, u"Раздел счета депо"_s);
}

bool TCheckerToDest::CheckAddInfo(const QString &value, QWidget *control)
{
    return CheckFieldRule(m_addInfo, value, -1, control, u"Дополнительная информация"_s);
}

QString TCheckerToDest::RequiredMessage(const QString &caption) const
{
    // With a group set the letter came from the group, so the message names it. Passing the values
    // in one arg call keeps a "%3" inside a value from being filled in turn.
    if (!m_kind.isEmpty())
        return u"Для назначения \"%1\" при указании группы ценных бумаг \"%2 - %3\" поле \"%4\" "
               "является обязательным"_s.arg(m_destination, m_kind, m_kindName, caption);
    return u"Для назначения \"%1\" поле \"%2\" является обязательным"_s.arg(m_destination,
                                                                              caption);
}

QString TCheckerToDest::ForbiddenMessage(const QString &caption) const
{
    if (!m_kind.isEmpty())
        return u"Для назначения \"%1\" при указании группы ценных бумаг \"%2 - %3\" поле \"%4\" "
               "не допустимо к заполнению"_s.arg(m_destination, m_kind, m_kindName, caption);
    return u"Для назначения \"%1\" поле \"%2\" не допустимо к заполнению"_s.arg(m_destination,
                                                                                   caption);
}

// The effective rules of the security group with the group's texts.
static bool destCheckGroupRule(TCheckerToDest &checker, QChar rule, const QString &value,
                               QWidget *control, const QString &caption, bool &forbidden)
{
    // The same test as CheckFieldRule, with the texts that name the group. forbidden is the
    // checker's m_forbiddenFound, passed by reference.
    const bool filled = !value.trimmed().isEmpty();
    if (rule == u'M' && !filled) {
        SyntaxChecker().AddError(lvError, checker.RequiredMessage(caption), control, -1);
        return false;
    }
    if (rule == u'N' && filled) {
        forbidden = true;
        SyntaxChecker().AddError(lvError, checker.ForbiddenMessage(caption), control, -1);
        return false;
    }
    return true;
}

bool TCheckerToDest::CheckSecurity(const QString &value, QWidget *control)
{
    // The caller has to give the line's group to SetSecurityKind first, or the rule of an earlier
    // line applies.
    return destCheckGroupRule(*this, EffectiveSecurityRule(), value, control,
                              u"Код ценной бумаги"_s, m_forbiddenFound);
}

bool TCheckerToDest::CheckIssuer(const QString &value, QWidget *control)
{
    const QChar rule = EffectiveIssuerRule();
    if (rule == u'O') {
        // Issuer "123" without a group is reported. With a group set, "O" is the group's own
        // letter and the issuer may be filled or empty.
        if (!value.trimmed().isEmpty() && m_kind.isEmpty())
            return report(u"По назначению \"%1\" недопустимо указание эмитента без указания "
                          "группы ценных бумаг"_s.arg(m_destination),
                          control, -1);
        return true;
    }
    return destCheckGroupRule(*this, rule, value, control, u"Эмитент"_s, m_forbiddenFound);
}

bool TCheckerToDest::CheckSecurityKind(const QString &value, QWidget *control)
{
    bool result = true;
    // Under "O" the need for a group depends on the issuer, which CheckIssuer reports, so
    // m_issType is not applied.
    if (EffectiveIssuerRule() != u'O')
        result = CheckFieldRule(m_issType, value, -1, control,
                                u"Группа ц/б для выплаты доходов"_s);
    QString description;
    if (!value.trimmed().isEmpty() && !IsSecurityKindAllowed(m_destination, value, description))
        result = report(u"Для назначения \"%1\" не допускается указание ценных бумаг, относящихся "
                        "к группе для выплаты доходов - %2"_s.arg(m_destination, description),
                        control, -1);
    return result;
}

bool TCheckerToDest::CheckCodeWord(const QString &depoAccount, QWidget *control)
{
    if ((m_codeWord == u'Y' || m_codeWord == u'N') && depoAccount == u"PP0000000000"_s)
        return report(u"Недопустимо использовать кодовое слово PP0000000000 для назначения "
                      "\"%1\""_s.arg(m_destination),
                      control, -1);
    return true;
}

bool TCheckerToDest::CheckReceiver(const QString &receiver, QWidget *control)
{
    // For letters other than "D" an empty receiver fails as well. CheckOrder does not run this
    // check, so it has to be called on its own.
    if (m_codeWord != u'D' && receiver != kDepository)
        return report(u"Получателем поручения по указанному назначению может быть только "
                      "QVT000000000"_s,
                      control, 1);
    return true;
}

bool TCheckerToDest::checkSecurityDirectory(TDataSet &lines, QWidget *control)
{
    return CheckSecurityGroupIssuer(destFieldText(lines, u"security_c"_s),
                                    destFieldText(lines, u"sec_type_07"_s),
                                    destFieldText(lines, u"issuer_code"_s), control, control);
}

// Expects lines to be filtered to this requisite already. After the walk the security group of the
// last line stays set.
bool TCheckerToDest::CheckRequisiteLines(TDataSet &requisite, TDataSet &lines, QWidget *control)
{
    bool result = CheckAddInfo(destFieldText(requisite, u"add_info"_s), control);
    if (!m_registerSpecif.Check(lines))
        result = report(u"Группа ц/б для выплаты доходов/эмитент/код ценной бумаги в рамках "
                        "поручения должны совпадать. Назначение \"%1\" должно подаваться к "
                        "одному корпоративному действию."_s.arg(m_destination),
                        control, -1);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // Comes before the checks of the line, because CheckIssuer, CheckSecurityKind and
        // CheckSecurity read the group's letters.
        SetSecurityKind(destFieldText(lines, u"sec_type_07"_s));
        const QString depoAccount = destFieldText(lines, u"depo_acc_c"_s);
        // The check stands left of && so that it runs after an earlier failure too; with result
        // first, one error would hide the rest of the line's messages.
        result = CheckIssuer(destFieldText(lines, u"issuer_code"_s), control) && result;
        result = CheckSecurityKind(destFieldText(lines, u"sec_type_07"_s), control) && result;
        result = CheckCodeWord(depoAccount, control) && result;
        result = CheckSecurity(destFieldText(lines, u"security_c"_s), control) && result;
        result = CheckDepoAccount(depoAccount, control) && result;
        result = CheckSection(destFieldText(lines, u"section_co"_s), control) && result;
        result = checkSecurityDirectory(lines, control) && result;
    }
    return result;
}

bool TCheckerToDest::CheckAllRequisites(TDataSet &requisites, TDataSet &lines, QWidget *control)
{
    bool result = true;
    destForEachRequisite(requisites, lines, [&] {
        result = CheckRequisiteLines(requisites, lines, control) && result;
        // True even after a failure, so the later requisites are checked too.
        return true;
    });
    return result;
}

QString TCheckerToDest::keyOfLine(const TDataSet &requisite, const TDataSet &lines, QChar unique)
{
    QStringList parts{destFieldText(lines, u"issuer_code"_s),
                      destFieldText(lines, u"sec_type_07"_s),
                      destFieldText(lines, u"security_c"_s),
                      destFieldText(lines, u"depo_acc_c"_s),
                      destFieldText(lines, u"section_co"_s),
                      destFieldText(requisite, u"currency_c"_s)};
    // With "F" two lines that match in the basic key are still distinct when one of these four
    // fields of their requisites differs.
    if (unique == u'F') {
        for (const QString &name :
             {u"bank_bic"_s, u"pay_accoun"_s, u"ow_acc"_s, u"ow_b_swift"_s})
            parts << destFieldText(requisite, name);
    } else if (unique == u'P') {
        const QString account = destFieldText(lines, u"depo_acc_c"_s);
        // For account "AL01" the second character is "L", so the same line may recur under another
        // bank_bic; "AS01" keeps the basic key. The length is tested before at(1) is read.
        if (account.size() > 2 && account.at(1) == u'L')
            parts << destFieldText(requisite, u"bank_bic"_s);
    }
    // The separator keeps neighbours apart: issuer "1" with group "23" gives "1:23", issuer "12"
    // with group "3" gives "12:3".
    return parts.join(u':');
}

bool TCheckerToDest::CheckUniqueness(TDataSet &requisites, TDataSet &lines, QWidget *control)
{
    if (m_unique == u'N')
        return true;
    // One set serves the whole walk, so a repeat is found within a requisite and between two.
    QSet<QString> keys;
    bool unique = true;
    destForEachRequisite(requisites, lines, [&] {
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const QString key = keyOfLine(requisites, lines, m_unique);
            if (keys.contains(key)) {
                // Answering false ends the walk at the first repeat, which is enough for the one
                // message below.
                unique = false;
                return false;
            }
            keys.insert(key);
        }
        return true;
    });
    if (unique)
        return true;
    return report(u"Для назначения \"%1\" реквизиты должны быть уникальны"_s.arg(m_destination),
                  control, -1);
}

bool TCheckerToDest::CheckOrder(TDataSet &order, TDataSet &requisites, TDataSet &lines)
{
    // The flag collects what this call finds, so afterwards it tells whether a filled field was
    // forbidden. The destination must have been set beforehand.
    m_forbiddenFound = false;
    bool result = CheckFixingDate(destFieldText(order, u"fixing_date"_s), nullptr);
    result = CheckCorporateCode(destFieldText(order, u"corporate_code"_s), nullptr) && result;
    result = CheckAllRequisites(requisites, lines, nullptr) && result;
    result = CheckUniqueness(requisites, lines, nullptr) && result;
    return result;
}

void TCheckerToDest::ClearForbiddenOfKind(TDataSet &line)
{
    // Works with the group last set, so SetSecurityKind has to be called for this line first. The
    // row may be left in edit state; posting is the caller's part.
    if (EffectiveIssuerRule() == u'N')
        destClearField(line, u"issuer_code"_s);
    if (EffectiveSecurityRule() == u'N')
        destClearField(line, u"security_c"_s);
}

void TCheckerToDest::ClearForbiddenValues(TDataSet &order, TDataSet &requisites, TDataSet &lines)
{
    if (m_fixDate == u'N')
        destClearField(order, u"fixing_date"_s);
    if (m_korpCode == u'N')
        destClearField(order, u"corporate_code"_s);
    if (order.State() != TDataSetState::Browse)
        order.Post();

    const TBookmark requisiteMark = requisites.GetBookmark();
    if (m_addInfo == u'N') {
        for (requisites.First(); !requisites.Eof(); requisites.Next()) {
            destClearField(requisites, u"add_info"_s);
            if (requisites.State() != TDataSetState::Browse)
                requisites.Post();
        }
    }
    if (requisites.BookmarkValid(requisiteMark))
        requisites.GotoBookmark(requisiteMark);

    const TBookmark lineMark = lines.GetBookmark();
    const QString filter = lines.Filter();
    const bool filtered = lines.Filtered();
    // Without the filter one walk reaches the lines of all requisites, unlike the walk of the
    // checks, which filters them per requisite.
    lines.SetFiltered(false);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // Each line by the rules of its own security group.
        SetSecurityKind(destFieldText(lines, u"sec_type_07"_s));
        if (EffectiveIssuerRule() == u'N')
            destClearField(lines, u"issuer_code"_s);
        // The group's letters were read above, so clearing the group here does not change the rule
        // applied to security_c below.
        if (m_issType == u'N')
            destClearField(lines, u"sec_type_07"_s);
        if (m_depoAcc == u'N')
            destClearField(lines, u"depo_acc_c"_s);
        if (EffectiveSecurityRule() == u'N')
            destClearField(lines, u"security_c"_s);
        if (m_section == u'N')
            destClearField(lines, u"section_co"_s);
        if (lines.State() != TDataSetState::Browse)
            lines.Post();
    }
    // The filter goes back before the bookmark is tried, so the mark is judged within the rows the
    // caller had.
    lines.SetFilter(filter);
    lines.SetFiltered(filtered);
    if (lines.BookmarkValid(lineMark))
        lines.GotoBookmark(lineMark);
}

// ---------------------------------------------------------------------------------------------
// The program's instance and the look-ups

static std::unique_ptr<TCheckerToDest> &checkerInstance()
{
    static std::unique_ptr<TCheckerToDest> instance;
    return instance;
}

TCheckerToDest &GetCheckerToDest(const QString &code)
{
    auto &instance = checkerInstance();
    if (!instance)
        instance = std::make_unique<TCheckerToDest>();
    // The instance is shared: a reference obtained earlier now answers for the new code too.
    instance->SetDestination(code);
    return *instance;
}

TCheckerToDest &CheckerToDest()
{
    if (!checkerInstance())
        return GetCheckerToDest(QString());
    return *checkerInstance();
}

void FreeCheckerToDest()
{
    // References handed out before are dangling after this. The next request builds a new
    // instance, which reads its rules again.
    checkerInstance().reset();
}

QString DefaultSecurityKind(const QString &destination)
{
    TQuerySlot slot;
    TQVTQuery &rows = slot.Open(u"select security_kind from range_bank_kinds "
                                "where destination = :dest and in_use = 'Y'"_s,
                                {{u"dest"_s, destination}});
    // A default exists where there is no choice: one group in use gives it, none or several give
    // an empty text.
    return rows.RecordCount() == 1 ? rows.GetStr(u"security_kind"_s) : QString();
}

bool IsSecurityKindAllowed(const QString &destination, const QString &group,
                           QString &description)
{
    {
        TQuerySlot slot;
        TQVTQuery &rows = slot.Open(u"select security_kind from range_bank_kinds where "
                                    "destination = :dest and in_use = 'Y' "
                                    "and security_kind = :kind"_s,
                                    {{u"dest"_s, destination}, {u"kind"_s, group}});
        if (!rows.IsEmpty())
            return true;
    }
    // description is written on refusal alone: the group in quotes, followed by its name when
    // security_type_07 has one.
    description = u'"' + group + u'"';
    TQuerySlot slot;
    TQVTQuery &name = slot.Open(
        u"select issue_name from security_type_07 where issue_type = :kind"_s,
        {{u"kind"_s, group}});
    if (!name.IsEmpty())
        description += u' ' + name.GetStr(u"issue_name"_s);
    return false;
}

bool IsCurrencyAllowed(const QString &destination, bool rouble, const QString &currency)
{
    QString sql = u"select currency_code from range_bank_cur where destination = :dest "
                  "and currency_code "_s +
                  (rouble ? u"="_s : u"<>"_s) + u" 'RUB'"_s;
    QVariantMap args{{u"dest"_s, destination}};
    // For roubles currency is ignored. An empty currency asks whether any other than the rouble is
    // allowed; "RUB" with rouble false matches no row, as the two conditions contradict each
    // other.
    if (!rouble && !currency.isEmpty()) {
        sql += u" and currency_code = :cur"_s;
        args.insert(u"cur"_s, currency);
    }
    TQuerySlot slot;
    return !slot.Open(sql, args).IsEmpty();
}

bool IsBalanceAccountAllowed(const QString &prefix)
{
    TQuerySlot slot;
    // The prefix is compared whole with field_value, so the caller cuts the account to the length
    // kept there.
    return !slot.Open(u"select field_value from display_values where group_id = "
                      "'balance_accounts' and in_use = 'Y' and field_value = :prefix"_s,
                      {{u"prefix"_s, prefix}})
                .IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// Marking controls

void MarkControl(QWidget *control, const QString &column)
{
    if (!control)
        return;
    const QString rule = CheckerToDest().RuleOfField(column);
    // "Y" sets neither flag. The issuer's "O" arrives as "Y", so its field is marked as free.
    SetComponentState(control, true, rule == u"M"_s, rule == u"N"_s);
}

void RefreshSecTypeRequired(QWidget *groupEdit, const QString &issuer)
{
    TCheckerToDest &checker = CheckerToDest();
    // The group's mark depends on the issuer just under "O" with a free group; otherwise the
    // control keeps the mark it has.
    if (!groupEdit || checker.EffectiveIssuerRule() != u'O' ||
        checker.RuleOfField(u"sec_type_07"_s) != u"Y"_s)
        return;
    // Issuer "123" makes the group required, a blank one makes it optional again.
    SetComponentState(groupEdit, true, !issuer.trimmed().isEmpty(), false);
}

} // namespace tarn
