// The loader of incoming XML documents: header rows, the body through the stored templates, all
// in one transaction (a savepoint inside a caller's transaction).

#include "order_loader.h"

#include "template_store.h"

#include <xml/document_loader.h>
#include <xml/typed/doc_unloader.h>
#include <xml/xml_doc_helper.h>

#include <documents/codes/doc_codes.h>
#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/lookups/system_params.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/system_settings.h>
#include <foundation/dm/transaction.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/shell_services.h>
#include <foundation/settings/param_store.h>
#include <foundation/system/system_info.h>
#include <foundation/text/rus_dates.h>
#include <foundation/text/text_utils.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static const QString kWrongFormat = u"Неправильный формат документа"_s;

static ELoadOrder loaderMissing(const QString &element)
{
    return ELoadOrder(u"%1 - нет элемента <%2>"_s.arg(kWrongFormat, element));
}

static int loaderUserId()
{
    return SettingsStore() ? SettingsStore()->GetInt(u"UserID"_s) : 0;
}

// ---- kinds and covering letters --------------------------------------------------------------

bool IsRegisterTransitFile(const QString &fileName)
{
    // The answer comes from the covering letter winf.xml in the file's own folder, not from the
    // file itself. Without a letter that loads and holds all three elements the answer is false.
    const QFileInfo file(fileName);
    const QDir folder = file.absoluteDir();
    QString letter;
    // Names are compared one by one, so the letter is found in any mix of cases even where the
    // file system tells cases apart.
    for (const QString &entry : folder.entryList(QDir::Files)) {
        if (entry.compare(u"winf.xml"_s, Qt::CaseInsensitive) == 0) {
            letter = folder.filePath(entry);
            break;
        }
    }
    if (letter.isEmpty())
        return false;
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    if (!doc.LoadFromFile(letter, false))
        return false;
    const TXMLNode docNode = doc.SelectNode(doc.GetDocumentElement(), u"DOC"_s);
    if (!docNode)
        return false;
    const TXMLNode name = doc.SelectNode(docNode, u"FILE_NAME"_s, false, 1);
    const TXMLNode original = doc.SelectNode(docNode, u"ORIGINAL_FILE_NAME"_s, false, 1);
    const TXMLNode code = doc.SelectNode(docNode, u"IDENT_CODE"_s, false, 1);
    if (!name || !original || !code)
        return false;
    const QString own = file.fileName();
    // The letter may know the file by its present or its original name; one match is enough, but
    // the code below must agree as well.
    const bool named = name.Text().compare(own, Qt::CaseInsensitive) == 0 ||
                       original.Text().compare(own, Qt::CaseInsensitive) == 0;
    return named && code.Text().compare(u"4RESTR08"_s, Qt::CaseInsensitive) == 0;
}

// The kind steers the whole load: 0 is an order in a Batch envelope, 2 an owner register, 1
// everything else. A register whose covering letter names it with the expected code counts as 1,
// so the answer can depend on a neighbouring file and not only on the root.
int GetLoadKind(const QString &root, const QString &fileName)
{
    if (root == u"Batch"_s)
        return 0;
    if (root != u"REGISTER_OF_SHAREHOLDERS"_s)
        return 1;
    return IsRegisterTransitFile(fileName) ? 1 : 2;
}

