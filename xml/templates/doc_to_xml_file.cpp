#include "doc_to_xml_file.h"

#include "templater.h"

#include <xml/document_loader.h>
#include <xml/typed/doc_unloader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>
#include <xml/xml_saved_form.h>

#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_rows.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>

#include <QSaveFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int GetUnloadKind(int docId)
{
    if (GetDocType(docId) != TDocType::dtOrder)
        return 1;
    return GetOrderTypeId(docId) == u"62" ? 2 : 0;
}

namespace {

// How a kind is written: its data table (a code constant), its envelope, empty fields omitted.
struct TUnloadPlan
{
    QString DataTable;
    QString Envelope;
    bool OmitEmpty = false;
};

} // namespace

static TUnloadPlan docXmlPlan(int docId, int kind)
{
    switch (kind) {
    case 0:
        // Descriptor 202 is the one order the depository takes without the batch envelope.
        return {u"orders"_s, GetOrderDescId(docId) == 202 ? QString() : u"BATCH"_s, true};
    case 1:
        return {u"tranzit_docs"_s, {}, false};
    case 2:
        return {u"orders"_s, {}, false};
    default:
        throw Exception(u"DocToXMLFile: Данный тип документа не может быть выгружен в XML."_s);
    }
}

// The parameter file attached to the current transit version, written as it was received.
static bool docXmlCopyAttachedFile(int docId, const QString &fileName)
{
    qint64 fileId = 0;
    {
        TQuerySlot slot;
        TQVTQuery &row =
            slot.Open(u"select tf.file_id from (tranzit_docs td inner join tranzit_files_dtl tf "
                      "on td.tranzit_doc_id = tf.tranzit_doc_id) inner join files f "
                      "on tf.file_id = f.file_id where td.doc_id = :doc_id and td.is_current = 'Y' "
                      "and f.file_type = 'TRZT_PRM'"_s,
                      {{u"doc_id"_s, docId}});
        if (row.IsEmpty())
            return false;
        fileId = row.GetValue(u"file_id"_s).toLongLong();
    }
    ExtractStoredFile(fileId, fileName, true, true);
    return true;
}

static bool docXmlRenderTemplate(int docId, const QString &fileName, const TUnloadPlan &plan)
{
    QString sqlId;
    QString templateName;
    QString version;
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(
            u"select sqls.sql_id, sqls.sql_str, xt.xml_template_name, xt.xml_version "
            "from ((("_s +
                plan.DataTable +
                u" o inner join order_descriptors od on o.order_desc_id = od.order_desc_id) "
                "inner join xml_templates xt on xt.xml_template_id = od.xml_template_id) "
                "left outer join sql_descriptors sd on sd.order_desc_id = o.order_desc_id) "
                "left outer join sqls on sqls.sql_id = sd.sql_id "
                "where o.doc_id = :doc_id and sd.sql_type = 'XML'"_s,
            {{u"doc_id"_s, docId}});
        if (row.IsEmpty() || row.GetStr(u"sql_str"_s).isEmpty())
            return false;
        sqlId = row.GetStr(u"sql_id"_s);
        templateName = row.GetStr(u"xml_template_name"_s);
        version = row.GetStr(u"xml_version"_s);
    }
    RenderTemplateToFile(docId, sqlId, templateName, plan.Envelope, plan.OmitEmpty, fileName,
                         version);
    return true;
}

