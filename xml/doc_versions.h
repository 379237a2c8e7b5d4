#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// Versions of the depository's XML formats that a document type may be written in, and the
// lookups of document versions (doc_versions) and their schemas (xml_schemas). The lookups run
// on the calling thread's data module; database errors propagate.

enum class TXMLSchemaVersion {
    xsvNone,
    xsv1_0,
    xsv1_1,
    xsv1_2,
    xsv2_0,
    xsvFRD_07_01,
    xsvFRCI_08_02
};

// The value whose text equals version exactly (case counts); xsvNone for any other text.
TXMLSchemaVersion StrToSchemaVersion(const QString &version);
// "1.0", "FRD_07_01", ...; empty for xsvNone.
QString SchemaVersionToStr(TXMLSchemaVersion version);

// The schema version of a doc_versions row; xsvNone when there is no such row or its text is
// no known version.
TXMLSchemaVersion GetDocVersionSchemaVersion(int docVersionId);
// Appends the version texts of the schemas of every active descriptor of the document type
// (only those of schemaType when it is not blank), ascending as the database sorts them,
// duplicates kept. The list is not cleared first.
void GetOrderTypeSchemaVersions(const QString &orderTypeId, QStringList &list,
                                const QString &schemaType = {});
// The versions of every schema family of the document type joined with ", ".
QString GetOrderTypeSchemaVersionsText(const QString &orderTypeId);
// The doc_versions row of the descriptor whose schema carries version. No row or several
// throw Exception "GetDocVersionId: не найдена версия [<version>] документа [<id>]".
int GetDocVersionId(int orderDescId, const QString &version);
int GetDocVersionIdForSchemaVersion(int orderDescId, TXMLSchemaVersion version);
// The dictionary view of a schema family: "v_partad_dicts_rci" for "PARTAD_RCI" (trimmed, case
// ignored), "v_partad_dicts" for any other.
QString GetPartadDictView(const QString &dictName);

} // namespace tarn