// DetectDocType passes its load kind as byTemplateName: 0 searches by order type, 1 and 2 by
// template name. On false the version fields of info are already overwritten, the others
// untouched.
bool FindXMLDocType(int byTemplateName, const QString &key, TDocInfo &info, const QString &version)
{
    // The column name is joined into the SQL text, which works because it is one of two constants;
    // the key and version are bound as values.
    const QString column = byTemplateName == 0 ? u"od.order_type_id"_s : u"xt.xml_template_name"_s;
    info.IsVersion = false;
    info.XmlVersion = version;
    TQuerySlot slot;
    if (!version.isEmpty()) {
        // An inactive descriptor can match here, unlike in the search without a version below,
        // which takes 'Y' rows only.
        slot.Open(u"select od.order_desc_id, od.body_table, od.xml_template_id, xt.xml_template, "
                  "od.order_type_id from order_descriptors od inner join xml_templates xt on "
                  "od.xml_template_id = xt.xml_template_id where "_s +
                      column +
                      u" = :k and xt.xml_version = :v order by od.isactive desc, "
                      "od.order_desc_id desc"_s,
                  {{u"k"_s, key}, {u"v"_s, version}});
        // For kind 1 the version may belong to a schema and not to the template. Then DescriptorId
        // takes the doc_version_id and IsVersion says so; SetTranzitDocVersion and the schema
        // lookup rely on that pair.
        if (slot->Eof() && byTemplateName == 1) {
            slot.Open(
                u"select od.order_desc_id, od.body_table, od.xml_template_id, xt.xml_template, "
                "dv.doc_version_id, od.order_type_id from ((xml_templates xt inner join "
                "order_descriptors od on od.xml_template_id = xt.xml_template_id) inner join "
                "doc_versions dv on od.order_desc_id = dv.order_desc_id) inner join "
                "xml_schemas xs on dv.xml_schema_id = xs.xml_schema_id where "
                "xt.xml_template_name = :k and xs.version = :v order by od.isactive desc"_s,
                {{u"k"_s, key}, {u"v"_s, version}});
            if (!slot->Eof()) {
                info.IsVersion = true;
                info.DescriptorId = slot->FieldByName(u"doc_version_id"_s).AsInteger();
            }
        }
    } else {
        slot.Open(u"select od.order_desc_id, od.body_table, od.xml_template_id, xt.xml_template, "
                  "xt.xml_version, od.order_type_id from order_descriptors od inner join "
                  "xml_templates xt on od.xml_template_id = xt.xml_template_id where "_s +
                      column +
                      u" = :k and od.isactive = 'Y' order by od.isactive, "
                      "od.order_desc_id desc"_s,
                  {{u"k"_s, key}});
        // With no version asked for, the caller learns which one the chosen template has.
        if (!slot->Eof())
            info.XmlVersion = slot->FieldByName(u"xml_version"_s).AsString();
    }
    // The slot holds the result of whichever query ran last, so all three must select the columns
    // read below.
    if (slot->Eof())
        return false;
    info.BodyTable = slot->FieldByName(u"body_table"_s).AsString().trimmed();
    info.OrderDescId = slot->FieldByName(u"order_desc_id"_s).AsInteger();
    info.OrderTypeId = slot->FieldByName(u"order_type_id"_s).AsString().trimmed();
    info.XmlTemplateId = slot->FieldByName(u"xml_template_id"_s).AsInteger();
    if (!info.IsVersion)
        info.DescriptorId = info.OrderDescId;
    return true;
}

// The returned text is either the template itself or the word "doc_unloader", which marks a type
// that is read by a registered reader and has no template to walk.
static QString loaderTemplateById(int xmlTemplateId)
{
    TQuerySlot slot;
    slot.Open(u"select xml_template from xml_templates where xml_template_id = :id"_s,
              {{u"id"_s, xmlTemplateId}});
    if (slot->Eof())
        throw ELoadOrder(u"Не найден шаблон xml_template_id = %1"_s.arg(xmlTemplateId));
    return slot->FieldByName(u"xml_template"_s).AsString();
}

// ---- validation -------------------------------------------------------------------------------

// Why the database cannot check a document of the descriptor, in words; empty when it holds the
// schema's body.
static QString loaderMissingSchema(const TDocDescriptorRef &ref)
{
    QString name;
    if (HasXsdSchemaBody(ref, name))
        return {};
    return name.isEmpty() ? u"в базе данных нет XSD-схемы формата этого документа"_s
                          : u"в базе данных нет текста XSD-схемы «%1»"_s.arg(name);
}

