#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>

#include <memory>
#include <vector>

namespace tarn {

// One document of a collection: its id and stored type. Everything else (status, state, order
// type, descriptor) is read from the database on every call, so an item never holds a stale
// status. Owned by its collection; used on the thread of the data module it reads through.
class TDocumentItem final
{
public:
    // SetData(docId, docType).
    TDocumentItem(int docId, TDocType docType);
    Q_DISABLE_COPY_MOVE(TDocumentItem)

    int DocId() const { return m_docId; }
    TDocType DocType() const { return m_docType; }

    // Stores the id and the type; dtUnknown reads the type from documents (an unknown id throws
    // "Недействительный DocID (<id>)").
    void SetData(int docId, TDocType docType);
    // dest.SetData with this item's id and type.
    void AssignTo(TDocumentItem &dest) const;

    // The readers of doc_rows.h for the item's id. A status moves only through the transition
    // table (documents/manager/doc_transitions).
    TDocStateInfo GetDocState() const;
    TDocStatus GetDocStatus() const;
    QString GetOrderTypeId() const;
    int GetOrderDescId() const;

private:
    int m_docId = 0;
    TDocType m_docType = TDocType::dtUnknown;
};

// The documents one operation works on (export, send, receive, resend), in the order added.
// Owns its items; one thread.
class TDocumentCollection final
{
public:
    TDocumentCollection() = default;
    Q_DISABLE_COPY_MOVE(TDocumentCollection)

    // A new item at the end. With dtUnknown the type is read from documents; an unknown id then
    // throws and nothing is added.
    TDocumentItem &Add(int docId, TDocType docType = TDocType::dtUnknown);
    int Count() const { return int(m_items.size()); }
    // Throws EArgumentError "List index out of bounds (<index>)" outside 0..Count()-1.
    TDocumentItem &Items(int index) const;
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TDocumentItem>> m_items;
};

} // namespace tarn
