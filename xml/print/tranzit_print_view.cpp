/*
 * Builds a print folder for a transit document and passes its files to the shell's preview hook.
 * ShowXMLDocument checks the hook, then PrepareXmlPrintFolder exports the document, saves its
 * template and, for registrar, RDC and RZQ types, checks the document and adds the companion
 * files. The helpers share no state in memory: they work through files, loading one, changing it
 * and saving it under the same name. So the order counts: export first, then the check, then the
 * enrichment, then the copy that may stand in for the covering letter.
 */
#include "tranzit_print_view.h"

#include <foundation/text/bcd.h>
#include <xml/checks/registrar_doc_errors.h>
#include <xml/templates/doc_to_xml_file.h>
#include <xml/templates/order_loader.h>
#include <xml/xml_doc_helper.h>
#include <xml/xml_file_utils.h>
#include <xml/xml_node.h>

#include <documents/filestore/file_store.h>
#include <documents/lookups/stored_templates.h>
#include <documents/store/doc_orders.h>
#include <documents/store/doc_rows.h>
#include <documents/store/tranzit_doc_rows.h>
#include <foundation/core/program_temp_dir.h>
#include <foundation/data/column_info.h>
#include <foundation/dm/data_module.h>
#include <foundation/services/message_service.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>
#include <xml/print/html_preview_services.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString MakeXmlPrintFolder()
{
    // Made at once: another print may look for a free name meanwhile.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // mkdir returns false for a folder that already exists, so success means this call made
        // it. If another print takes the name first, the next round asks for a new one.
        QString folder = GetUniqueFileName(ProgramTempDir() + u"/PRINT/"_s);
        if (QDir().mkdir(folder))
            return folder.endsWith(u'/') ? folder : folder + u'/';
    }
    // Also reached when the temporary folder is missing or not writable, since mkdir creates no
    // parent folders and fails the same way on all 100 attempts.
    throw EFileError(u"Не удалось создать папку печати в «%1»."_s.arg(ProgramTempDir()));
}

QString GetXMLPrintTitle(int docId)
{
    // The joins are inner ones, so a missing order descriptor or order code gives an empty title
    // too, just as a missing current version does.
    TQuerySlot row;
    row.Open(u"select d.doc_num, d.doc_date, oc.order_name "
             "from documents d inner join tranzit_docs td on d.doc_id = td.doc_id "
             "inner join order_descriptors od on td.order_desc_id = od.order_desc_id "
             "inner join order_codes oc on od.order_type_id = oc.order_type_id "
             "where d.doc_id = :doc_id and td.is_current = 'Y'"_s,
             {{u"doc_id"_s, docId}});
    if (IsEmptyDS(row.Query()))
        return {};
    // The catalog keeps one name per order type: no alternative name to prefer.
    const QString name = row->GetStr(u"order_name"_s).trimmed();
    const QDateTime date = row->FieldByName(u"doc_date"_s).AsDateTime();
    // The three values go in with a single arg call, so a "%2" inside an order name stays plain
    // text. Number 15 of 1 March 2024 gives "<name> №15 от 01.03.2024&bСтр. &p из &P"; the & codes
    // are left for the preview.
    return u"%1 №%2 от %3&bСтр. &p из &P"_s.arg(name, row->GetStr(u"doc_num"_s).trimmed(),
                                              date.date().toString(u"dd.MM.yyyy"_s));
}

// The dictionaries' sources: code constants, each read only when its table is there.
struct TPrintDictSource
{
    // The table whose presence decides whether Sql is used. It may differ from what Sql reads:
    // partad_dicts stands for the view v_partad_dicts.
    QString Table;
    // Must select field_name, field_value and display_value in this order, because union matches
    // columns by position.
    QString Sql;
};

