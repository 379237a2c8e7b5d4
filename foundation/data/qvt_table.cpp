/*
 * Opens a whole table by name and shapes its number fields for display and editing. OpenTable sets
 * the name, EffectiveStatement turns it into a select, and Opened then gives floats a display
 * format and decimals their text handlers. The getters find a field by name on the current row and
 * replace nulls.
 */
#include "qvt_table.h"

#include "qvt_query.h"
#include "sql_text.h"

#include <platform/core/exceptions.h>
#include <foundation/services/message_service.h>
#include <foundation/text/number_text.h>

#include <QSqlDriver>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TQVTADOTable::TQVTADOTable(QObject *parent)
    : TSqlDataSet(parent)
{
}

TQVTADOTable::~TQVTADOTable() = default;

void TQVTADOTable::SetTableName(const QString &name)
{
    // Setting the same name again leaves an open table open.
    if (name == m_tableName)
        return;
    Close();
    m_tableName = name;
}

void TQVTADOTable::OpenTable(const QString &name)
{
    // SetTableName does not close for an unchanged name, so closing here makes a repeated call
    // read the table anew.
    Close();
    SetTableName(StripTableAlias(name));
    Open();
}

TSqlDataSet::TStatement TQVTADOTable::EffectiveStatement() const
{
    // The name comes from code; it is still quoted as an identifier.
    return {u"select * from "_s
                + Database().driver()->escapeIdentifier(m_tableName, QSqlDriver::TableName),
            Params()};
}

static void setFloatFormats(TDataSet &set)
{
    for (int i = 0; i < set.FieldCount(); ++i) {
        TField *field = set.Field(i);
        if (field->DataType() == TFieldType::Float && !field->OnGetText)
            field->DisplayFormat = QString::fromUtf16(kFloatDisplayFormat);
    }
}

void TQVTADOTable::Opened()
{
    setFloatFormats(*this);
    for (int i = 0; i < FieldCount(); ++i) {
        if (Field(i)->DataType() == TFieldType::BCD)
            setupDecimalField(*Field(i));
    }
}

void TQVTADOTable::Closed()
{
    setFloatFormats(*this);
}

// Decimal columns are edited as texts: they show with "." and accept only what reads as a
// number; anything else is refused with a box and the edit is abandoned.
void TQVTADOTable::setupDecimalField(TField &field)
{
    field.ValidChars = u"-.0123456789"_s;
    field.OnGetText = [](const TField &f, bool) {
        return f.IsNull() ? QString() : f.Value().toString().replace(u',', u'.');
    };
    field.OnSetText = [](TField &f, const QString &text) {
        // A blank text means null and is handled before the number check.
        if (text.trimmed().isEmpty()) {
            f.Clear();
            return;
        }
        try {
            // The parsed number is thrown away: the call only tests the text, and the text itself
            // is stored, so its digits never pass through a double.
            StrToFloatAnySep(text);
        } catch (const EConvertError &) {
            MsgBox(u"Неверное число."_s, nullptr, MB_OK | MB_ICONERROR);
            // Leaves before SetValue, so the field keeps its former value.
            throw EAbort();
        }
        f.SetValue(NormalizeNumberText(text, u'.'));
    };
}

QVariant TQVTADOTable::GetValue(const QString &name) const
{
    const TField &field = FieldByName(name);
    const QVariant value = field.Value();
    // With ZeroIfNull on, a null text gives an empty string and a null number 0; other types,
    // dates among them, stay invalid.
    if (!value.isValid()) {
        if (!ZeroIfNull)
            return {};
        if (IsTextType(field.DataType()))
            return QString();
        return IsNumericType(field.DataType()) ? QVariant(0) : QVariant();
    }
    if (IsTextType(field.DataType()))
        return value.toString().trimmed();
    return value;
}

int TQVTADOTable::GetInt(const QString &name) const
{
    const TField &field = FieldByName(name);
    return field.IsNull() ? 0 : field.AsInteger();
}

QString TQVTADOTable::GetStr(const QString &name) const
{
    const TField &field = FieldByName(name);
    return field.IsNull() ? QString() : field.AsString();
}

TBcd TQVTADOTable::GetBCD(const QString &name) const
{
    return TextToBCD(FieldByName(name).AsString());
}

void TQVTADOTable::SetValue(const QString &name, const QVariant &value)
{
    // Does not call Edit itself, unlike the query component's EditValue.
    FieldByName(name).SetValue(value);
}

} // namespace tarn
