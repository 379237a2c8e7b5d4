#pragma once

namespace tarn {

// Readers of the versions of transit documents (tranzit_docs). Calling thread's data module,
// one bound query in a slot of its own per call; database failures pass as EDatabaseError.
//
// Nothing is remembered between calls: a continued conversation makes a new current version
// while another thread (the exchange) may be reading, so every call asks the database.

// tranzit_doc_id of the document's current version (is_current 'Y'); -1 when the document has
// none (an order) or, against the rule, several.
int GetCurrentTranzitDocId(int docId);
// doc_id of a transit version. An unknown id throws Exception "Недействительный
// tranzit_doc_id=<id>".
int GetTranzitDocDocId(int tranzitDocId);

} // namespace tarn
