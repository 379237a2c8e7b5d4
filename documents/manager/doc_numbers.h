#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>

namespace tarn {

class TCounterList;

// The counter that numbers new documents of the type and order type: "ORDER_NUM" for orders
// and patterns, "DIRECTION_NUM" for directions, "ASADVICE_NUM" for advices, "TRZT_NUM" for every
// transit document; '' for any other kind.
QString DocNumberCounter(TDocType type, const QString &orderTypeId);

// The next number of the kind's counter; a kind without one throws "Не удалось присвоить номер
// для документа [<type>, <order type>]". The counter commits at once, on its own connection.
QString DrawDocNumber(TDocType type, const QString &orderTypeId);
// Gives number back to the kind's counter; a kind without one throws "Не удалось откатить
// нумератор для документа [<type>, <order type>]". Call it outside a transaction of the file
// database: the counter's connection cannot write while this one holds the write lock.
void ReturnDocNumber(TDocType type, const QString &orderTypeId, const QString &number);

// The program's counter list, on the calling thread's connection.
TCounterList &DocCounters();

// Setting UserID: the logged-in user.
int DocManagerUserId();

} // namespace tarn
