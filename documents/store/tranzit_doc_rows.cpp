/*
 * Finds and maintains the transit versions of documents: a document id leads to its current
 * version, and a version id leads back to the document or on to its files. Queries opened here use
 * a slot of their own, so one function can call another while its rows are open. GetCurType also
 * goes through the document slot, by way of GetOrderTypeId. The writers open no transaction, so
 * grouping their statements with other changes is up to the caller.
 */
#include "tranzit_doc_rows.h"

#include "doc_rows.h"

#include <documents/filestore/file_store.h>
#include <documents/lookups/system_params.h>
#include <documents/services/exchange_services.h>
#include <foundation/dm/data_module.h>
#include <foundation/system/file_utils.h>
#include <platform/core/exceptions.h>

#include <QDir>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int GetCurrentTranzitDocId(int docId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select tranzit_doc_id from tranzit_docs "
                                 "where is_current = 'Y' and doc_id = :doc_id"_s,
                                 {{u"doc_id"_s, docId}});
    // No row and several rows both fail this test, so the caller never gets an arbitrary one of
    // several versions.
    return query.RecordCount() == 1 ? query.GetInt(u"tranzit_doc_id"_s) : -1;
}

int GetTranzitDocDocId(int tranzitDocId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select doc_id from tranzit_docs where tranzit_doc_id = :id"_s,
                                 {{u"id"_s, tranzitDocId}});
    if (query.IsEmpty())
        throw Exception(u"Недействительный tranzit_doc_id=%1"_s.arg(tranzitDocId));
    return query.GetInt(u"doc_id"_s);
}

QString MakeOperationReference(int docId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select d.doc_id, d.doc_date, td.originator_code from documents d "
                                 "inner join tranzit_docs td on td.doc_id = d.doc_id "
                                 "where d.doc_id = :doc_id"_s,
                                 {{u"doc_id"_s, docId}});
    if (query.IsEmpty())
        throw Exception(u"Недостаточно данных для генерации референса операции!"_s);
    // rightJustified only pads, so right(3) below does the cutting: id 7 gives "007", id 12345
    // gives "345".
    const QString id = QString::number(query.GetInt(u"doc_id"_s)).rightJustified(3, u'0');
    // Originator "ABCDEFGHIJ", 5 March 2021 and id 7 give "ABCDEFG" + "050321" + "007".
    return query.GetStr(u"originator_code"_s).left(7) +
           query.GetDateTime(u"doc_date"_s).toString(u"ddMMyy"_s) + id.right(3);
}

QString NewTranzitSendName()
{
    // Tested before the call, so a hook that was not set ends in a readable exception.
    const auto &name = ExchangeServices().GetTypedFileName;
    if (!name)
        throw Exception(u"Формирование имен файлов не подключено"_s);
    return name(u"TRZT"_s, u"W"_s, {}, u"00"_s);
}

void RegisterTranzitFile(int tranzitDocId, qint64 fileId, const QString &sendName)
{
    const QVariantMap args{{u"tdoc"_s, tranzitDocId}, {u"file"_s, fileId}, {u"name"_s, sendName}};
    // The update is tried first, and its row count tells whether the file already has a row; that
    // row keeps its store_in_qvt.
    if (ExecSQLFmt(u"update tranzit_files_dtl set tranzit_doc_id = :tdoc, sendfilename = :name "
                   "where file_id = :file"_s,
                   args) > 0)
        return;
    // Selecting from tranzit_docs takes the storage flag from the version, with null read as 'Y'.
    // An unknown version selects no row, so nothing is inserted.
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
               "store_in_qvt) select :file, tranzit_doc_id, :name, coalesce(store_in_qvt, 'Y') "
               "from tranzit_docs where tranzit_doc_id = :tdoc"_s,
               args);
}

