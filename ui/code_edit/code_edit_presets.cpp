/*
 * Configures code edits for shared directories: a preset gives the edit its dialog title, columns,
 * not-found text and SQL, or only some of these, leaving the rest to the caller. SetSQLText looks
 * the current text up at once, so presets that also set columns set the SQL after them. The
 * association's dictionary lookups go further: they register checks and tie a second control, the
 * name in words, to the chosen code.
 */
#include "code_edit_presets.h"

#include "code_edit.h"

#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/sql_dataset.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dataset_utils.h>
#include <foundation/widgets/ui_support/control_data_link.h>
#include <ui/checks/check_collection.h>
#include <ui/controls/component_state.h>
#include <ui/controls/control_access.h>

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void SetupSecurityCodeEdit(TCustomCodeEdit &edit, bool limitToGroup07,
                           const QString &extraCondition, int settlPlaceId,
                           const QVariantMap &extraArgs)
{
    // Drops the previous query before the columns change, so that it is not looked up with the new
    // fields; the real SQL follows at the end.
    edit.SetSQLText(QString());
    edit.SetCaptionDialog(u"Ценные бумаги"_s);
    edit.setMaxLength(12);
    edit.SetNameNotFoundStr(u"Код бумаги не найден в справочнике"_s);
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({u"security_c"_s, u"Код"_s, -20});
    columns.Add({u"short_name"_s, u"Наименование"_s, -40});
    columns.Add({u"state_regi"_s, u"Номер гос.регистрации"_s, -20});
    columns.Add({u"isin_code"_s, u"ISIN"_s, -20});
    columns.Add({u"issuer_code"_s, u"Код Эмитента/УК (для инв.паев)"_s, -20});
    columns.Add({u"sec_type_07"_s, u"Группа ценных бумаг"_s, -20});
    columns.Add({u"qvt_dcc_bridge"_s, u"Мост ЖВТ-ДКК"_s, -20});
    SetSecuritiesSQL(edit, limitToGroup07, extraCondition, settlPlaceId, extraArgs);
}

// Both queries end inside their where clause, after a space, so a further "and ..." can be
// appended as it stands.
static constexpr char16_t kSecuritiesAtPlaceSql[] =
    u"select sec.security_c, sec.short_name, sec.state_regi, sec.issuer_code, sec.sec_type_07, "
    u"sec.isin_code, sec.qvt_dcc_bridge from (v_securities sec inner join issue_codes iss on "
    u"sec.SECURITY_C = iss.security_code) inner join settl_places sp on sp.dep_code = "
    u"iss.person_code where iss.in_use ='Y' and sp.settl_place_id=:settl_place_id and 1=1  and "
    u"(dc = 'QVT' or dc = 'SLF') ";
static constexpr char16_t kAllSecuritiesSql[] =
    u"select security_c, short_name, state_regi, issuer_code, sec_type_07, isin_code, "
    u"qvt_dcc_bridge from v_securities where 1=1  and (dc = 'QVT' or dc = 'SLF') ";
// The null test stands apart because null never matches an in list, and the outer parentheses keep
// the or within this one condition.
static constexpr char16_t kGroup07Condition[] =
    u"and ((sec_type_07 is null) or (sec_type_07 in ('', '8', 'N9'))) ";

// extraCondition is appended to either query, so it must start with "and" and use column names
// that both resolve: the alias sec exists only in the place query.
void SetSecuritiesSQL(TCustomCodeEdit &edit, bool limitToGroup07, const QString &extraCondition,
                      int settlPlaceId, const QVariantMap &extraArgs)
{
    QString tail = limitToGroup07 ? QString::fromUtf16(kGroup07Condition) : QString();
    if (!extraCondition.isEmpty())
        tail += u' ' + extraCondition;
    if (settlPlaceId != 0) {
        // The place goes into a copy, as the query over all securities has no such parameter;
        // insert overrides a caller's value of the same name.
        QVariantMap args = extraArgs;
        args.insert(u"settl_place_id"_s, settlPlaceId);
        edit.SetSQLText(QString::fromUtf16(kSecuritiesAtPlaceSql) + tail, args);
        // Emptiness is judged with the tail applied: a place whose securities all fail the
        // conditions also falls through to the full list, as does a lookup that cannot open.
        if (edit.OpenLookup() && !edit.GetLookupDataSet().IsEmpty())
            return;
    }
    edit.SetSQLText(QString::fromUtf16(kAllSecuritiesSql) + tail, extraArgs);
}

