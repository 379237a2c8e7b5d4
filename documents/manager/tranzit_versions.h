#pragma once

#include <QtGlobal>

namespace tarn {

// Versions of transit documents: a new current version made from another document's current
// one, and the body a copy of a transit document gets. Each runs in the caller's transaction on
// the calling thread's data module; values are bound, table names come from code constants and
// pass the plain-identifier check. Database failures pass as EDatabaseError.

// A new current version of targetDocId made from the current version of sourceDocId: the
// parties (exchanged when swap), the envelope, the delivery settings, the descriptor, the
// conversation, the registrar version and the subject are taken; the mail address and type are
// cleared and the version is stored in the depository. The agreement table's rows (each with a
// copy of its stored file) and the requisite or payment tables of the source's order type are
// copied to it.
// When both are the same document the source version is retired. Answers the new
// tranzit_doc_id; a source without a current version throws Exception "Нет текущей версии
// транзитного документа (DocID=<id>)".
int AddTranzitVersion(int sourceDocId, int targetDocId, bool swap);

// The body of newDocId, a copy of the transit document sourceDocId just inserted, made by the
// descriptor orderDescId (the source's, or its type's active one when the source's is outdated):
// its first
// version (addressed back to the originator when the source came from another participant and
// is no REPO request), a new conversation, the delivery limit moved to as many days after today
// as the source had after its date, the agreement not agreed, and the kind's own rows through
// the unloader registered for its descriptor (XmlServices().CopyUnloaderData).
void CopyTranzitBody(int sourceDocId, int newDocId, int orderDescId);

// The id of the version's stored offer (its file of type "TRZT_PRM"); 0 when it has none.
qint64 TranzitOfferFileId(int tranzitDocId);
// Copies the stored file with its signature and links the copy to the version as a file kept
// by the workstation ("?"); the copy's id.
qint64 LinkCopiedTranzitFile(qint64 fileId, int tranzitDocId);

} // namespace tarn
