/*
 * Reads from the database what is needed to check a form against its schema: the XSD itself and
 * the rows that tie element paths to fields. The XSD takes two queries, the first finding the
 * schema version and type of the descriptor, the second the template stored under them. Both
 * functions copy their results out, so nothing returned depends on an open query.
 */
#include "xsd_template_store.h"

#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/zip/zip_memory.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::optional<QByteArray> LoadXSDTemplate(int orderDescId, const QString &dc,
                                          const QString &formCode)
{
    QString version;
    QString schemaType;
    {
        // The inner block closes this slot before the second query opens; version and type are
        // declared outside it to outlast it.
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select xs.version, xs.schema_type from order_descriptors od inner join xml_schemas "
            "xs on od.xml_schema_id = xs.xml_schema_id where od.order_desc_id = :id"_s,
            {{u"id"_s, orderDescId}});
        // The inner join gives no row for an unknown descriptor or for one without a schema, and
        // both end here.
        if (query.Eof())
            return std::nullopt;
        version = query.GetStr(u"version"_s);
        schemaType = query.GetStr(u"schema_type"_s);
    }
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select body from xsd_templates where dc = :dc and form_code = :form_code and "
                  "version = :version and schema_type = :schema_type"_s,
                  {{u"dc"_s, dc},
                   {u"form_code"_s, formCode},
                   {u"version"_s, version},
                   {u"schema_type"_s, schemaType}});
    // A missing template is an ordinary outcome, told apart from an unpacking failure, which
    // throws.
    if (query.Eof())
        return std::nullopt;
    // The body is a zip archive holding the XSD as its only entry.
    return UnzipEntryToBytes(query.GetValue(u"body"_s).toByteArray(), 0);
}

QList<TXSDRuleRow> LoadXSDRuleRows(int orderDescId)
{
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select xml_path, field_name, caption, frame_name from xmlpath_rel_field "
                  "where order_desc_id = :id order by xml_path, field_name"_s,
                  {{u"id"_s, orderDescId}});
    QList<TXSDRuleRow> rows;
    // A descriptor without mapping rows gives an empty list, not an error.
    for (query.First(); !query.Eof(); query.Next())
        rows.append({query.GetStr(u"xml_path"_s), query.GetStr(u"field_name"_s),
                     query.GetStr(u"caption"_s), query.GetStr(u"frame_name"_s)});
    return rows;
}

} // namespace tarn