// Reads the sources with one sorted query and starts a new dict element whenever the dictionary
// name changes.
void WriteDictionariesXML(const QString &fileName)
{
    // A new source needs a field_name of its own: rows of two sources with the same name would end
    // up in one dict.
    const TPrintDictSource sources[] = {
        {u"partad_dicts"_s,
         u"select partad_dict_id as field_name, partad_code as field_value, "
         "display_value from v_partad_dicts where base_qvt_code = 'N'"_s},
        {u"countries"_s, u"select 'COUNTRIES' as field_name, country_code as field_value, "
                         "short_name as display_value from countries"_s},
        {u"depo_reregistration_dtls_code"_s,
         u"select 'RRPD' as field_name, code as field_value, description as display_value "
         "from depo_reregistration_dtls_code"_s},
        {u"depo_place_of_settlement_type"_s,
         u"select 'PLST' as field_name, code as field_value, description as display_value "
         "from depo_place_of_settlement_type"_s},
        {u"depo_initiating_party_role"_s,
         u"select 'INPR' as field_name, code as field_value, description as display_value "
         "from depo_initiating_party_role"_s},
        {u"depo_settlement_transaction_type"_s,
         u"select 'STTT' as field_name, code as field_value, description as display_value "
         "from depo_settlement_transaction_type"_s},
    };
    // With false Qt hands back the connection as it is and does not try to open it.
    const QSqlDatabase db = QSqlDatabase::database(DU()->Connection(), false);
    QStringList parts;
    for (const TPrintDictSource &source : sources) {
        // One absent table would make the whole union statement fail, so its part is left out
        // beforehand.
        if (TableExists(db, source.Table))
            parts << source.Sql;
    }
    TXMLDocHelper doc;
    doc.NewDocument(u"tarn_dicts"_s, false, false);
    // With no parts the statement would read "from () dicts", which is not valid SQL. The file is
    // then saved with its bare root, so the template still finds it.
    if (!parts.isEmpty()) {
        TQuerySlot rows;
        // The grouping below relies on this sort: it brings the rows of one dictionary together.
        // The union also drops rows equal in all three columns.
        rows.Open(u"select field_name, field_value, display_value from ("_s +
                  parts.join(u" union "_s) + u") dicts order by field_name, field_value"_s);
        QString current;
        TXMLNode dict;
        PreScan(&rows.Query());
        while (Scan(rows.Query())) {
            const QString name = rows->GetStr(u"field_name"_s).trimmed();
            // Rows named COUNTRIES, COUNTRIES, INPR open two dicts, at the first and third row.
            // The null test covers a first row with an empty name, which would equal the initial
            // current. Names are compared before upper-casing, so a difference in case alone
            // starts another dict.
            if (dict.IsNull() || name != current) {
                current = name;
                dict = doc.AppendElement(doc.GetDocumentElement(), u"dict"_s);
                TXMLDocHelper::SetAttribute(dict, u"name"_s, name.toUpper());
            }
            TXMLNode item = doc.AppendElement(dict, u"item"_s);
            TXMLDocHelper::SetAttribute(item, u"name"_s, rows->GetStr(u"field_value"_s).trimmed());
            item.SetText(rows->GetStr(u"display_value"_s).trimmed());
        }
    }
    doc.SaveToFile(fileName);
}