// Failures of type Exception while the schema is saved or applied are rethrown as EValidateErorr,
// the type ValidateLoaded catches. The messages keep "could not be checked" apart from "checked
// and did not pass".
void ValidateXMLDoc(const TXMLDocHelper &doc, const TDocDescriptorRef &ref)
{
    const QString unable = u"Нет возможности проверить документ на соответствие формату.\r"_s;
    if (const QString missing = loaderMissingSchema(ref); !missing.isEmpty()) {
        QString sentence = missing;
        // The reason starts in lower case because ValidateLoaded puts it after a colon; here it
        // opens a sentence.
        sentence[0] = sentence[0].toUpper();
        throw EValidateErorr(unable + sentence + u'.');
    }
    // A file of this check alone: two loads validating at once never read each other's schema.
    QTemporaryFile schema(QDir(ProgramTempDir()).filePath(u"base-XXXXXX.xsd"_s));
    if (!schema.open())
        throw EValidateErorr(unable + schema.errorString());
    // Opening created the file and fixed its name. Closed, it stays on disk until the object goes
    // out of scope, so the schema can be written and read by name until the function ends.
    schema.close();
    try {
        SaveXsdSchemaToFile(ref, schema.fileName());
    } catch (const Exception &error) {
        throw EValidateErorr(unable + error.Message());
    }
    TXMLParseError result;
    try {
        result = doc.ValidateAgainstSchema(schema.fileName());
    } catch (const Exception &error) {
        throw EValidateErorr(unable + u"Ошибка:%1\rВозможно установка \"MSXML Parser 4.0 Service "
                                      "Pack 2\" решит проблему."_s.arg(error.Message()));
    }
    // Here the check did run and the document broke the schema, so the message gives line,
    // position and reason.
    if (result.ErrorCode != 0)
        throw EValidateErorr(u"Документ не прошел проверку на соответствие формату.\rСтрока:%1; "
                             "Символ:%2; Ошибка: %3 "_s.arg(result.Line)
                                 .arg(result.LinePos)
                                 .arg(result.Reason));
}

void ValidateXMLFileBySchema(const QString &fileName, const TDocDescriptorRef &ref)
{
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, true);
    ValidateXMLDoc(doc, ref);
}

void ValidateXMLFileForDoc(const QString &fileName, int docId)
{
    ValidateXMLFileBySchema(fileName, GetDocDescriptorRef(docId));
}

// ---- the loader --------------------------------------------------------------------------------

TOrderLoader::TOrderLoader(bool checkDuplicates, bool validateAtLoading)
    : m_checkDuplicates(checkDuplicates)
    , m_validateAtLoading(validateAtLoading)
{}

// Defined here, where TXMLDocHelper is a complete type, as deleting m_doc requires.
TOrderLoader::~TOrderLoader() = default;

// Call it before Execute. The load then creates no document, transit or order row, writes the body
// under the ids given here, and Execute returns this docId.
void TOrderLoader::SetExistingDoc(int docId, int tranzitDocId)
{
    m_existingDoc = true;
    m_docId = docId;
    m_tranzitDocId = tranzitDocId;
}

// The parsed document lives in m_doc only while Load runs and is released on success and on
// failure alike. The result is the id that Write stored, or the one given to SetExistingDoc.
int TOrderLoader::Execute(const QString &fileName)
{
    m_fileName = fileName;
    m_warnings.clear();
    m_doc = std::make_unique<TXMLDocHelper>();
    m_doc->SetValidateOnParse(false);
    if (!m_doc->LoadFromFile(fileName, false) || m_doc->GetParseError().ErrorCode != 0) {
        // Copied before the reset, which destroys the helper that holds the parse error.
        const QString reason = m_doc->GetParseError().Reason;
        m_doc.reset();
        throw ELoadOrder(u"Некорректный xml-документ. (%1)"_s.arg(reason));
    }
    try {
        Load();
    } catch (...) {
        m_doc.reset();
        throw;
    }
    m_doc.reset();
    return m_docId;
}

// The first source found wins: a version attribute on the root hides a version element under it.
// TRANZIT_DOC_AGR_SELL counts as version "1" whatever it states. Orders do not come here, since
// Load reads theirs from the Document element.
QString TOrderLoader::GetDocVersion() const
{
    const TXMLNode root = m_doc->GetDocumentElement();
    if (root.NodeName().compare(u"TRANZIT_DOC_AGR_SELL"_s, Qt::CaseInsensitive) == 0)
        return u"1"_s;
    if (TXMLDocHelper::HasAttribute(root, u"version"_s))
        return TXMLDocHelper::GetAttribute(root, u"version"_s);
    const TXMLNode version = m_doc->SelectNode(root, u"version"_s, false, 1);
    if (version)
        return version.Text();
    throw ELoadOrder(u"%1 - отсутствует версия"_s.arg(kWrongFormat));
}

