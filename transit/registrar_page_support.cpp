/*
 * Holds the lookups, directory copies, description texts and small widget helpers used by the
 * registrar pages. The lookup functions choose their SQL by whether a receiver or an issuer code
 * is known, and pass the values as bound parameters. The copying functions query the directory
 * first, compare, and ask for edit state only when there is something to write, so that merely
 * showing a document does not mark it as changed. The rest derive texts, looks or heights from the
 * row or widgets given; no state is kept here between calls.
 */
#include "registrar_page_support.h"

#include "registrar_request_kinds.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/dataset.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/record_copy.h>
#include <foundation/widgets/ui_support/control_look.h>
#include <orders/pages/order_page_lookups.h>
#include <ui/code_edit/code_edit.h>
#include <ui/code_edit/code_edit_presets.h>
#include <xml/xml_doc_helper.h>

#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The join gives one row per security, so an issuer with three securities at the registrar would
// be listed three times without "distinct". The second call supplies the SQL again with its
// argument, which SetupCodeLookup does not receive; without a receiver the SQL has no placeholder
// and the map stays empty.
void SetupRegistrarIssuerLookup(TCustomCodeEdit &edit, const QString &receiver)
{
    const QString sql =
        receiver.isEmpty()
            ? u"select * from issuers"_s
            : u"select distinct i.* from issuers i inner join securities s "
              "on i.person_code=s.issuer_code where registrator_code = :receiver"_s;
    SetupCodeLookup(edit, sql, u"fcsm_code"_s, u"short_name"_s, u"Эмитенты"_s);
    edit.SetSQLText(sql, receiver.isEmpty() ? QVariantMap() : QVariantMap{{u"receiver"_s, receiver}});
}

void SetupRegistrarSecurityLookup(TCustomCodeEdit &edit, const QString &issuerFcsmCode,
                                  bool oneIssuer)
{
    if (issuerFcsmCode.isEmpty()) {
        SetupSecurityCodeEdit(edit, false, QString(), 0);
        return;
    }
    // The "in" form accepts several issuers registered under the same code, where "=" compares
    // with a single one. Both bind the code as :fcsm.
    const QString condition =
        oneIssuer ? u"and issuer_code = (select person_code from issuers where fcsm_code = :fcsm)"_s
                  : u"and issuer_code in (select person_code from issuers where fcsm_code = :fcsm)"_s;
    SetupSecurityCodeEdit(edit, false, condition, 0, {{u"fcsm"_s, issuerFcsmCode}});
}

// The first column of sql must be the name, since it is read by position, and sql must bind :code.
// Nothing is written when the row is closed or empty, when the name already matches, or when the
// row cannot enter edit state.
void TakeDirectoryName(TDataSet &body, const QString &nameField, const QString &sql,
                       const QString &code, bool readOnly, const QString &unknownText)
{
    if (readOnly || !body.Active() || body.IsEmpty())
        return;
    TQVTADOQuery directory;
    directory.SetConnectionName(DU()->Connection());
    directory.SetSQL(sql);
    directory.SetParam(u"code"_s, code);
    directory.Open();
    // Without a replacement text an unknown code leaves the old name in place; with one, that text
    // is written as the name.
    if (directory.IsEmpty() && unknownText.isEmpty())
        return;
    const QVariant name = directory.IsEmpty() ? QVariant(unknownText) : directory.Field(0)->Value();
    TField &field = body.FieldByName(nameField);
    // Compared as text, so a null field and an empty name count as equal. Leaving here, before the
    // edit state is requested, keeps an unchanged row unmodified.
    if (field.AsString() == name.toString())
        return;
    if (body.State() == TDataSetState::Browse && !EnsureEditState(body))
        return;
    field.SetValue(name);
}

// Passes no replacement text, so a code missing from the directory leaves issuer_name alone.
void TakeIssuerName(TDataSet &body, const QString &issuerFcsmCode, bool readOnly)
{
    TakeDirectoryName(body, u"issuer_name"_s,
                      u"select name from issuers where fcsm_code = :code"_s, issuerFcsmCode,
                      readOnly);
}

void SetupIssuersOfRegistrar(TCustomCodeEdit &edit, const QString &receiver)
{
    const QString sql = receiver.isEmpty()
                            ? u"select * from issuers"_s
                            : u"select * from issuers where person_code in (select issuer_code "
                              "from v_securities where registrator_code = :receiver)"_s;
    // This is called on each issuer change, so a lookup that already has the same SQL and receiver
    // is not built again. Both must be compared: two different receivers share the same SQL text.
    if (edit.GetSQLText() == sql && edit.GetSQLArgs().value(u"receiver"_s).toString() == receiver)
        return;
    SetupCodeLookup(edit, sql, u"person_code"_s, u"short_name"_s, u"Эмитенты"_s);
    edit.SetSQLText(sql, receiver.isEmpty() ? QVariantMap() : QVariantMap{{u"receiver"_s, receiver}});
}