// The type is compared exactly, including case and blanks, so callers must pass the code as
// stored. The paths leave out the root element's name.
QStringList AmountWordsPaths(const QString &orderTypeId)
{
    if (orderTypeId == u"4RESTR01"_s)
        return {u"transaction/quantity/units"_s, u"transaction/settlement_amount/amount"_s};
    if (orderTypeId == u"4RESTR02"_s)
        return {u"statement/quantity/units"_s, u"confirmation/transaction/quantity/units"_s,
                u"confirmation/transaction/settlement_amount/amount"_s};
    if (orderTypeId == u"5RESTR03"_s)
        return {u"security_balance/total/units"_s, u"security_balance/blocked/quantity/units"_s};
    if (orderTypeId == u"5RESTR04"_s)
        return {u"security_transactions/opening_balance/units"_s,
                u"security_transactions/closing_balance/units"_s,
                u"security_transactions/transactions/transaction/quantity/units"_s,
                u"security_transactions/transactions/transaction/settlement_amount/amount"_s};
    if (orderTypeId == u"5RESTR05"_s)
        return {u"transaction_processing/transaction/quantity/units"_s,
                u"transaction_processing/transaction/settlement_amount/amount"_s};
    if (orderTypeId == u"5RESTR06"_s)
        return {u"rejected_transaction/transaction_processing/transaction/quantity/units"_s,
                u"rejected_transaction/transaction_processing/transaction/settlement_amount/"
                "amount"_s};
    if (orderTypeId == u"5RESTR09"_s)
        return {u"registered_shareholders/security_balance/total/units"_s,
                u"registered_shareholders/security_balance/blocked/quantity/units"_s};
    if (orderTypeId == u"4CUST01"_s || orderTypeId == u"4CUST10"_s)
        return {u"transaction/quantity/units"_s};
    // These three types share one list, which spans balance, transaction and rejection sections
    // alike.
    if (orderTypeId == u"5CUST03"_s || orderTypeId == u"5CUST04"_s ||
        orderTypeId == u"5CUST06"_s)
        return {u"security_balance/security/nominal_value/amount"_s,
                u"security_balance/total/units"_s,
                u"security_balance/blocked/quantity/units"_s,
                u"security_transactions/transactions/transaction/quantity/units"_s,
                u"security_transactions/transactions/transaction/settlement_amount/amount"_s,
                u"security_transactions/transactions/processing_info/quantity/units"_s,
                u"security_transactions/security/nominal_value/quantity/units"_s,
                u"security_transactions/opening_balance/units"_s,
                u"security_transactions/closing_balance/units"_s,
                u"rejected_transaction/transaction_processing/transaction/quantity/units"_s,
                u"rejected_transaction/transaction_processing/settlement_amount/amount"_s,
                u"rejected_transaction/transaction_processing/processing_info/quantity/units"_s,
                u"rejected_transaction/transaction_processing/transaction/settlement_amount/"
                "amount"_s};
    if (orderTypeId == u"3RZQ01"_s || orderTypeId == u"3RZQ02"_s)
        return {u"statement/quantity/units"_s};
    if (orderTypeId == u"3RZQ03"_s || orderTypeId == u"3RZQ04"_s)
        return {u"transaction/quantity/units"_s, u"transaction/settlement_amount/amount"_s,
                u"trade_info/deal_price/amount"_s};
    if (orderTypeId == u"3RZQ05"_s || orderTypeId == u"3RZQ07"_s || orderTypeId == u"3RZQ09"_s)
        return {u"transaction_processing/transaction/quantity/units"_s};
    if (orderTypeId == u"3RZQ06"_s)
        return {u"rejected_transaction/transaction_processing/transaction/quantity/units"_s};
    if (orderTypeId == u"3RZQ08"_s)
        return {u"security_balance/total/units"_s,
                u"sub_account_balance/security_balance/total/units"_s,
                u"sub_account_balance/security_balance/blocked/quantity/units"_s};
    if (orderTypeId == u"3RZQ10"_s)
        return {u"list_of_accounts/security_balance/total/units"_s};
    // The empty list tells AddAmountWordsForType to leave the file alone.
    return {};
}

void AddAmountWordsForType(const QString &fileName, const QString &orderTypeId)
{
    const QStringList paths = AmountWordsPaths(orderTypeId);
    // Source and target are the same file, so the words are written into the print copy itself.
    if (!paths.isEmpty())
        AddAmountsInWords(fileName, fileName, paths);
}

// The participant's name as an attribute of the node holding its code; '' for an unknown code.
static void trzNameParty(TXMLDocHelper &doc, const QString &path)
{
    const TXMLNode node = doc.SelectNode(doc.GetDocumentElement(), path);
    // A document may lack this party; then no query is run and nothing is added.
    if (node.IsNull())
        return;
    TQuerySlot person;
    // The code is text from the document, so it is bound as a parameter and not built into the
    // SQL.
    person.Open(u"select name from persons where person_code = :code"_s,
                {{u"code"_s, node.Text().trimmed()}});
    // The attribute is set for an unknown code as well, with an empty value.
    TXMLDocHelper::SetAttribute(node, u"name"_s,
                                IsEmptyDS(person.Query()) ? QString()
                                                          : person->GetStr(u"name"_s).trimmed());
}

static void trzEnrich2200(TXMLDocHelper &doc)
{
    // Code "5" is the one letter code with a text here. Another code gets an empty name, and a
    // document without letter_code gets no attribute for it.
    trzNameParty(doc, u"debtor/code"_s);
    if (const TXMLNode letter = doc.SelectNode(doc.GetDocumentElement(), u"letter_code"_s))
        TXMLDocHelper::SetAttribute(letter, u"name"_s,
                                    letter.Text().trimmed() == u"5"_s
                                        ? u"индивидуальные заявки Покупателей"_s
                                        : QString());
}

