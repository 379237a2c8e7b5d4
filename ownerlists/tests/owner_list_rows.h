#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace tarn::test {

// Every row of a document's owner list in the database, one entry per table (rests, register
// lists, shareholders, balances, blocked rows, documents, phones, tax exemptions, codes, bank
// requisites), each the sorted values joined by ","; keys left out, so a copy under new keys
// compares equal.
QStringList StoredOwnerListRows(const QSqlDatabase &db, int docId);

} // namespace tarn::test
