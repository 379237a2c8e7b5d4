/*
 * Copies print templates, schemas and help pages kept as database blobs into files. The savers
 * share one path: choose the statement, open it in a query slot of their own, stop on an empty
 * result, then write the blob. A descriptor reference names either a document version or an order
 * descriptor, and its IsVersion flag decides which column the id is matched with. Templates and
 * schemas go to the name the caller gives, while a help page gets a fresh name in the temporary
 * folder, which ShowHelpFile hands to the desktop.
 */
#include "stored_templates.h"

#include <documents/blob/blob_fields.h>
#include <documents/store/doc_orders.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/desktop_hand_over.h>
#include <foundation/system/file_utils.h>

#include <QDir>
#include <QFile>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void SaveDocPrintTemplate(int docId, const QString &templateFile, const QString &cssFile)
{
    const TDocDescriptorRef ref = GetDocDescriptorRef(docId);
    static const QString select =
        u"select rt.rpt_template, rt.css_template from rpt_rel_od ro inner join rpt_templates rt "
        "on ro.print_form_id = rt.print_form_id where "_s;
    // The id means nothing without the flag: the same number may exist both as a version and as an
    // order descriptor.
    const QString where = ref.IsVersion ? u"ro.doc_version_id = :id and ro.isactive = 'Y'"_s
                                        : u"ro.order_desc_id = :id and ro.isactive = 'Y'"_s;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(select + where, {{u"id"_s, ref.Id}});
    if (query.IsEmpty())
        throw Exception(u"Отсутствует шаблон печатной формы для документа."_s);
    try {
        SaveBlobToFile(query, templateFile, u"rpt_template"_s);
    } catch (const EFileError &error) {
        // The usual cause is the viewer still holding the previous copy of the file open.
        throw EFileError(u"Печатная форма уже открыта. Закройте печатную форму и попробуйте "
                         "ещё раз.\n"_s +
                         error.Message());
    }
    // By now the template is on disk. A failure here leaves it there, and the EFileError passes
    // without the advice to close the form.
    if (!cssFile.isEmpty() && !query.FieldByName(u"css_template"_s).IsNull())
        SaveBlobToFile(query, cssFile, u"css_template"_s);
}

void SavePrintFormTemplate(int printFormId, const QString &templateFile)
{
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select rpt_template from rpt_templates where print_form_id = :id"_s,
                  {{u"id"_s, printFormId}});
    // A row whose template is null counts as no template, so the target file is not touched.
    if (query.IsEmpty() || query.FieldByName(u"rpt_template"_s).IsNull())
        throw Exception(u"Отсутствует шаблон печатной формы для документа."_s);
    SaveBlobToFile(query, templateFile, u"rpt_template"_s);
}

void SaveXsdSchemaToFile(const TDocDescriptorRef &ref, const QString &fileName)
{
    // Both statements name the blob vardata, so one save call serves either kind. The inner join
    // drops a descriptor without a schema, which then shows as an empty result.
    const QString sql =
        ref.IsVersion
            ? u"select xs.xml_schema as vardata, xs.xml_schema_id from doc_versions dv "
              "inner join xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id "
              "where dv.doc_version_id = :id"_s
            : u"select xs.xml_schema as vardata, xs.xml_schema_id from order_descriptors od "
              "inner join xml_schemas xs on od.xml_schema_id = xs.xml_schema_id "
              "where od.order_desc_id = :id"_s;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, {{u"id"_s, ref.Id}});
    if (query.IsEmpty())
        throw Exception(u"Не определена xsd-схема."_s);
    SaveBlobToFile(query, fileName, u"vardata"_s);
}

bool HasXsdSchemaBody(const TDocDescriptorRef &ref, QString &name)
{
    const QString sql =
        ref.IsVersion ? u"select xs.description, coalesce(length(xs.xml_schema), 0) as body_size "
                        "from doc_versions dv inner join xml_schemas xs "
                        "on dv.xml_schema_id = xs.xml_schema_id where dv.doc_version_id = :id"_s
                      : u"select xs.description, coalesce(length(xs.xml_schema), 0) as body_size "
                        "from order_descriptors od inner join xml_schemas xs "
                        "on od.xml_schema_id = xs.xml_schema_id where od.order_desc_id = :id"_s;
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(sql, {{u"id"_s, ref.Id}});
    // Emptied before the row test, so the caller's old text cannot pass for a description.
    name.clear();
    if (query.IsEmpty())
        return false;
    name = query.GetStr(u"description"_s).trimmed();
    // coalesce turns a null body into size 0. A schema row without a body thus gives false with
    // its description in name, while no row gives false with name empty.
    return query.GetValue(u"body_size"_s).toLongLong() > 0;
}

// column is one of two code constants, never input.
static QString templatesTranzitSchemaColumn(int docId, const QString &column)
{
    // A column name cannot be a bound value, hence the concatenation; the document id stays bound.
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select xc."_s + column +
                      u" from (tranzit_docs td inner join doc_versions dv "
                      "on td.doc_version_id = dv.doc_version_id) inner join xml_schemas xc "
                      "on dv.xml_schema_id = xc.xml_schema_id where td.doc_id = :doc_id"_s,
                  {{u"doc_id"_s, docId}});
    return query.IsEmpty() ? QString() : query.GetStr(column);
}

QString GetTranzitDocSchemaVersion(int docId)
{
    return templatesTranzitSchemaColumn(docId, u"version"_s);
}

QString GetTranzitDocSchemaType(int docId)
{
    return templatesTranzitSchemaColumn(docId, u"schema_type"_s);
}

// Creates a file that did not exist, never opening one that another process made between
// the name check and the creation.
static QString templatesWriteNewFile(const QString &wantedName, const QByteArray &bytes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = GetUniqueFileName(wantedName);
        QFile file(name);
        // Under NewOnly, open fails when the name exists. A failure with the file present means
        // the name was taken meanwhile, so another is drawn; any other failure, such as a missing
        // write permission, would only repeat and is thrown at once.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            throw EFileError(u"Не удалось создать файл %1: %2"_s.arg(name, file.errorString()));
        }
        // flush pushes the buffered bytes out, so a full disk shows here and not in the
        // destructor, which could not report it.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // Read before remove, which may change the file's error state.
            const QString reason = file.errorString();
            file.remove();
            throw EFileError(u"Не удалось записать файл %1: %2"_s.arg(name, reason));
        }
        return name;
    }
    // Reached only when all 100 attempts lost their name before creating the file.
    throw EFileError(u"Не удалось создать файл %1"_s.arg(wantedName));
}

QString SaveHelpFileToTemp(const QString &helpId)
{
    TQuerySlot slot;
    TQVTQuery &query =
        slot.Open(u"select * from help_files where help_id = :id"_s, {{u"id"_s, helpId}});
    if (query.IsEmpty())
        return {};
    const QByteArray page = query.FieldByName(u"help_file"_s).AsBytes();
    const QString folder = ProgramTempDir();
    if (!QDir().mkpath(folder))
        throw EFileError(u"Не удалось создать папку %1"_s.arg(folder));
    return templatesWriteNewFile(QDir(folder).filePath(u"help.htm"_s), page);
}

void ShowHelpFile(const QString &helpId)
{
    const QString fileName = SaveHelpFileToTemp(helpId);
    if (!fileName.isEmpty())
        OpenFileWithDesktop(fileName);
}

} // namespace tarn
