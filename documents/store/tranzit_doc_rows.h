#pragma once

#include <QString>
#include <QtGlobal>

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

// A new send name for a file of a transit document: the output name of file type "TRZT"
// (letter "W", order type "00") through the exchange's naming hook, which throws without it.
// The counter draws on a connection of its own, which a file database blocks behind an open
// transaction of this thread: draw names before the transaction opens.
QString NewTranzitSendName();
// Registers the file for sending with the transit version: its tranzit_files_dtl row gets
// sendName, made (stored in the depository as the version says) when there is none.
void RegisterTranzitFile(int tranzitDocId, qint64 fileId, const QString &sendName);

} // namespace tarn