// Type, schema check and body plan are settled before the transaction or savepoint opens, so a
// document refused in those steps never reaches Write.
void TOrderLoader::Load()
{
    // A loader may be executed again; statements left from the previous file would otherwise be
    // run a second time by RunStatements.
    m_keyValues.clear();
    m_statements.clear();
    const TXMLNode root = m_doc->GetDocumentElement();
    m_loadKind = GetLoadKind(root.NodeName(), m_fileName);
    TXMLNode current = root;
    if (m_loadKind != 0) {
        m_version = GetDocVersion();
    } else {
        const TXMLNode amount = m_doc->SelectNode(root, u"Documents_amount"_s, false, 1);
        if (!amount)
            throw loaderMissing(u"Documents_amount"_s);
        // The text must be exactly "1": the code below reads one Document and one header.
        if (amount.Text() != u"1"_s)
            throw ELoadOrder(u"Не поддерживается загрузка нескольких поручений из одного документа "
                             "(файла)"_s);
        const TXMLNode document = m_doc->SelectNode(root, u"Document"_s, false, 1);
        if (!document)
            throw loaderMissing(u"Document"_s);
        if (!TXMLDocHelper::HasAttribute(document, u"version"_s))
            throw ELoadOrder(u"%1 - отсутствует версия"_s.arg(kWrongFormat));
        m_version = TXMLDocHelper::GetAttribute(document, u"version"_s);
        // From here current is the order's header, and PlanBody takes the element after it as the
        // body. That is why ORDER_HEADER has to be the first child element of Document.
        current = document.FirstChildElement();
        if (!current)
            throw loaderMissing(u"ORDER_HEADER"_s);
        if (current.NodeName().compare(u"ORDER_HEADER"_s, Qt::CaseInsensitive) != 0)
            throw ELoadOrder(
                u"В загружаемом документе ожидался блок [%1], а получен [%2].\rВозможно "
                "следует изменить порядок блоков в xml файле, чтобы он "
                "соответствовал формату."_s.arg(u"ORDER_HEADER"_s, current.NodeName()));
    }
    DetectDocType(root);
    // Only kind 1 is checked against its schema at loading; orders and owner registers go on
    // without it.
    if (m_loadKind == 1 && m_validateAtLoading)
        ValidateLoaded();
    // Must follow DetectDocType, which sets the body table, template id and reader that the plan
    // depends on.
    PlanBody(root, current);

    // Inside a caller's transaction (the receive run) a refusal must take back this load's rows
    // only, so that the caller may go on; on its own the load is one transaction.
    if (GetTarnTransaction().Depth() > 0) {
        TSavepointScope savepoint;
        Write(root, current);
        savepoint.Release();
    } else {
        TTransactionScope transaction;
        Write(root, current);
        transaction.Commit();
    }
}

// Finds the descriptor from the root's name or, for an order, from the text of order_t_id, and
// copies it into the fields that the later steps read.
void TOrderLoader::DetectDocType(TXMLNode root)
{
    QString key = root.NodeName();
    if (m_loadKind == 0) {
        const TXMLNode type = m_doc->SelectNode(root, u"ORDER_HEADER/order_t_id"_s);
        if (!type)
            throw loaderMissing(u"order_t_id"_s);
        key = type.Text();
    }
    TDocInfo info;
    if (!FindXMLDocType(m_loadKind, key, info, m_version))
        throw ELoadOrder(u"Не удалось определить тип документа"_s);
    m_xmlTemplateId = info.XmlTemplateId;
    m_bodyTable = info.BodyTable;
    m_isVersion = info.IsVersion;
    m_descriptorId = info.DescriptorId;
    m_orderDescId = info.OrderDescId;
    m_orderTypeId = info.OrderTypeId;
    // Owner registers (kind 2) and the typed kinds are read by their own kinds.
    if (loaderTemplateById(m_xmlTemplateId) == u"doc_unloader"_s || m_loadKind == 2) {
        // The reader is picked by the file, not by the version found above. Once it is set,
        // PlanBody plans nothing and Write hands the file to its LoadDoc.
        m_unloader = DocUnloaders().FindByFile(m_fileName);
        if (!m_unloader)
            throw ELoadOrder(u"Не найден загрузчик для документа"_s);
    }
}