bool HasActiveTranzitType(TTranzitGroup group, const QString &schemaType)
{
    // Without codes the list below would be "in ()", which is not valid SQL, so an empty group
    // answers false here.
    const QString codes = GetTranzitGroupCodes(group);
    if (codes.isEmpty())
        return false;
    // The codes are the group's constants; the schema type is bound.
    QString sql = u"select count(*) as n from order_codes oc inner join order_descriptors od on "
                  "oc.order_type_id = od.order_type_id where od.isactive = 'Y' and "
                  "oc.doc_type = 'TRANZIT' and od.order_type_id in ("_s +
                  codes + u")"_s;
    QVariantMap args;
    // The condition and its argument are added together, so the statement never has a placeholder
    // without a value or the reverse.
    if (!schemaType.isEmpty()) {
        sql += u" and exists (select 1 from doc_versions dv inner join xml_schemas xs on "
               "xs.xml_schema_id = dv.xml_schema_id where dv.order_desc_id = od.order_desc_id "
               "and xs.schema_type = :schema_type)"_s;
        args.insert(u"schema_type"_s, schemaType);
    }
    return GetSQLValueFmt(sql, args).toInt() > 0;
}

TBankPropType GetCurType(int tranzitDocId)
{
    // From version to document, then to the order type in its data table; an unknown id throws on
    // the way.
    const QString type = GetOrderTypeId(GetTranzitDocDocId(tranzitDocId));
    for (const char16_t *code : {u"2SELL_RU", u"2SELL4RU", u"2LISTRU"}) {
        if (type == QStringView(code))
            return TBankPropType::Rouble;
    }
    for (const char16_t *code : {u"2SELL_CU", u"2SELL4CU"}) {
        if (type == QStringView(code))
            return TBankPropType::Currency;
    }
    throw Exception(u"Не транзитный тип документа \"%1\" /GetCurType"_s.arg(type));
}

void ExtractImportPackageFiles(int docId, const QString &folder)
{
    TQuerySlot slot;
    // distinct folds the many files of one package into a single id, as the comparison with =
    // needs. The version id is looked up in a separate slot before this statement opens.
    TQVTQuery &query = slot.Open(
        u"select f.file_id, f.file_name from files f inner join imp_files if1 "
        "on f.file_id = if1.file_id where if1.package_id = (select distinct ifs.package_id "
        "from tranzit_files_dtl tfd inner join imp_files ifs on tfd.file_id = ifs.file_id "
        "where tfd.tranzit_doc_id = :tdoc)"_s,
        {{u"tdoc"_s, GetCurrentTranzitDocId(docId)}});
    const QDir target(folder);
    PreScan(&query);
    while (Scan(query)) {
        const QString name = PlainFileName(query.GetStr(u"file_name"_s));
        // file_id is 64 bits wide, as in RegisterTranzitFile, hence toLongLong.
        ExtractStoredFile(query.GetValue(u"file_id"_s).toLongLong(), target.filePath(name), true, true);
    }
}

void AddAgreementContragents(int docId)
{
    TQuerySlot slot;
    // The left join keeps a version that has no subscription list, with its columns null; both
    // sides are then skipped below. The result is empty only without a current version.
    TQVTQuery &query = slot.Open(
        u"select ts.side1_deponent_code, ts.side2_deponent_code, ts.side1_represent_code, "
        "ts.side2_represent_code, ts.agrement_code from tranzit_docs td left join "
        "trzt_subscrlist ts on td.tranzit_doc_id = ts.tranzit_doc_id "
        "where td.doc_id = :doc_id and td.is_current = 'Y'"_s,
        {{u"doc_id"_s, docId}});
    if (query.IsEmpty())
        return;
    const QString ownCode = GetOwnCode();
    const QString agreement = query.GetStr(u"agrement_code"_s);
    for (const char16_t *side : {u"side1", u"side2"}) {
        const QString prefix = QString::fromUtf16(side);
        // Refers to a field of the open query, which stays usable during the insert because the
        // slot belongs to this call.
        const TField &deponent = query.FieldByName(prefix + u"_deponent_code"_s);
        // A side is skipped when someone represents it, when it has no code, or when it is the own
        // participant. With own code "A", sides "A" and "B" and no representatives, only "B" is
        // recorded.
        if (!query.FieldByName(prefix + u"_represent_code"_s).IsNull() || deponent.IsNull() ||
            deponent.AsString() == ownCode)
            continue;
        ExecSQLFmt(u"insert into trzt_agr_contragents (agrement_code, person_code) "
                   "values (:agr, :person) on conflict do nothing"_s,
                   {{u"agr"_s, agreement}, {u"person"_s, deponent.AsString()}});
    }
}

} // namespace tarn
