/*
 * Converts between schema version texts and TXMLSchemaVersion, and looks document versions up in
 * the database. Both conversions read one table of texts whose positions are the enum's values.
 * The lookups treat a miss differently: the one for a schema version answers xsvNone, the one that
 * fills a list adds nothing, and the one for a document version id throws.
 */
#include "doc_versions.h"

#include <foundation/dm/data_module.h>

#include <array>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The order must follow TXMLSchemaVersion: "2.0" stands at index 4 and xsv2_0 is 4. A new enum
// value needs its text at the same position, or both conversions go wrong.
static const std::array<QString, 7> &docVersionTexts()
{
    static const std::array<QString, 7> texts = {
        QString(), u"1.0"_s, u"1.1"_s, u"1.2"_s, u"2.0"_s, u"FRD_07_01"_s, u"FRCI_08_02"_s,
    };
    return texts;
}

TXMLSchemaVersion StrToSchemaVersion(const QString &version)
{
    const auto &texts = docVersionTexts();
    // Index 0 is left out because it belongs to xsvNone, which is the answer for an unmatched text
    // anyway.
    for (size_t i = 1; i < texts.size(); ++i)
        if (texts[i] == version)
            return TXMLSchemaVersion(i);
    return TXMLSchemaVersion::xsvNone;
}

QString SchemaVersionToStr(TXMLSchemaVersion version)
{
    // A negative value becomes a very large size_t, so the single comparison below covers both
    // ends of the range.
    const size_t index = size_t(version);
    return index < docVersionTexts().size() ? docVersionTexts()[index] : QString();
}

TXMLSchemaVersion GetDocVersionSchemaVersion(int docVersionId)
{
    static constexpr char16_t sql[] = uR"(select xs.version from doc_versions dv
            inner join xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id
            where dv.doc_version_id = :doc_version_id)";
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(QString::fromUtf16(sql), {{u"doc_version_id"_s, docVersionId}});
    if (IsEmptyDS(query))
        return TXMLSchemaVersion::xsvNone;
    return StrToSchemaVersion(query.GetStr(u"version"_s));
}

void GetOrderTypeSchemaVersions(const QString &orderTypeId, QStringList &list,
                                const QString &schemaType)
{
    static constexpr char16_t sqlAll[] = uR"(select xs.version from order_descriptors od
            inner join doc_versions dv on od.order_desc_id = dv.order_desc_id
            inner join xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id
            where od.order_type_id = :order_type_id and od.isactive = 'Y'
            order by 1)";
    static constexpr char16_t sqlOfType[] = uR"(select xs.version from order_descriptors od
            inner join doc_versions dv on od.order_desc_id = dv.order_desc_id
            inner join xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id
            where od.order_type_id = :order_type_id and xs.schema_type = :schema_type
              and od.isactive = 'Y'
            order by 1)";
    // The trimmed copy only decides which query runs; the value bound is schemaType as passed.
    const QString type = schemaType.trimmed();
    QVariantMap args{{u"order_type_id"_s, orderTypeId}};
    // Bound only when sqlOfType is chosen, since sqlAll has no such parameter. Both choices must
    // rest on the same test.
    if (!type.isEmpty())
        args.insert(u"schema_type"_s, schemaType);
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(QString::fromUtf16(type.isEmpty() ? sqlAll : sqlOfType), args);
    PreScan(&query);
    while (Scan(query))
        list.append(query.GetStr(u"version"_s));
}

QString GetOrderTypeSchemaVersionsText(const QString &orderTypeId)
{
    QStringList versions;
    // Duplicates reach the text too: two active descriptors with "1.0" and one with "1.1" give
    // "1.0, 1.0, 1.1".
    GetOrderTypeSchemaVersions(orderTypeId, versions);
    return versions.join(u", "_s);
}

int GetDocVersionId(int orderDescId, const QString &version)
{
    static constexpr char16_t sql[] = uR"(select dv.doc_version_id from doc_versions dv
            inner join xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id
            where dv.order_desc_id = :order_desc_id and xs.version = :version)";
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(QString::fromUtf16(sql),
                                 {{u"order_desc_id"_s, orderDescId}, {u"version"_s, version}});
    // Several matching rows are refused just like none, because picking one would tie the document
    // to an arbitrary version. The message is the same in both cases.
    if (query.RecordCount() != 1)
        throw Exception(u"GetDocVersionId: не найдена версия [%1] документа [%2]"_s.arg(
            version, QString::number(orderDescId)));
    return query.GetInt(u"doc_version_id"_s);
}

int GetDocVersionIdForSchemaVersion(int orderDescId, TXMLSchemaVersion version)
{
    return GetDocVersionId(orderDescId, SchemaVersionToStr(version));
}

QString GetPartadDictView(const QString &dictName)
{
    // " partad_rci " still selects the RCI view; an empty or unknown name falls through to the
    // general one.
    if (dictName.trimmed().compare(u"PARTAD_RCI"_s, Qt::CaseInsensitive) == 0)
        return u"v_partad_dicts_rci"_s;
    return u"v_partad_dicts"_s;
}

} // namespace tarn