void TOrderLoader::ValidateLoaded()
{
    // A schema the installation does not hold is no fault of the document: the check is passed
    // over, and said.
    if (const QString missing = loaderMissingSchema(TDocDescriptorRef{m_isVersion, m_descriptorId});
        !missing.isEmpty()) {
        const QString warning = u"Формат документа не проверен: "_s + missing;
        // LoadXMLIntoExistingDoc passes the warnings on; LoadXMLDocument returns just the id, so
        // on that path the log line is what remains.
        m_warnings << warning;
        WriteLog(warning + u" (файл "_s + QFileInfo(m_fileName).fileName() + u')');
        return;
    }
    try {
        ValidateXMLDoc(*m_doc, TDocDescriptorRef{m_isVersion, m_descriptorId});
    } catch (const EValidateErorr &error) {
        throw EValidateErorr(error.Message() +
                             u"\rДля анализа ошибок в XML документе используйте штатные средства."
                             "\rПодробнее об этом можно узнать в руководстве пользователя."_s);
    }
}

void TOrderLoader::PlanBody(TXMLNode root, TXMLNode current)
{
    // Without a body table there are no rows to plan, and a registered reader goes through the
    // file itself during Write.
    if (m_bodyTable.isEmpty() || m_unloader)
        return;
    // An order's body is the element right after ORDER_HEADER; for a transit document it is the
    // root, header included.
    const TXMLNode top = m_loadKind == 0 ? current.NextSiblingElement() : root;
    if (!top)
        throw loaderMissing(u"тело документа"_s);
    LoadBlock(top, loaderTemplateById(m_xmlTemplateId), m_bodyTable, true, {}, {}, {}, false, {},
              {});
}

// Parent rows go first: the document gives m_docId, the transit row m_tranzitDocId, and the
// version, body and file steps below refer to these ids.
void TOrderLoader::Write(TXMLNode root, TXMLNode current)
{
    if (!m_existingDoc) {
        m_docId = CreateDocumentHeader(root, current);
        // Kind 1 gets a row in tranzit_docs; orders and owner registers get one in orders.
        if (m_loadKind == 1) {
            CreateTranzitDoc();
            if (m_orderTypeId == u"4DLOTCH"_s) {
                ExecSQLFmt(u"update tranzit_docs set recipient_code = :c, contragent_code = :c "
                           "where tranzit_doc_id = :id"_s,
                           {{u"c"_s, u"ZA0000200000"_s}, {u"id"_s, m_tranzitDocId}});
            } else if (m_orderTypeId == u"2200"_s) {
                // For this type the recipient comes from the ORGANIZER_CODE system parameter, not
                // from the document.
                ExecSQLFmt(
                    u"update tranzit_docs set recipient_code = :c where tranzit_doc_id = :id"_s,
                    {{u"c"_s,
                      GetControlVar(u"SYS"_s, u"ORGANIZER_CODE"_s, {}, u"QVT000MOS000"_s, true)},
                     {u"id"_s, m_tranzitDocId}});
            }
        } else {
            InsertOrderRow(root, current);
        }
    }
    // Done for an existing document too, because the schema version was found from the file being
    // loaded now.
    SetTranzitDocVersion();
    if (!m_bodyTable.isEmpty()) {
        if (m_unloader)
            m_unloader->LoadDoc(m_fileName, m_docId, m_tranzitDocId);
        else
            RunStatements();
    } else if (!m_existingDoc) {
        // A new document of a type without a body table keeps the whole file as its content.
        StoreAsTransitFile();
    }
}

