#pragma once

#include <QList>
#include <QString>

namespace tarn {
class TCryptoManager;
}

namespace tarn::test {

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