// The leg's sum as an exact decimal; nothing when absent or no number.
static std::optional<TBcd> trzLegSum(const TXMLDocHelper &doc, const QString &path)
{
    // An absent leg and an unreadable sum both give nothing, so the caller has one failure case to
    // handle.
    const TXMLNode node = doc.SelectNode(doc.GetDocumentElement(), path);
    if (node.IsNull())
        return std::nullopt;
    return TBcd::FromText(node.Text().trimmed());
}

static void trzEnrich2201(TXMLDocHelper &doc)
{
    // Names and spread are set before the date is looked at, so a document without a usable date
    // still gets them.
    trzNameParty(doc, u"seller/dep_code"_s);
    trzNameParty(doc, u"buyer/dep_code"_s);
    const TXMLNode root = doc.GetDocumentElement();
    if (const TXMLNode first = doc.SelectNode(root, u"first_part"_s)) {
        const std::optional<TBcd> a = trzLegSum(doc, u"first_part/sum"_s);
        const std::optional<TBcd> b = trzLegSum(doc, u"scnd_part/sum"_s);
        // The message is the default value of the attribute: if either sum is missing, the print
        // shows this text in place of the number.
        QString spread = u"Не удалось вычислить ставку РЕПО!"_s;
        if (a && b) {
            const TBcd difference = *a - *b;
            // The spread has no sign: legs of 1000.50 and 1002.75 differ by -2.25 and give 2.25.
            // Decimal arithmetic keeps binary rounding errors out of the printed figure.
            spread = (difference < TBcd() ? -difference : difference).RoundedTo(4).ToText();
        }
        TXMLDocHelper::SetAttribute(first, u"pmn"_s, spread);
    }
    QDate date;
    // The date node wins if present, even when its text cannot be read; datetime is tried just
    // when there is no date node. Its format expects a blank between date and time, so a "T" there
    // gives an invalid date.
    if (const TXMLNode day = doc.SelectNode(root, u"header/doc_date/date"_s))
        date = QDate::fromString(day.Text().trimmed(), u"yyyy-MM-dd"_s);
    else if (const TXMLNode moment = doc.SelectNode(root, u"header/doc_date/datetime"_s))
        date = QDateTime::fromString(moment.Text().trimmed(), u"yyyy-MM-dd hh:mm:ss"_s).date();
    if (!date.isValid())
        return;
    // The next calendar day, with weekends and holidays not skipped: 2024-02-29 gives 2024-03-01,
    // and Friday 2024-03-01 gives Saturday 2024-03-02.
    if (const TXMLNode second = doc.SelectNode(root, u"scnd_part"_s))
        TXMLDocHelper::SetAttribute(second, u"scnd_part_date"_s,
                                    date.addDays(1).toString(u"yyyy-MM-dd"_s));
}

void EnrichRepoDocument(const QString &fileName, const QString &orderTypeId)
{
    // Other types leave this null, and their file is then neither loaded nor rewritten.
    void (*enrich)(TXMLDocHelper &) = orderTypeId == u"2200"_s   ? &trzEnrich2200
                                      : orderTypeId == u"2201"_s ? &trzEnrich2201
                                                                 : nullptr;
    if (!enrich)
        return;
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    // Thrown before anything is saved, so the file on disk stays as it was. The enrichers use the
    // root element without testing it and depend on this check.
    if (!doc.LoadFromFile(fileName, false) || doc.GetDocumentElement().IsNull())
        throw Exception(u"XML версия документа имеет неизвестный фомат!"_s);
    enrich(doc);
    doc.SaveToFile(fileName);
}