// Works through the indexed properties, so existing columns keep their widths and those after the
// second remain. The SQL and the not-found text are left to the caller, and a null nameEdit keeps
// an earlier link.
void SetupCodeNameLookup(TCustomCodeEdit &edit, const QString &fieldCode,
                         const QString &fieldName, const QString &dialogCaption,
                         QLineEdit *nameEdit, const QString &captionName)
{
    edit.SetFieldCode(fieldCode);
    edit.SetFieldName(fieldName);
    edit.SetCaptionCode(u"Код"_s);
    edit.SetCaptionName(captionName);
    edit.SetCaptionDialog(dialogCaption);
    if (nameEdit)
        edit.SetNameEdit(nameEdit);
}

// Sets no SQL: the caller supplies it, and it has to return person_code and short_name.
void SetupDepositorLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit,
                          const QString &dialogCaption)
{
    edit.SetNameEdit(nameEdit);
    edit.SetCaptionDialog(dialogCaption);
    edit.SetNameNotFoundStr(u"Депонент не найден"_s);
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({u"person_code"_s, u"Код"_s, -20});
    columns.Add({u"short_name"_s, u"Наименование"_s, -80});
}

void SetupCountryLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit)
{
    SetupCodeNameLookup(edit, u"country_code"_s, u"russian_name"_s, u"Страны"_s, nameEdit);
    edit.SetNameNotFoundStr(u"Страна не найдена"_s);
    // Comes last because setting the SQL looks up the current text, which needs the columns, name
    // edit and not-found text above.
    edit.SetSQLText(u"select country_code, russian_name from countries order by country_code"_s);
}

void SetupRegionLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit)
{
    SetupCodeNameLookup(edit, u"region_code"_s, u"name"_s, u"Регионы"_s, nameEdit);
    edit.SetNameNotFoundStr(u"Регион не найден"_s);
    edit.SetSQLText(u"select region_code, name from regions order by region_code"_s);
}

void SetupOrgLegalFormLookup(TCustomCodeEdit &edit, QLineEdit *nameEdit)
{
    SetupCodeNameLookup(edit, u"field_value"_s, u"display_value"_s,
                        u"Организационно-правовые формы"_s, nameEdit);
    edit.SetSQLText(u"select field_value, display_value from display_values "
                    u"where field_name = :field_name order by field_value"_s,
                    {{u"field_name"_s, u"org_legal_form"_s}});
}

// Leaves the columns alone: the edit must already name the code and name fields that these views
// return.
static void setupContragentLookup(TCustomCodeEdit &edit, const QString &depositorCode)
{
    if (depositorCode == u"QVT000000000"_s) {
        edit.SetSQLText(u"select * from q_contrag"_s);
        edit.SetCaptionDialog(u"Филиалы и доверители"_s);
    } else {
        edit.SetSQLText(u"select * from q_CTOSD_contr"_s);
        edit.SetCaptionDialog(u"Инвесторы / филиалы и доверители"_s);
    }
}

void FitCodeEditToItsCodes(TCustomCodeEdit &edit)
{
    // Codes are capitals and digits: digits for the length, two wide capitals for the letters
    // among them, and the button's room.
    const QFontMetrics metrics = edit.fontMetrics();
    // With a limit of 12, digits 7 pixels wide, "MW" 20 and a height of 16, the width is 84 + 20 +
    // 32 = 136. The limit is read only here, so set it before the call.
    const int text = metrics.horizontalAdvance(QString(edit.maxLength(), u'0')) +
                     metrics.horizontalAdvance(u"MW"_s);
    edit.setMinimumWidth(std::max(edit.minimumWidth(), text + 2 * metrics.height()));
}

void SetupContragentCodeEdit(TCodeEdit &edit, const QString &depositorCode)
{
    setupContragentLookup(edit, depositorCode);
}

void SetupContragentDBCodeEdit(TDBCodeEdit &edit, const QString &depositorCode)
{
    setupContragentLookup(edit, depositorCode);
}

QString TCodeEditUtil::DictViewName() const
{
    // A view name cannot be a bound parameter, so the queries below paste it into their text; it
    // must stay a code constant.
    return u"v_partad_dicts"_s;
}

