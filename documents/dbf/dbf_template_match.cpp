// A DBF file matched against the depository's registered layouts of its order type, and the body
// table of an order type in a layout.

#include "dbf_order_loader.h"

#include "dbf_record_values.h"
#include "dbf_template_image.h"

#include <documents/manager/stored_statement.h>
#include <foundation/data/field.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/dbf_export.h>
#include <foundation/system/field_type_name.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>
#include <platform/dbf/dbf_types.h>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The stored width of a field: characters of a text, digits of a number.
static int dbfLoadFieldWidth(const TField &field)
{
    // Size wins when it is set, otherwise Precision counts: Size 0 with Precision 12 gives 12.
    // CheckDBFAgainstTemplate applies the same rule to the layout's side, so the two must change
    // together.
    return field.Size() != 0 ? field.Size() : field.Precision();
}

static QString dbfNoLayoutText()
{
    return u"dbf - формата уже нет."_s;
}

// The fields of the registered layout; nothing when it is gone or unreadable.
static std::optional<QList<TFieldDef>> layoutFields(int templateId)
{
    // An Exception from the lookup or from the reader becomes the same empty result, so one bad
    // layout costs FindDBFTemplate only that candidate and its scan goes on.
    try {
        TDbfReader layout(ReadDBFTemplate(templateId), DBFTemplateName(templateId));
        layout.SetCodePage(TDbfCodePage::Windows1251);
        return DbfFieldDefs(layout);
    } catch (const Exception &) {
        return std::nullopt;
    }
}

// Compares the file with one layout and returns the first difference as text; an empty string
// means a match, which is what FindDBFTemplate tests for.
QString CheckDBFAgainstTemplate(const TDataSet &dbf, int templateId)
{
    const std::optional<QList<TFieldDef>> layout = layoutFields(templateId);
    if (!layout)
        return dbfNoLayoutText();
    // Tested before the field count because the mismatch message takes order_t_id from a record of
    // the file.
    if (dbf.IsEmpty())
        return u"Входной файл пуст!#"_s;
    // Equal counts are also what keeps layout->at(i) within range in the loop below.
    if (dbf.FieldCount() != layout->size()) {
        return u"Количество полей исходного файла не совпадает с ожидаемым по операции %1.#"_s.arg(
            DbfRecordText(dbf, u"order_t_id"_s));
    }
    // Fields are paired by position, so the same fields in another order do not match. Type is
    // compared first, then the exact name, then the width.
    for (int i = 0; i < dbf.FieldCount(); ++i) {
        const TField &input = *dbf.Field(i);
        const TFieldDef &expected = layout->at(i);
        if (input.DataType() != expected.DataType) {
            return u"Поле %1 должно иметь тип %2.#"_s.arg(input.FieldName(),
                                                          GetFieldTypeName(expected.DataType));
        }
        if (input.FieldName() != expected.Name) {
            return u"Поле № %1 с названием %2 должно иметь название %3.#"_s.arg(
                QString::number(i), input.FieldName(), expected.Name);
        }
        const int width = expected.Size != 0 ? expected.Size : expected.Precision;
        if (dbfLoadFieldWidth(input) != width)
            return u"Поле %1 должно иметь размер %2.#"_s.arg(input.FieldName()).arg(width);
    }
    return {};
}

// Tries the layouts of the file's order type one after another and returns the id of a matching
// one, or -1.
int FindDBFTemplate(const TDataSet &dbf, const TOrderLoadLog &log)
{
    int found = -1;
    QString reasons;
    try {
        TQuerySlot slot;
        TQVTQuery &descriptors =
            slot.Open(u"select template_id from order_descriptors where order_type_id = :type "
                      "order by isactive, order_desc_id desc"_s,
                      {{u"type"_s, DbfRecordText(dbf, u"order_t_id"_s)}});
        PreScan(&descriptors);
        while (Scan(descriptors)) {
            const TField &templateField = descriptors.FieldByName(u"template_id"_s);
            const int templateId = templateField.IsNull() ? -1 : templateField.AsInteger();
            const QString reason = CheckDBFAgainstTemplate(dbf, templateId);
            // The scan does not stop at a match, so the last matching row decides; the "order by"
            // of the query is therefore part of the choice.
            if (reason.isEmpty())
                found = templateId;
            reasons += reason;
        }
    } catch (const Exception &) {
        return -1;
    }
    // Reasons are separated by "#", and only the text before the first one is logged: "A#B#" logs
    // A. Nothing is logged once a layout has matched.
    if (found == -1)
        log.Line(u"[Ошибка] "_s + reasons.section(u'#', 0, 0));
    return found;
}

QString GetDBFBodyTable(int templateId, const QString &orderTypeId)
{
    TQuerySlot slot;
    TQVTQuery &tables = slot.Open(u"select distinct body_table from order_descriptors "
                                  "where template_id = :format and order_type_id = :type"_s,
                                  {{u"format"_s, templateId}, {u"type"_s, orderTypeId}});
    // Because of "distinct", several descriptors naming one table count as a single row; no row or
    // two different tables are refused.
    if (tables.RecordCount() != 1) {
        throw Exception(u"Для поручения %1 формата %2 не определена единственная таблица"_s.arg(
            orderTypeId, QString::number(templateId)));
    }
    const QString table = tables.FieldByName(u"body_table"_s).AsString().trimmed();
    // SQL cannot take a table name as a bound value, so the name is checked here before a caller
    // receives it.
    if (!IsPlainSqlIdentifier(table))
        throw Exception(u"Недопустимое имя таблицы поручения: %1"_s.arg(table));
    return table;
}

} // namespace tarn