// Reads number and date, checks them and inserts the document row. An order's values come from its
// header element, node; those of kinds 1 and 2 are searched from the root.
int TOrderLoader::CreateDocumentHeader(TXMLNode root, TXMLNode node)
{
    if (m_existingDoc)
        return m_docId;
    QString number;
    QDateTime date;
    if (m_loadKind == 0) {
        // Checked before reading, so that the refusal can name the missing element.
        for (const QString &name : {u"contr_d_id"_s, u"createdate"_s}) {
            if (!m_doc->SelectNode(node, name, false, 1))
                throw loaderMissing(name);
        }
        number = m_doc->GetNodeValue(node, u"contr_d_id"_s, false);
        // The converted value is read back in one fixed form; a date that does not parse is
        // refused with the same message as a missing one.
        date = WallClockFromString(
            ValueToSQL(m_doc->GetNodeValue(node, u"createdate"_s, false), u"DATE"_s).toString(),
            u"yyyy-MM-dd HH:mm:ss"_s);
        if (!date.isValid())
            throw loaderMissing(u"createdate"_s);
    } else {
        TXMLNode num = m_doc->SelectNode(root, u"DOC_NUM"_s);
        if (!num)
            num = m_doc->SelectNode(root, u"header/doc_num"_s);
        if (!num)
            throw ELoadOrder(u"В документе отсутствует исходящий номер"_s);
        number = num.Text();
        // The first path present in the document wins. The bare header/doc_date must stay last: it
        // exists whenever one of its children does and would hide the more exact entries.
        const std::pair<QString, QString> dates[] = {
            {u"DOC_DATE"_s, u"DATE"_s},
            {u"header/doc_date/Dt"_s, u"DATE"_s},
            {u"header/doc_date/DtTm"_s, u"DTTM"_s},
            {u"header/doc_date/date"_s, u"DATE"_s},
            {u"header/doc_date/datetime"_s, u"DATETIME"_s},
            {u"header/doc_date"_s, u"DATE"_s},
        };
        bool found = false;
        for (const auto &[path, type] : dates) {
            const TXMLNode element = m_doc->SelectNode(root, path);
            if (!element)
                continue;
            QString text = element.Text();
            // Swaps the one character before the time for a blank: "2024-03-05T14:30:00" has 19
            // characters, so the first 10 and the last 8 give "2024-03-05 14:30:00". The text must
            // end in a time of exactly eight characters, with no zone or fraction.
            if (type == u"DTTM"_s)
                text = text.left(text.size() - 9) + u' ' + text.right(8);
            date = WallClockFromString(
                ValueToSQL(text, type == u"DATE"_s ? u"DATE"_s : u"DATETIME"_s).toString(),
                u"yyyy-MM-dd HH:mm:ss"_s);
            found = true;
            break;
        }
        if (!found)
            throw ELoadOrder(u"В документе отсутствует исходящее дата/время"_s);
    }
    // Kind 1 skips both checks below, on the characters of the number and on duplicates.
    if (m_loadKind != 1) {
        // A start for automation lifts the rule on characters only; the duplicate check still
        // applies.
        if (!StartedForAutomation() && !IsValidDocNumber(number))
            throw ELoadOrder(
                u"Исходящий номер документа может содержать только следующие символы: "
                "\r0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.,-()'+:?\r\n"_s);
        // Only the calendar day is compared: the same number at another hour of that day still
        // counts as a duplicate.
        if (m_checkDuplicates && !IsOrderNumberUnique(number, m_orderTypeId, 0, date.date()))
            throw ELoadOrder(
                u"Документ с таким номером и датой формирования уже есть в базе данных"_s);
    }
    // An owner register, kind 2, is stored as an order, in line with its row in orders.
    const int docId = InsertDocument(m_loadKind == 1 ? TDocType::dtTranzit : TDocType::dtOrder,
                                     number, GetImportDocStatus(), date);
    AddChangeLog(docId, loaderUserId(), u"CREATEDOC"_s, {}, {}, {}, {}, {});
    return docId;
}

void TOrderLoader::CreateTranzitDoc()
{
    // The insert returns the new row's id in the same statement. A fresh GUID starts a
    // conversation of its own for each document created here.
    m_tranzitDocId =
        GetSQLValueFmt(u"insert into tranzit_docs (doc_id, order_desc_id, is_current, "
                       "conversation_id, originator_code, store_in_qvt, encrypted, "
                       "delivery_timed_out) values (:d, :od, 'Y', :c, :o, 'Y', 'N', 'N') "
                       "returning tranzit_doc_id"_s,
                       {{u"d"_s, m_docId},
                        {u"od"_s, m_orderDescId},
                        {u"c"_s, CreateGUIDString()},
                        {u"o"_s, GetOwnCode()}})
            .toInt();
}

// For an owner register node is the root, because Load moves current to a header only for kind 0.
// Of the three dates createdate is converted as a date, the other two as date and time.
void TOrderLoader::InsertOrderRow(TXMLNode, TXMLNode node)
{
    const auto text = [&](const QString &name) { return m_doc->GetNodeValue(node, name, false); };
    ExecSQLFmt(u"insert into orders (doc_id, deposit_c, contrag_c, contr_d_id, createdate, "
               "execute_dt, expirat_dt, order_desc_id, created_by) values (:d, :dc, :cc, :n, "
               ":cd, :ed, :xd, :od, :u)"_s,
               {{u"d"_s, m_docId},
                {u"dc"_s, text(u"deposit_c"_s)},
                {u"cc"_s, text(u"contrag_c"_s)},
                {u"n"_s, text(u"contr_d_id"_s)},
                {u"cd"_s, ValueToSQL(text(u"createdate"_s), u"DATE"_s)},
                {u"ed"_s, ValueToSQL(text(u"execute_dt"_s), u"DATETIME"_s)},
                {u"xd"_s, ValueToSQL(text(u"expirat_dt"_s), u"DATETIME"_s)},
                {u"od"_s, m_orderDescId},
                {u"u"_s, loaderUserId()}});
}

