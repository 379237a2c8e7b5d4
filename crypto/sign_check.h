#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace tarn {

// One verdict of a signature check, as the receivers read it.
struct TSignCheck
{
    QString KeyId; // the signer certificate's key identifier; "<Нет данных>" without one
    QString SignerName; // surname and initials; "<Нет данных>" without a certificate
    int Status = 0;     // the library's verdict: 0 valid, anything else not
    int Index = 0;      // the signature's place in the library's result, from 0
    QDateTime SignTime; // as the library reports it, in UTC ("GMT" when shown)
    QString OwnerId;    // the owner identifier (what sig_keys lists); empty without one
    bool HasDepositoryEKU = false;
};

// One entry per signature found, in the library's order.
using TSignCheckArray = QList<TSignCheck>;

} // namespace tarn
