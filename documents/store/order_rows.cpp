/*
 * Writes one orders row from a filled structure with a single insert, binding by name, so each key
 * must match its placeholder while their order is free.
 */
#include "order_rows.h"

#include <foundation/dm/data_module.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void InsertOrderRow(const TNewOrderRow &row)
{
    // A QVariant field left unset, such as Description, is bound as null, whereas an unset DocId
    // or OrderDescId goes in as 0.
    ExecSQLFmt(u"insert into orders (doc_id, order_desc_id, deposit_c, contrag_c, contr_d_id, "
               "createdate, execute_dt, expirat_dt, created_by, description) values (:doc_id, "
               ":order_desc_id, :deposit_c, :contrag_c, :contr_d_id, :createdate, :execute_dt, "
               ":expirat_dt, :created_by, :description)"_s,
               {{u"doc_id"_s, row.DocId},
                {u"order_desc_id"_s, row.OrderDescId},
                {u"deposit_c"_s, row.DepositCode},
                {u"contrag_c"_s, row.ContragentCode},
                {u"contr_d_id"_s, row.Number},
                {u"createdate"_s, row.Created},
                {u"execute_dt"_s, row.Execute},
                {u"expirat_dt"_s, row.Expiry},
                {u"created_by"_s, row.CreatedBy},
                {u"description"_s, row.Description}});
}

} // namespace tarn
