#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tarn {
class TCryptoManager;
}

namespace tarn::test {

// The rights of user 1 to every step of an order's road: end input, end checking, sign, send
// and receive.
void GrantOrderRoadRights();

// The road's seed on a fresh database: the schema's transfer types, the own depositor
// DEP000000001 and DEP000000002 with their accounts, a security and a base to fill order 10
// from, order 10's template and statement as the depository reads it, and every right of the
// clerk on the road. Answers what failed, empty when seeded.
QString SeedOrderRoad(const QSqlDatabase &db);

// Order 10 stored the way the loader reads back what the program writes: the header, the body
// and the securities lines. Over SeedOrderRoad.
void StoreLoadableOrder10();
// The columns of order 10's body, in the order the file carries them.
QStringList Order10BodyColumns();

// Orders 10 ready to be sent, made the fast way: rows inserted directly in SEND and each
// order's XML, as the depository reads it, signed and stored as its file. Numbers are
// "B<first>", "B<first + 1>", ... of the own depositor, dated today. Needs the road's seed
// (order descriptor 10100, the own depositor); files are written into folder. With
// packageEach every file is stored under one name, so each order travels in a package of its
// own.
QList<int> AddSignedOrders10(TCryptoManager &crypto, const QString &folder, int first, int count,
                             bool packageEach = false);

// The XML the depository reads of order number, as the order's template writes it.
QByteArray Order10Xml(const QString &number);

} // namespace tarn::test