namespace {

// These names must exist in the body table and among the aliases of the directory query, because
// both results are read by them. A column added here has to be added to both select lists.
constexpr const char16_t *kSecurityColumns[] = {
    u"state_reg_num", u"nominal_value", u"nom_currency_code", u"security_type",
    u"issue_category", u"state_reg_date", u"isin_code", u"sec_type_name"};

// Reduces a value to its calendar day, so a time part in one source does not count as a
// difference. Null gives an empty text, which differs from any real date.
QString dateText(const QVariant &value)
{
    return value.isNull() ? QString() : value.toDate().toString(u"yyyy-MM-dd"_s);
}

} // namespace

// Returns false in three cases: the directory lacks the code, the data is the same as stored, or
// the row cannot enter edit state. The comparison reads the saved row from the database by version
// id, not the fields of body.
bool CopyRegistrarSecurityData(TDataSet &body, const QString &table, int tranzitDocId,
                               const QString &securityCode)
{
    TQVTADOQuery directory;
    directory.SetConnectionName(DU()->Connection());
    // The aliases turn directory names into body column names. Note the crossing: issue_type
    // becomes security_type, while the view's own security_type becomes sec_type_name.
    directory.SetSQL(u"select state_regi as state_reg_num, face_value as nominal_value, "
                     "face_currency as nom_currency_code, issue_type as security_type, "
                     "issue_category, state_reg_date, isin_code, v.security_type as sec_type_name "
                     "from v_securities v where security_c = :code"_s);
    directory.SetParam(u"code"_s, securityCode);
    directory.Open();
    if (directory.IsEmpty())
        return false;
    TQVTADOQuery stored;
    stored.SetConnectionName(DU()->Connection());
    // The table is one of the two body tables the pages name, never a user's text.
    stored.SetSQL(u"select state_reg_num, nominal_value, nom_currency_code, security_type, "
                  "issue_category, state_reg_date, isin_code, sec_type_name from %1 "
                  "where tranzit_doc_id = :t"_s.arg(table));
    stored.SetParam(u"t"_s, tranzitDocId);
    stored.Open();
    // A version not saved yet has no stored row and counts as different, so its data is copied;
    // the loop then ends before it reads a field of the empty result.
    bool differs = stored.IsEmpty();
    for (const char16_t *column : kSecurityColumns) {
        if (differs)
            break;
        const QString name = QString::fromUtf16(column);
        const TField &was = stored.FieldByName(name);
        const TField &now = directory.FieldByName(name);
        differs = name == u"state_reg_date"_s ? dateText(was.Value()) != dateText(now.Value())
                                              : was.AsString() != now.AsString();
        // The same amount may be written differently: "100" and "100.00" differ as text but are
        // equal as numbers, so they do not count as a change. If only one side is null, the text
        // result stands.
        if (name == u"nominal_value"_s && differs && !was.IsNull() && !now.IsNull())
            differs = was.Value().toDouble() != now.Value().toDouble();
    }
    if (!differs)
        return false;
    if (body.State() == TDataSetState::Browse && !EnsureEditState(body))
        return false;
    CopyRecord(body, directory);
    return true;
}

// Columns the row lacks give empty texts instead of failing, since FindField is used and its
// result tested. A null nominal stays empty, which keeps it apart from a real zero, shown as
// "0.000000"; 1000 becomes "1000.000000", with a point in any locale.
TRegistrarSecurity RegistrarSecurityOfRow(const TDataSet &body)
{
    const auto text = [&body](const char16_t *name) {
        const TField *field = body.FindField(QString::fromUtf16(name));
        return field ? field->AsString() : QString();
    };
    TRegistrarSecurity security;
    security.SecurityType = text(u"security_type");
    security.IssueCategory = text(u"issue_category");
    security.SecTypeName = text(u"sec_type_name");
    security.StateRegNum = text(u"state_reg_num");
    if (const TField *date = body.FindField(u"state_reg_date"_s); date && !date->IsNull())
        security.StateRegDate = date->Value().toDate();
    security.IsinCode = text(u"isin_code");
    if (const TField *nominal = body.FindField(u"nominal_value"_s); nominal && !nominal->IsNull())
        security.NominalValue = QString::number(nominal->Value().toDouble(), 'f', 6);
    security.NominalCurrency = text(u"nom_currency_code");
    return security;
}

