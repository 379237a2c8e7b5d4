// The dictionary update reader: the header of an update file, then every record's values
// decoded by the types its field definitions give (the catalog checks need a database and
// read nothing of the file).
#include "fuzz_support.h"

#include <platform/core/exceptions.h>
#include <xml/dictionary/dictionary_plan.h>
#include <xml/dictionary/dictionary_updater.h>
#include <xml/xml_doc_helper.h>

using namespace Qt::Literals::StringLiterals;

// Collects the field types in the order of their definitions, then matches them to each record's
// values by position alone.
static void fuzzDecodeTable(const tarn::TXMLDocHelper &doc, const tarn::TXMLNode &table)
{
    QList<tarn::TDictFieldType> types;
    const tarn::TXMLNode defs = tarn::DictElement(doc, table, u"field_defs"_s);
    for (const tarn::TXMLNode &field : tarn::DictElementRun(doc, defs, u"field"_s))
        types.append(tarn::DictFieldTypeFromText(tarn::TXMLDocHelper::GetAttribute(field, u"field_type"_s)));
    // The index below is taken modulo the number of types, so the list must not be empty; a table
    // without definitions has its values decoded as text.
    if (types.isEmpty())
        types.append(tarn::TDictFieldType::Text);
    for (const tarn::TXMLNode &record : tarn::DictElementRun(doc, table, u"table_record"_s)) {
        const QStringList values = tarn::DictRecordValues(doc, record);
        // A record may hold more values than there are definitions, and the types then repeat:
        // with 3 types, value 4 is decoded as type 1.
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Caught per value, so one that does not decode leaves the rest of the record to be
            // tried.
            try {
                (void)tarn::DecodeDictValue(types.at(i % types.size()), values.at(i));
            } catch (const tarn::Exception &) {
            }
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = tarn::fuzz::WriteInputFile(u"update.xml"_s, tarn::fuzz::InputBytes(data, size));
    // A file the updater rejects still goes on to the separate parse below, which needs nothing
    // from this object.
    try {
        tarn::TUpdater updater;
        updater.LoadFromFile(path);
    } catch (const tarn::Exception &) {
    }
    tarn::TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    if (!doc.LoadFromFile(path, false) || !doc.IsLoaded())
        return 0;
    const tarn::TXMLNode dataUpdate =
        tarn::DictElement(doc, doc.GetDocumentElement(), u"data_update"_s);
    if (!dataUpdate)
        return 0;
    // Takes each child element as a table, whatever its name.
    for (tarn::TXMLNode table = dataUpdate.FirstChildElement(); table; table = table.NextSiblingElement())
        fuzzDecodeTable(doc, table);
    return 0;
}
