// A dataset's current record as child elements and back.

#include "xml_doc_helper.h"

#include <foundation/core/program_locale.h>
#include <foundation/data/dataset.h>
#include <foundation/text/bcd.h>
#include <foundation/text/number_text.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// "o.doc_num" is written as DOC_NUM: the alias of a joined query is no part of the element.
static QString xmlRecordElementName(const QString &fieldName)
{
    // With no point, indexOf gives -1 and the whole name is used. Only the first point splits, so
    // "a.b.c" becomes "B.C".
    const qsizetype point = fieldName.indexOf(u'.');
    return (point >= 0 ? fieldName.mid(point + 1) : fieldName).toUpper();
}

static bool xmlRecordListed(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Date fields, including those with a time, are written as the day alone: the time part does not
// reach the XML.
static QString xmlRecordFieldText(const TField &field)
{
    if (IsDateTimeType(field.DataType()))
        return field.AsDateTime().toString(u"yyyy-MM-dd"_s);
    return field.AsString();
}

// With allExcept, fields is the list to leave out, matched against element names, so "doc_num"
// excludes "o.doc_num". Otherwise it is the list to write, and its order becomes the order of the
// elements.
void TXMLDocHelper::RecordToXML(TXMLNode parent, const TDataSet &dataSet, const QStringList &fields,
                                bool allExcept, bool useExisting)
{
    QList<const TField *> written;
    if (allExcept) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (!xmlRecordListed(fields, xmlRecordElementName(dataSet.Field(i)->FieldName())))
                written.append(dataSet.Field(i));
    } else {
        for (const QString &name : fields)
            written.append(&dataSet.FieldByName(name));
    }
    for (const TField *field : written) {
        TXMLNode element =
            CreateNodePath(parent, {xmlRecordElementName(field->FieldName())}, useExisting);
        // A null field still gets its element, only without text; XMLToRecord turns such an
        // element back into null.
        if (!field->IsNull())
            element.SetText(xmlRecordFieldText(*field));
    }
}

// A number with "." as the separator, or failing that with ",".
static void xmlRecordSetNumber(TField &field, const QString &text)
{
    if (field.DataType() == TFieldType::BCD) {
        std::optional<TBcd> value = TBcd::FromText(text.trimmed(), u'.');
        if (!value)
            value = TBcd::FromText(text.trimmed(), u',');
        if (!value)
            throw EConvertError(u"«%1» не является числом"_s.arg(text));
        // The value goes on as text with a point, so "12,50" keeps its decimal digits instead of
        // passing through a binary double.
        field.SetValue(value->ToText(u'.'));
    } else if (field.DataType() == TFieldType::Float) {
        field.SetValue(StrToFloatDotOrComma(text));
    } else {
        field.SetValue(text);
    }
}

// Fields are set one after another, so an exception on a bad date or number leaves the earlier
// ones already changed.
void TXMLDocHelper::XMLToRecord(TXMLNode parent, TDataSet &dataSet, const QStringList &fields,
                                bool allExcept, bool upperCaseNames) const
{
    QList<TField *> read;
    if (allExcept) {
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            if (!xmlRecordListed(fields, dataSet.Field(i)->FieldName()))
                read.append(dataSet.Field(i));
    } else {
        for (const QString &name : fields)
            read.append(&dataSet.FieldByName(name));
    }
    for (TField *field : read) {
        const QString name =
            upperCaseNames ? field->FieldName().toUpper() : field->FieldName().toLower();
        // A missing element leaves the field as it was, unlike an empty one, which clears it.
        const TXMLNode element = SelectNode(parent, name, false, 0);
        if (!element)
            continue;
        const QString text = element.Text();
        // Tested before the type, so that an empty element never reaches the date or number
        // conversion, where it would count as bad input.
        if (text.isEmpty()) {
            field->Clear();
        } else if (IsDateTimeType(field->DataType())) {
            const std::optional<QDate> date = TextToDate(text, u"yyyy-MM-dd");
            if (!date)
                throw EConvertError(u"'%1' is not a valid date"_s.arg(text));
            // The first moment of that day, normally midnight, since the text carries no time.
            field->SetValue(date->startOfDay());
        } else if (IsNumericType(field->DataType())) {
            xmlRecordSetNumber(*field, text);
        } else {
            field->SetValue(text);
        }
    }
}

} // namespace tarn
