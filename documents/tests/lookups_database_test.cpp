/*
 * Adds a new order document in the edit state and the orders row that ties it to its type's
 * descriptor.
 */
#include "lookups_database_test.h"

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

int LookupsTest::AddOrder(const QString &orderTypeId)
{
    const int docId = AddDoc(TDocType::dtOrder, TDocStatus::dsEdit);
    Exec(u"insert into orders (doc_id, order_desc_id) values (:d, :od)"_s,
         {{u"d"_s, docId}, {u"od"_s, Descriptor(orderTypeId)}});
    return docId;
}

} // namespace tarn::test
