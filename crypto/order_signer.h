#pragma once

#include "crypto_services.h"

#include <QByteArray>
#include <QString>

namespace tarn {

class TCryptoManager;
class TDataSet;

// An order's signature over the canonical text of its rows: the text is built by the stored
// statements of its type (sql_descriptors rows of type "SGN", in the order of num) and signed
// through the crypto manager. Reached through CryptoServices(); runs on the calling thread's
// data module. The text is Windows-1251 bytes: fields separated by TAB, each row ended by LF
// once the text is not empty.
class TOrderSigner final : public IOrderSigner
{
public:
    explicit TOrderSigner(TCryptoManager &manager);

    // Throws Exception "Нет возможности сформировать это поручение формате \"DBF\"" when the
    // order's type has no such statement, and the database's errors.
    QByteArray GetSignText(int docId) override;
    // Signs the text (a session must be open and the loaded key allowed for the participant),
    // rewrites "sgn.log" in the program folder with the text and the signature's bytes up to
    // the first zero byte, and returns the whole signature. A refused key is shown and ends in
    // EAbort.
    QByteArray SignOrder(int docId) override;

private:
    TCryptoManager &m_manager; // not owned: both live in the crypto services
};

// A stored statement with its document-id placeholders ("%d", "%0:d") filled with docId and
// "%%" read as "%"; any other placeholder throws EConvertError. Only the integer is put in.
QString FormatSignStatement(const QString &sql, int docId);

// One line of the text to sign: the current row's fields in column order, joined by TAB.
QString SignTextLine(const TDataSet &row);

} // namespace tarn
