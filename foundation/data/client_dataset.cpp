/*
 * Keeps edits in memory and searches Cyrillic text by walking the rows, while other keys go to the
 * inherited search. The derived class takes connection, text and key names before it opens,
 * because Opened reads KeyFields as soon as the rows are in. Before changes are written, renamed
 * fields get the table's real column as their Origin. The functions at the end read one field of
 * the current row or ask several datasets for pending changes.
 */
#include "client_dataset.h"

#include <platform/core/exceptions.h>
#include <foundation/text/number_text.h>

#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Client dataset

TQVTClientDataSet::TQVTClientDataSet(QObject *parent)
    : TSqlDataSet(parent)
{
    SetCachedUpdates(true);
}

TQVTClientDataSet::~TQVTClientDataSet() = default;

static bool hasCyrillicLetter(const QString &text)
{
    static const QRegularExpression cyrillic(u"[А-Яа-яЁё]"_s);
    return text.contains(cyrillic);
}

// The checks go from the widest rule to the narrowest. With both options the key "Анн" is found in
// "Жанна", since АНН stands in ЖАННА; with PartialKey alone it is not, as the case must agree.
static bool cyrillicTextMatches(const QString &fieldText, const QString &key, TLocateOptions options)
{
    if (options.CaseInsensitive && options.PartialKey)
        return fieldText.toUpper().contains(key.toUpper());
    if (options.PartialKey)
        return fieldText.contains(key);
    return fieldText.compare(key, options.CaseInsensitive ? Qt::CaseInsensitive
                                                          : Qt::CaseSensitive) == 0;
}

bool TQVTClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues,
                               TLocateOptions options)
{
    const bool several = keyValues.typeId() == QMetaType::QVariantList;
    const QVariantList values = several ? keyValues.toList() : QVariantList{keyValues};
    QString searchText;
    // The values are joined only to look for a letter, so one Cyrillic value sends the whole
    // search to the row-by-row path.
    for (const QVariant &value : values)
        searchText += value.toString();
    if (!hasCyrillicLetter(searchText))
        return TSqlDataSet::Locate(keyFields, keyValues, options);

    const QList<TField *> fields = GetFieldList(keyFields);
    // First posts an open edit, and a failed post throws before the search begins. A match returns
    // at once and leaves the cursor on the found row.
    for (First(); !Eof(); Next()) {
        bool all = true;
        // A single value is compared with every listed field. In a list the value at i belongs to
        // field i, and a list that is too short gives an empty text for the rest.
        for (qsizetype i = 0; i < fields.size() && all; ++i)
            all = cyrillicTextMatches(fields.at(i)->AsString(), values.value(several ? i : 0).toString(),
                                      options);
        if (all)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Client dataset with its own statement

TQVTADOClientDataSet::TQVTADOClientDataSet(QObject *parent)
    : TQVTClientDataSet(parent)
{
}

TQVTADOClientDataSet::~TQVTADOClientDataSet() = default;

void TQVTADOClientDataSet::OpenSQL(const QString &sql, const QString &connectionName,
                                   const QStringList &keyFields)
{
    // Open does nothing on an active dataset, so without this the new statement would not be read.
    Close();
    SetConnectionName(connectionName);
    SetSQL(sql);
    KeyFields = keyFields;
    OpenData();
}

void TQVTADOClientDataSet::OpenData()
{
    Open();
}

void TQVTADOClientDataSet::Opened()
{
    // Runs inside Open before AfterOpen, so a handler there finds the flags set. They are set on
    // each open because the fields are made anew when the columns differ. A key name missing from
    // the result throws EDatabaseError.
    for (const QString &name : KeyFields) {
        TField &field = FieldByName(name);
        field.ProviderFlags.InUpdate = true;
        field.ProviderFlags.InWhere = true;
        field.ProviderFlags.InKey = true;
    }
}

void TQVTADOClientDataSet::Reload()
{
    if (!Active())
        return;
    CancelUpdates();
    Close();
    OpenData();
}

// Running it again gives the same origins, so both BeforeApply and WriteChange can call it.
void TQVTADOClientDataSet::applyRenamedFields()
{
    if (RenamedFields.isEmpty())
        return;
    if (RenamedFields.size() % 2 != 0)
        throw Exception(u"В проперти RenamedFields надо указать имя оригинальное, и, переименнование"_s);
    // The table the other fields come from, or the one named for updates.
    QString table = UpdateTable();
    // Everything before the last dot is the table: public.orders.id gives public.orders, while a
    // bare id gives an empty text and the next field is tried. With the pair "name, client_name"
    // the field client_name then gets the origin public.orders.name.
    for (int i = 0; table.isEmpty() && i < FieldCount(); ++i)
        table = Field(i)->Origin.section(u'.', 0, -2);
    for (qsizetype i = 0; i + 1 < RenamedFields.size(); i += 2) {
        // A pair naming no field of the data is skipped.
        if (TField *field = FindField(RenamedFields.at(i + 1)))
            field->Origin = table + u'.' + RenamedFields.at(i);
    }
}

void TQVTADOClientDataSet::BeforeApply()
{
    applyRenamedFields();
}

void TQVTADOClientDataSet::WriteChange(TRowChange &change)
{
    applyRenamedFields();
    TQVTClientDataSet::WriteChange(change);
}

// ---------------------------------------------------------------------------------------------
// Applying several datasets

bool ClientDataSetsChanged(const QList<TQVTADOClientDataSet *> &sets)
{
    return std::any_of(sets.begin(), sets.end(),
                       [](const TQVTADOClientDataSet *set) { return set->ChangeCount() > 0; });
}

int GetFieldInt(const TDataSet &dataSet, const QString &name)
{
    // Null reads as 0, so a caller that must tell the two apart has to ask the field itself.
    const TField &field = dataSet.FieldByName(name);
    return field.IsNull() ? 0 : field.AsInteger();
}

QString GetFieldStr(const TDataSet &dataSet, const QString &name)
{
    return dataSet.FieldByName(name).AsString();
}

QDateTime GetFieldDateTime(const TDataSet &dataSet, const QString &name)
{
    return dataSet.FieldByName(name).AsDateTime();
}

TBcd GetFieldBCD(const TDataSet &dataSet, const QString &name)
{
    return TextToBCD(dataSet.FieldByName(name).AsString());
}

} // namespace tarn
