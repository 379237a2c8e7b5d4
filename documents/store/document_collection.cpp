/*
 * Keeps an ordered list of documents that hold only an id and a type, and fetches other facts
 * through the doc_rows functions on each call. Add constructs the item first, which may read its
 * type from the database, and only then appends it.
 */
#include "document_collection.h"

#include "doc_rows.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TDocumentItem::TDocumentItem(int docId, TDocType docType)
{
    SetData(docId, docType);
}

void TDocumentItem::SetData(int docId, TDocType docType)
{
    // Read before storing, so a failed read leaves the item as it was.
    const TDocType type = docType == TDocType::dtUnknown ? tarn::GetDocType(docId) : docType;
    m_docId = docId;
    m_docType = type;
}

void TDocumentItem::AssignTo(TDocumentItem &dest) const
{
    dest.SetData(m_docId, m_docType);
}

TDocStateInfo TDocumentItem::GetDocState() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which takes no
    // id.
    return tarn::GetDocState(m_docId);
}
TDocStatus TDocumentItem::GetDocStatus() const
{
    return tarn::GetDocStatus(m_docId);
}
QString TDocumentItem::GetOrderTypeId() const
{
    return tarn::GetOrderTypeId(m_docId);
}
int TDocumentItem::GetOrderDescId() const
{
    return tarn::GetOrderDescId(m_docId);
}

TDocumentItem &TDocumentCollection::Add(int docId, TDocType docType)
{
    m_items.push_back(std::make_unique<TDocumentItem>(docId, docType));
    // The vector holds pointers, so this reference survives later growth and ends with the item's
    // Delete or Clear.
    return *m_items.back();
}

static void docCollectionCheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EArgumentError(u"List index out of bounds (%1)"_s.arg(index));
}

TDocumentItem &TDocumentCollection::Items(int index) const
{
    docCollectionCheckIndex(index, Count());
    return *m_items[size_t(index)];
}

void TDocumentCollection::Delete(int index)
{
    docCollectionCheckIndex(index, Count());
    m_items.erase(m_items.begin() + index);
}

} // namespace tarn