bool WriteCoverLetterInfo(int docId, const QString &fileName)
{
    // The latest letter is the one with the highest file_id among both relation types. An
    // aggregate query returns a row even when nothing matches, so a document without a letter
    // shows as null and not as an empty result.
    const QVariant letter = GetSQLValueFmt(
        u"select max(file_id) as id from doc_file "
        "where relation_type in ('CVR_LET', 'CVR_L_IN') and doc_id = :doc_id"_s,
        {{u"doc_id"_s, docId}});
    if (letter.isNull() || letter.toLongLong() <= 0)
        return false;
    // The letter is put under its final name first; the XML part below loads it from there and
    // saves it back.
    ExtractStoredFile(letter.toLongLong(), fileName, true, true);

    // Signers of the current version's files that are no known participant, in file order.
    QList<std::pair<QString, QString>> signers;
    {
        TQuerySlot rows;
        // The sort fixes which signer comes first, and that one is also written on the originator
        // node below.
        rows.Open(u"select ifs.surname, ifs.organization_name from tranzit_docs td "
                  "inner join tranzit_files_dtl tfd on td.tranzit_doc_id = tfd.tranzit_doc_id "
                  "inner join imp_files_signs ifs on tfd.file_id = ifs.file_id "
                  "where td.doc_id = :doc_id and td.is_current = 'Y' and ifs.person_code is null "
                  "order by ifs.file_id, ifs.sign_no"_s,
                  {{u"doc_id"_s, docId}});
        PreScan(&rows.Query());
        while (Scan(rows.Query())) {
            const std::pair<QString, QString> signer{
                rows->GetStr(u"surname"_s).trimmed(),
                rows->GetStr(u"organization_name"_s).trimmed()};
            // One entry per signer, as the names map of the letter has it.
            bool known = false;
            // The surname alone is the key. If Ivanov of A is followed by Ivanov of B, the list
            // keeps one entry, with organization A.
            for (const auto &each : std::as_const(signers))
                known = known || each.first == signer.first;
            if (!known)
                signers << signer;
        }
    }
    // Both stay empty when there is no current version; the name attributes are written all the
    // same.
    QString originatorName;
    QString recipientName;
    {
        TQuerySlot names;
        // Outer joins keep the row when one party's code is unknown, so the other party's name is
        // still found.
        names.Open(u"select tc1.name as originator_name, tc2.name as recipient_name "
                   "from tranzit_docs td "
                   "left outer join tranzit_contragents tc1 on td.originator_code = tc1.person_code "
                   "left outer join tranzit_contragents tc2 on td.recipient_code = tc2.person_code "
                   "where td.doc_id = :doc_id and td.is_current = 'Y'"_s,
                   {{u"doc_id"_s, docId}});
        if (!IsEmptyDS(names.Query())) {
            originatorName = names->GetStr(u"originator_name"_s).trimmed();
            recipientName = names->GetStr(u"recipient_name"_s).trimmed();
        }
    }

    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    doc.LoadFromFile(fileName, true);
    const TXMLNode root = doc.GetDocumentElement();
    if (const TXMLNode originator = doc.SelectNode(root, u"ORIGINATOR/CONTRAGENT"_s)) {
        TXMLDocHelper::SetAttribute(originator, u"name"_s, originatorName);
        // Without such signers the originator gets its name alone, with no signer attributes and
        // no CERTS element.
        if (!signers.isEmpty()) {
            TXMLDocHelper::SetAttribute(originator, u"surname"_s, signers.first().first);
            TXMLDocHelper::SetAttribute(originator, u"organization_name"_s,
                                        signers.first().second);
            // CERTS repeats the first signer: with two signers the attributes hold the first and
            // CERTS holds two CERT elements.
            const TXMLNode certs = doc.AppendElement(originator, u"CERTS"_s);
            for (const auto &[surname, organization] : std::as_const(signers)) {
                const TXMLNode cert = doc.AppendElement(certs, u"CERT"_s);
                doc.AppendElement(cert, u"SURNAME"_s).SetText(surname);
                doc.AppendElement(cert, u"ORGANIZATION_NAME"_s).SetText(organization);
            }
        }
    }
    if (const TXMLNode recipient = doc.SelectNode(root, u"RECIPIENT/CONTRAGENT"_s))
        TXMLDocHelper::SetAttribute(recipient, u"name"_s, recipientName);
    doc.SaveToFile(fileName);
    return true;
}