void TOrderLoader::SetTranzitDocVersion()
{
    // m_descriptorId is a doc_version_id only when m_isVersion is set; otherwise it holds the
    // order descriptor's id, which must not land in this column.
    if (m_isVersion)
        ExecSQLFmt(u"update tranzit_docs set doc_version_id = :v where tranzit_doc_id = :id"_s,
                   {{u"v"_s, m_descriptorId}, {u"id"_s, m_tranzitDocId}});
}

void TOrderLoader::StoreAsTransitFile()
{
    // The file type and the link in tranzit_files_dtl are what docXmlCopyAttachedFile searches by,
    // so a later export of this document copies the stored file and renders nothing.
    const qint64 fileId = AddToFiles(m_fileName, u"TRZT_PRM"_s, false, false);
    ExecSQLFmt(u"insert into doc_file (doc_id, file_id, relation_type) values (:d, :f, "
               "'TRNZT_FILE')"_s,
               {{u"d"_s, m_docId}, {u"f"_s, fileId}});
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, store_in_qvt) values "
               "(:f, :t, 'N')"_s,
               {{u"f"_s, fileId}, {u"t"_s, m_tranzitDocId}});
}

// Runs the planned statements in list order, which must be kept: an update expects the row that
// its enclosing block's insert has written. Each distinct text is prepared once and reused for
// later rows.
void TOrderLoader::RunStatements()
{
    // With false Qt hands over the connection as it stands and does not try to open it.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    QHash<QString, QSqlQuery> prepared;
    auto it = prepared.end();
    for (TLoaderStatement &statement : m_statements) {
        // Neighbouring statements often share their text, so the last query is tried before the
        // hash is searched.
        if (it == prepared.end() || it.key() != statement.Sql)
            it = prepared.find(statement.Sql);
        if (it == prepared.end()) {
            QSqlQuery query(db);
            if (!query.prepare(statement.Sql))
                throw EDatabaseError(query.lastError().text(), statement.Sql);
            it = prepared.insert(statement.Sql, std::move(query));
        }
        // The place was left empty at planning, since a new document has no id until Write has
        // created its header. A negative IdAt means there is no id to fill in.
        if (statement.IdAt >= 0)
            statement.Values[statement.IdAt] = statement.DocIdOnly ? m_docId : GetID();
        // Values are bound by position and replace those of the query's previous run, so each
        // statement must carry as many values as its text has marks.
        for (qsizetype i = 0; i < statement.Values.size(); ++i)
            it->bindValue(int(i), statement.Values.at(i));
        if (!it->exec())
            throw EDatabaseError(it->lastError().text(), statement.Sql);
    }
}

// ---- entry points -----------------------------------------------------------------------------

static bool loaderValidateAtLoading()
{
    // Only the exact text "YES", in capitals, turns the check on.
    return GetControlVar(u"SYS"_s, u"VALIDATE_AT_LOADING"_s, {}) == u"YES"_s;
}

int LoadXMLDocument(const QString &fileName, bool checkDuplicates)
{
    TOrderLoader loader(checkDuplicates, loaderValidateAtLoading());
    return loader.Execute(fileName);
}

int LoadXMLIntoExistingDoc(int docId, int tranzitDocId, const QString &fileName,
                           QStringList *warnings)
{
    // The true has no effect on the header: CreateDocumentHeader, with its duplicate check, is not
    // called for an existing document.
    TOrderLoader loader(true, loaderValidateAtLoading());
    loader.SetExistingDoc(docId, tranzitDocId);
    const int loaded = loader.Execute(fileName);
    // Appended to what the caller's list already holds; when Execute throws, nothing is added.
    if (warnings)
        *warnings << loader.Warnings();
    return loaded;
}

// Installs LoadXMLDocument as a plain function; each call through it makes a loader of its own, so
// no loader state passes from one file to the next.
void RegisterXmlLoader()
{
    SetDocumentLoader(&LoadXMLDocument);
}

} // namespace tarn
