#pragma once

#include <platform/crypto/vcert.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarn {

// A certificate as the library describes it, copied out of the library's record so it outlives
// it. Times are seconds since 1970 (UTC).
struct TCertInfo
{
    uint32_t Mask = 0;
    QByteArray Issuer; // with Serial: the two identifiers the library finds it by again
    QByteArray Serial;
    QString Owner; // the owner identifier: recipient lists, sig_keys
    QString Algorithm;
    qint64 NotBefore = 0;
    qint64 NotAfter = 0;
    qint64 KeyNotBefore = 0;
    qint64 KeyNotAfter = 0;
    uint32_t Flags = 0;
    QString Name; // surname and initials
    QString KeyId;
    QStringList Ekus;
    QByteArray Der;
    QString Organization;

    bool IsEmpty() const { return Serial.isEmpty(); }
    // The identifiers as the library takes them; valid while this value lives unchanged.
    VCERT_CERT_ID Id() const { return {Issuer.constData(), Serial.constData()}; }
};

TCertInfo CertInfoFrom(const VCERT_CERT &record);

// A record the library handed out, released through the library when it goes.
struct TVcertRecordFree
{
    void operator()(VCERT_CERT *record) const;
};
using TVcertRecordPtr = std::unique_ptr<VCERT_CERT, TVcertRecordFree>;

} // namespace tarn
