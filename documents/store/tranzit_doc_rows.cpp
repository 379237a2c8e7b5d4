#include "tranzit_doc_rows.h"

#include <foundation/dm/data_module.h>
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

} // namespace tarn