// A null nominal is shown as zero here. The number is formatted with a point and then given the
// program's separator: 1000.5 becomes "1000,500" where that is a comma. All three values go into
// one arg call, so a "%1" inside a value is not taken for a placeholder.
QString InstructionSecurityText(const TDataSet &body)
{
    const TField &nominal = body.FieldByName(u"nominal_value"_s);
    return u"Вид, категория ЦБ: %1\r\nГос. рег. номер: %2\r\nНоминал: %3"_s.arg(
        body.FieldByName(u"security_type"_s).AsString(),
        body.FieldByName(u"state_reg_num"_s).AsString(),
        QString::number(nominal.IsNull() ? 0.0 : nominal.Value().toDouble(), 'f', 3)
            .replace(u'.', ProgramFormat().DecimalSeparator));
}

QString RequestSecurityText(const TDataSet &body)
{
    return u"Вид, категория ЦБ: %1\r\nГос. рег. номер: %2\r\n"_s.arg(
        body.FieldByName(u"security_type"_s).AsString(),
        body.FieldByName(u"state_reg_num"_s).AsString());
}

namespace {

// Knows line edits and the two kinds of text edit; any other widget, or a null pointer, counts as
// having no text.
QString widgetText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        return memo->toPlainText();
    if (const auto *memo = qobject_cast<const QTextEdit *>(widget))
        return memo->toPlainText();
    return {};
}

} // namespace

// Text is not trimmed, so a single space counts as filled.
bool AnyHasText(std::initializer_list<QWidget *> boxes)
{
    for (const QWidget *box : boxes) {
        if (!widgetText(box).isEmpty())
            return true;
    }
    return false;
}

// Has to be called again after each change of a box, since the look is computed from the texts at
// that moment.
void PaintFilledTogether(std::initializer_list<QWidget *> boxes)
{
    const bool filled = AnyHasText(boxes);
    for (QWidget *box : boxes)
        SetControlLook(box, filled ? TControlLook::Required : TControlLook::Editable);
}

// Example: widgets with hints of 20, 30 and 40, the second hidden, spacing 6 and margins of 9
// above and below give 20 + 40 + 6 + 18 = 84. A panel without a layout returns its present height.
int VisibleContentHeight(const QWidget &panel)
{
    QLayout *layout = panel.layout();
    if (!layout)
        return panel.height();
    int height = 0;
    int shown = 0;
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are skipped. isHidden tests for explicit
        // hiding, so the result is also right before the panel is on screen, when isVisible would
        // be false for all its widgets.
        const QWidget *widget = layout->itemAt(i)->widget();
        if (!widget || widget->isHidden())
            continue;
        height += widget->sizeHint().height();
        ++shown;
    }
    // Spacing lies between shown widgets only, one less than their number; max keeps it from going
    // negative when none is shown.
    const QMargins margins = layout->contentsMargins();
    return height + std::max(0, shown - 1) * layout->spacing() + margins.top() + margins.bottom();
}

// The operation is matched exactly, including case; an empty or other value gets the neutral
// texts.
TCounterpartyTexts CounterpartyTexts(const QString &operation)
{
    if (operation == u"DELI"_s)
        return {u" Контрагент, на счет которого должны быть зачислены ценные бумаги "_s,
                u"Для контрагента, на счет которого должны быть зачислены ценные бумаги, "
                "необходимо указать как минимум 1 регистрационный документ"_s};
    if (operation == u"RECE"_s)
        return {u" Контрагент, со счета которого должны быть списаны ценные бумаги "_s,
                u"Для контрагента, со счета которого должны быть списаны ценные бумаги, "
                "необходимо указать как минимум 1 регистрационный документ"_s};
    return {u" Контрагент "_s,
            u"Для контрагента необходимо указать как минимум 1 регистрационный документ"_s};
}

// Text without either bracket is not parsed at all. With "a < b" the fragment is not well-formed
// and the warning is returned; "<b>x</b>" passes.
QString AddInfoWarning(const QString &addInfo)
{
    if (!addInfo.contains(u'<') && !addInfo.contains(u'>'))
        return {};
    if (TXMLDocHelper::IsWellFormedFragment(addInfo))
        return {};
    return u"Поле «Дополнительная информация» содержит неправильный xml-текст, символы «<» и «>» "
           "при выгрузке документа будут заменены на «&lt;» и «&gt;» соответственно"_s;
}

} // namespace tarn
