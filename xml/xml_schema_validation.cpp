// XSD validation of a document.

#include "xml_doc_helper.h"

#include "xml_library.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A schema location may come as a "file://" URL, as the peers' programs kept it.
static QString xmlSchemaLocalPath(const QString &schemaFile)
{
    if (schemaFile.startsWith(u"file://"_s, Qt::CaseInsensitive))
        return QUrl(schemaFile).toLocalFile();
    return schemaFile;
}

namespace {

// The compiled schema with the document it was read from; frees both.
class TXmlCompiledSchema
{
public:
    TXmlCompiledSchema() = default;
    ~TXmlCompiledSchema()
    {
        if (m_schema != nullptr)
            xmlSchemaFree(m_schema);
        if (m_doc != nullptr)
            xmlFreeDoc(m_doc);
    }
    TXmlCompiledSchema(const TXmlCompiledSchema &) = delete;
    TXmlCompiledSchema &operator=(const TXmlCompiledSchema &) = delete;

    // The schema's own file is parsed like every document (no entities, no DTD); what it
    // includes or imports is read by libxml2 through the library's guarded loader.
    bool Load(const QString &fileName, TXMLParseError &error)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            error = {XML_IO_LOAD_ERROR, file.errorString(), fileName, 0, 0};
            return false;
        }
        const QByteArray bytes = file.readAll();
        const QByteArray url = QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
        m_doc = xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), nullptr,
                              SafeXmlParseOptions());
        if (m_doc == nullptr)
            return false;
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(m_doc);
        if (parser == nullptr)
            return false;
        m_schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        return m_schema != nullptr;
    }

    xmlSchemaPtr Schema() const { return m_schema; }

private:
    xmlDocPtr m_doc = nullptr;
    xmlSchemaPtr m_schema = nullptr;
};

} // namespace

TXMLParseError TXMLDocHelper::ValidateAgainstSchema(const QString &schemaFile) const
{
    TXmlErrorCapture capture;
    const QString fileName = xmlSchemaLocalPath(schemaFile);
    TXMLParseError result;
    TXmlCompiledSchema schema;
    if (!schema.Load(fileName, result)) {
        if (result.ErrorCode == 0)
            result = capture.HasError()
                         ? capture.Error()
                         : TXMLParseError{XML_SCHEMAP_FAILED_LOAD,
                                          u"Не удалось прочитать схему XSD"_s, fileName, 0, 0};
        return result;
    }
    if (!GetDocumentElement())
        return {XML_ERR_DOCUMENT_EMPTY, u"Документ пуст"_s, {}, 0, 0};
    // The saved text is what is checked, as it will be sent: errors then point at its lines.
    const QByteArray text = SaveToString();
    const xmlDocPtr saved =
        xmlReadMemory(text.constData(), int(text.size()), nullptr, nullptr, SafeXmlParseOptions());
    if (saved == nullptr)
        return capture.HasError()
                   ? capture.Error()
                   : TXMLParseError{XML_ERR_INTERNAL_ERROR, u"Документ не читается"_s, {}, 0, 0};
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema.Schema());
    const int code = validation != nullptr ? xmlSchemaValidateDoc(validation, saved) : -1;
    if (validation != nullptr)
        xmlSchemaFreeValidCtxt(validation);
    xmlFreeDoc(saved);
    if (code == 0)
        return {};
    if (capture.HasError())
        return capture.Error();
    return {
        code > 0 ? code : XML_ERR_INTERNAL_ERROR, u"Документ не соответствует схеме"_s, {}, 0, 0};
}

} // namespace tarn