// A document whose descriptor names no XML layout at all cannot be written: said in words
// that name it and its type, as the clerk's refusal, not as a fault of the program.
static void docXmlRequireTemplate(int docId, const TUnloadPlan &plan)
{
    TQuerySlot slot;
    TQVTQuery &row = slot.Open(
        u"select od.xml_template_id, od.order_type_id, oc.order_name from ("_s + plan.DataTable +
            u" o inner join order_descriptors od on o.order_desc_id = od.order_desc_id) "
            "left outer join order_codes oc on oc.order_type_id = od.order_type_id "
            "where o.doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (row.IsEmpty() || row.GetInt(u"xml_template_id"_s) > 0)
        return;
    const QString type = row.GetStr(u"order_type_id"_s).trimmed();
    const QString name = row.GetStr(u"order_name"_s).trimmed();
    throw EInfoException(u"Документ № %1 не может быть выгружен в XML: для типа «%2» (%3) "
                         "формат выгрузки не задан."_s.arg(GetDocNum(docId).trimmed(),
                                                           name.isEmpty() ? type : name, type));
}

static void docXmlUnloadTyped(int docId, const QString &fileName, const TUnloadPlan &plan)
{
    docXmlRequireTemplate(docId, plan);
    QString root;
    QString version;
    {
        TQuerySlot slot;
        TQVTQuery &row = slot.Open(
            u"select xt.xml_template, xt.xml_template_name, xt.xml_version from ("_s +
                plan.DataTable +
                u" o inner join order_descriptors od on o.order_desc_id = od.order_desc_id) "
                "inner join xml_templates xt on xt.xml_template_id = od.xml_template_id "
                "where o.doc_id = :doc_id"_s,
            {{u"doc_id"_s, docId}});
        if (row.IsEmpty() || row.GetStr(u"xml_template"_s) != u"doc_unloader")
            throw Exception(u"DocToXMLFile: Не определён тип выгрузки документа"_s);
        root = row.GetStr(u"xml_template_name"_s);
        version = row.GetStr(u"xml_version"_s);
    }
    const QString schemaVersion = GetTranzitDocSchemaVersion(docId);
    if (!schemaVersion.isEmpty())
        version = schemaVersion;
    const TCustomDocUnloader *unloader = DocUnloaders().FindByRootVersion(root, version);
    if (!unloader)
        throw Exception(u"DocToXMLFile: Не найден экспортер документа."_s);
    unloader->UnloadDoc(docId, fileName);
}

void DocToXMLFile(int docId, const QString &fileName, bool showMessage)
{
    const TUnloadPlan plan = docXmlPlan(docId, GetUnloadKind(docId));
    if (!docXmlCopyAttachedFile(docId, fileName) && !docXmlRenderTemplate(docId, fileName, plan))
        docXmlUnloadTyped(docId, fileName, plan);
    if (showMessage)
        ShowInfo(u"Документ успешно выгружен в файл\r(%1)"_s.arg(fileName));
}

void RenderTemplateToFile(int docId, const QString &sqlId, const QString &templateName,
                          const QString &envelopeName, bool omitEmpty, const QString &fileName,
                          const QString &version)
{
    // Each rendering on a templater of its own: a rendering moves the rows' cursor.
    const auto rendered = [&](auto produce) {
        TTemplater templater(docId);
        templater.OpenSQL(sqlId);
        templater.SetOmitEmpty(omitEmpty);
        templater.SetVersion(version);
        return produce(templater);
    };
    // The common rendering is built straight into the saved form, handed to the file as it
    // grows (committed only once whole). Anything else, and any error, is rendered as text
    // again: a pass over it writes the common forms, the tree below the rest and reports
    // errors.
    {
        QSaveFile file(fileName);
        // A file that does not open is left to the writes below, which report it after the
        // rendering's own errors, as ever.
        QIODevice *sink = file.open(QIODevice::WriteOnly) ? &file : nullptr;
        if (const std::optional<QByteArray> bytes = rendered([&](TTemplater &templater) {
                return templater.ProduceSavedForm(templateName, envelopeName, sink);
            })) {
            if (sink)
                XmlCommitFile(file, *bytes);
            else
                XmlWriteFile(fileName, *bytes);
            return;
        }
    } // declined: what the file got is dropped with it
    const QString text = rendered(
        [&](TTemplater &templater) { return templater.Produce(templateName, envelopeName); });
    if (const std::optional<QByteArray> bytes = XmlStreamSavedForm(text.toUtf8())) {
        XmlWriteFile(fileName, *bytes);
        return;
    }

    // A template that renders no well-formed XML must not turn into an empty document that is
    // then signed and sent: the failure names the template and where the text went wrong.
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromString(text);
    if (doc.GetParseError().ErrorCode != 0) {
        throw EXMLParse(doc.GetParseError(),
                        u"Шаблон <%1> (версия %2) дал текст, который не является XML.\r"_s.arg(
                            templateName, version));
    }
    doc.RemoveEmptyElements();
    if (doc.GetParseError().ErrorCode != 0)
        throw EXMLParse(doc.GetParseError());
    doc.SaveToFile(fileName);
}

TDocFileFormats XmlDocFileFormats()
{
    return {
        .DocToXMLFile = &DocToXMLFile,
        .TransformXMLFile = &TransformXMLFile,
        .LoadDocumentFromXML = &LoadDocumentFromXML,
        .ExportToDBF = {},
    };
}

} // namespace tarn
