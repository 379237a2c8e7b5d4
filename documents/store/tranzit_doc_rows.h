#pragma once

#include <documents/codes/tranzit_groups.h>
#include <foundation/services/bank_prop_type.h>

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

// Whether the transit group has an order type with an active descriptor, with a format of
// schemaType when it is not empty: a group without one has nothing its dialog could make.
bool HasActiveTranzitType(TTranzitGroup group, const QString &schemaType = {});

// Whether the agreement of the transit version is in roubles ("2SELL_RU", "2SELL4RU",
// "2LISTRU") or in a currency ("2SELL_CU", "2SELL4CU"): which requisite table its pages use.
// Any other type throws Exception "Не транзитный тип документа "<type>" /GetCurType".
TBankPropType GetCurType(int tranzitDocId);

// The operation reference of a transit document: the first 7 characters of its originator code
// (a shorter code whole), the document date as "ddMMyy" and the last 3 digits of the document id,
// zero-padded. A document without its transit row throws Exception "Недостаточно данных для
// генерации референса операции!".
QString MakeOperationReference(int docId);

// Writes every file of the received package that brought the document's current version into
// folder, each under its stored name reduced to a plain file name (a name from outside never
// leaves the folder), unzipped and with its signature; existing files are replaced.
void ExtractImportPackageFiles(int docId, const QString &folder);

// Records the sides of the document's current subscription list that act for themselves and
// are not the own participant as parties of its agreement. A pair already recorded is kept
// (insert ... on conflict do nothing: a failed insert would abort the server's transaction).
void AddAgreementContragents(int docId);

} // namespace tarn