void TCodeEditUtil::SetupPartadCodeEdit(TCheckCollection &checks, TDBCodeEdit &edit,
                                        const QString &checkCaption, const QString &dictId,
                                        const QString &dialogCaption, QLineEdit *nameEdit,
                                        QWidget *nameFieldEdit) const
{
    edit.SetNameEdit(nameEdit);
    edit.SetSQLText(QString());
    edit.SetCaptionDialog(dialogCaption);
    // A line edit without a limit has Qt's largest one.
    if (edit.maxLength() >= QLineEdit().maxLength())
        edit.setMaxLength(12);
    edit.SetNameNotFoundStr(u"Значение в справочнике не найдено"_s);
    TCodeEditColumns &columns = edit.Columns();
    columns.Clear();
    columns.Add({u"qvt_code"_s, u"Код"_s, -30});
    columns.Add({u"display_value"_s, u"Наименование"_s, -70});
    edit.SetSQLText(u"select qvt_code, display_value, fixed_name  from "_s + DictViewName() +
                        u" where partad_dict_id = :dict_id  order by display_order "_s,
                    {{u"dict_id"_s, dictId}});
    // Does nothing while the edit is unbound, so bind the edit first if the name field is to
    // follow the code from the start.
    if (nameFieldEdit)
        UpdateNameEdit(checks, edit, dictId, nameFieldEdit);
    checks.AddDirectoryCheck(&edit, checkCaption);
}

void TCodeEditUtil::UpdateNameEdit(TCheckCollection &checks, TDBCodeEdit &edit,
                                   const QString &dictId, QWidget *nameFieldEdit) const
{
    const std::optional<TControlDataLink> link = ControlDataLink(&edit);
    if (!link || !link->DataSet)
        return;
    const QString code = GetTextFromComponent(&edit);
    const bool required = IsNameRequired(dictId, code);

    const QString nameField = GetControlDataField(nameFieldEdit);
    // The old checks go first: this runs again whenever the code changes, and required and
    // must-be-empty checks would otherwise pile up on one field.
    checks.RemoveChecks(nameField);
    if (required) {
        checks.AddCheck(nameField, QString(), TCheckKind::ckRequired, QString(),
                        u"Для кода "_s + code + u" поле наименование обязательно к заполнению"_s);
    } else {
        checks.AddCheck(nameField, u"Уточнение наименования справочника ПАРТАД"_s,
                        TCheckKind::ckMustBeEmpty);
    }
    SetComponentState(nameFieldEdit, required, required, false);

    // A fixed value has its name in the dictionary: a name typed for the previous value goes.
    TField *field = GetControlField(nameFieldEdit);
    // A field that is already null is left alone, so the row is not put into editing for nothing.
    if (required || !field || field->IsNull())
        return;
    TDataSet &dataSet = field->DataSet();
    if (!dataSet.Active() || IsDataSetReadOnly(&dataSet))
        return;
    // A row being inserted or edited already accepts changes. Nothing is posted here; the cleared
    // name is saved or cancelled with the row.
    if (dataSet.State() == TDataSetState::Browse)
        dataSet.Edit();
    field->Clear();
}

bool TCodeEditUtil::IsNameRequired(const QString &dictId, const QString &code) const
{
    const QString sql = u"select fixed_name from "_s + DictViewName() +
                        u" where partad_dict_id = :dict_id and qvt_code = :code"_s;
    return GetCachedSQLValue(sql, {{u"dict_id"_s, dictId}, {u"code"_s, code}}) == u"N"_s;
}

QString TCodeEditUtil::GetDisplayValue(const QString &dictId, const QString &code) const
{
    if (code.isEmpty())
        return {};
    const QString sql = u"select display_value from "_s + DictViewName() +
                        u" where partad_dict_id = :dict_id and qvt_code = :code"_s;
    // Asked without the cache that IsNameRequired uses. The type is tested along with the number
    // below, so a name that is the text "-1" is still returned.
    const QVariant value = GetSQLValueFmt(sql, {{u"dict_id"_s, dictId}, {u"code"_s, code}});
    // -1 is the answer for no row or several.
    if (value.metaType().id() == QMetaType::Int && value.toInt() == -1)
        return {};
    return value.toString();
}

TCodeEditUtil &CodeEditUtil()
{
    // Built at the first call and shared by the later ones.
    static TCodeEditUtil util;
    return util;
}

} // namespace tarn