void SaveRegistrarDocErrors(int docId, const QString &fileName, const QString &extraError,
                            bool always)
{
    TRegistrarDocErrors errors;
    const int version = GetCurrentTranzitDocId(docId);
    // Without a current version there are no stored results to load, and the file can carry
    // extraError alone.
    if (version > 0)
        errors.LoadFromDB(version);
    // Has to come before the severity test, or the extra error would not count when deciding
    // whether to write the file.
    if (!extraError.isEmpty())
        errors.AddError(extraError, 2, 1);
    if (errors.MaxSeverity() == 0 && !always)
        return;
    TXMLDocHelper doc;
    doc.SetValidateOnParse(false);
    // The literal supplies the encoding declaration and the empty root that the elements below are
    // added to.
    doc.LoadFromString(u"<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\r\n<error></error>"_s);
    // The local time of writing this file, not the time when the stored checks were made.
    doc.AppendElement(doc.GetDocumentElement(), u"time"_s)
        .SetText(QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
    errors.WriteDescriptions(doc);
    doc.SaveToFile(fileName);
}

// Footer is filled last, so a false return leaves it as the caller passed it, while the folder and
// the files written so far remain.
bool PrepareXmlPrintFolder(int docId, TXmlPrintFolder &print)
{
    const QString orderTypeId = GetOrderTypeId(docId);
    print.Folder = MakeXmlPrintFolder();
    print.Document = print.Folder + u"~file.xml"_s;
    print.Template = print.Folder + u"template.xsl"_s;
    DocToXMLFile(docId, print.Document, false);
    SaveDocPrintTemplate(docId, print.Template, print.Folder + u"style_def.css"_s);
    if (IsRegistrarDocType(orderTypeId) || IsRDCDocType(orderTypeId) ||
        IsRZQDocType(orderTypeId)) {
        // Stays empty when the check passes, and SaveRegistrarDocErrors then adds no error of its
        // own.
        QString errorText;
        try {
            // Checks the document as exported, before words and names are added, so those
            // additions cannot cause a mismatch. Exceptions of other kinds are not caught here and
            // end the print.
            ValidateXMLFileForDoc(print.Document, docId);
        } catch (const EValidateErorr &e) {
            if (!LogYesNoMsg(
                    e.Message() +
                    u"\rДля анализа ошибок в экранной форме ZOZADa нажмите кнопку \"Проверить\"."
                    "\rДля анализа ошибок в XML документе выгрузите документ (меню Документы -> "
                    "Выгрузить) и используйте штатные средства. Подробнее см. в Руководстве "
                    "пользователя.\rПродолжить печать документа?"_s))
                return false;
            // The user's consent does not hide the failure: this text goes into error.xml. An RZQ
            // document gets it as it stands, the registrar and RDC types with " ПАРТАД" at the
            // end.
            errorText = u"Документ не соответствует формату"_s;
            if (!IsRZQDocType(orderTypeId))
                errorText += u" ПАРТАД"_s;
        }
        // At most one of these two calls changes the file, as "2200" and "2201" have no amount
        // paths.
        AddAmountWordsForType(print.Document, orderTypeId);
        EnrichRepoDocument(print.Document, orderTypeId);
        WriteDictionariesXML(print.Folder + u"tarn_dicts.xml"_s);
        const QString letter = print.Folder + u"winf.xml"_s;
        // Must follow the enrichment, because without a letter the enriched document itself
        // becomes winf.xml. QFile::copy refuses to overwrite, which holds here since the folder is
        // new and a false result means nothing was written.
        if (!WriteCoverLetterInfo(docId, letter) && !QFile::copy(print.Document, letter))
            throw EFileError(u"Не удалось записать файл «%1»."_s.arg(letter));
        // Passing true makes error.xml exist for a document without results too; it then holds
        // just the time.
        SaveRegistrarDocErrors(docId, print.Folder + u"error.xml"_s, errorText, true);
    }
    print.Footer = GetXMLPrintTitle(docId);
    return true;
}

void ShowXMLDocument(int docId, bool preview)
{
    // Tested before any folder or file is made, so an unset hook leaves nothing behind.
    const auto &show = HTMLPreviewServices().ShowHTMLPreview;
    if (!show)
        throw EInfoException(u"Этот тип документов пока не поддерживает просмотр ;("_s);
    TXmlPrintFolder print;
    // The user has already answered No to the question, so the view ends without a further
    // message.
    if (!PrepareXmlPrintFolder(docId, print))
        return;
    // A dealer's report is shown with the main window's toolbar that makes the dealer report.
    const auto &toolbar = HTMLPreviewServices().DealerReportToolbar;
    // The hook is tested first, so the order type is not queried when no toolbar can be lent.
    // Other types get null, and the lending hook may return null itself.
    show(print.Document, print.Template, preview, print.Footer,
         toolbar && GetOrderTypeId(docId) == u"5CBROTCH"_s ? toolbar() : nullptr);
}

} // namespace tarn
