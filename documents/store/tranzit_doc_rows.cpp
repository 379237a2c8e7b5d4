#include "tranzit_doc_rows.h"

#include <foundation/dm/data_module.h>
#include <foundation/services/exchange_services.h>
#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

int GetCurrentTranzitDocId(int docId)
{
    TQuerySlot slot;
    TQVTQuery &query = slot.Open(u"select tranzit_doc_id from tranzit_docs "
                                 "where is_current = 'Y' and doc_id = :doc_id"_s,
                                 {{u"doc_id"_s, docId}});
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

QString NewTranzitSendName()
{
    const auto &name = ExchangeServices().GetTypedFileName;
    if (!name)
        throw Exception(u"Формирование имен файлов не подключено"_s);
    return name(u"TRZT"_s, u"W"_s, {}, u"00"_s);
}

void RegisterTranzitFile(int tranzitDocId, qint64 fileId, const QString &sendName)
{
    const QVariantMap args{{u"tdoc"_s, tranzitDocId}, {u"file"_s, fileId}, {u"name"_s, sendName}};
    if (ExecSQLFmt(u"update tranzit_files_dtl set tranzit_doc_id = :tdoc, sendfilename = :name "
                   "where file_id = :file"_s,
                   args) > 0)
        return;
    ExecSQLFmt(u"insert into tranzit_files_dtl (file_id, tranzit_doc_id, sendfilename, "
               "store_in_qvt) select :file, tranzit_doc_id, :name, coalesce(store_in_qvt, 'Y') "
               "from tranzit_docs where tranzit_doc_id = :tdoc"_s,
               args);
}

} // namespace tarn
