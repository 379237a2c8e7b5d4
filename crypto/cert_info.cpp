/*
 * Turns the library's certificate record, made of bare C pointers, into a TCertInfo that owns its
 * copies, and gives TVcertRecordPtr its release call. Null pointers in the record become empty
 * values.
 */
#include "cert_info.h"

#include "vcert_library.h"

namespace tarn {

static QString CertInfoText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

TCertInfo CertInfoFrom(const VCERT_CERT &record)
{
    TCertInfo info;
    info.Mask = record.mask;
    info.Issuer = QByteArray(record.issuer ? record.issuer : "");
    info.Serial = QByteArray(record.serial ? record.serial : "");
    info.Owner = CertInfoText(record.owner);
    info.Algorithm = CertInfoText(record.algorithm);
    info.NotBefore = record.notBefore;
    info.NotAfter = record.notAfter;
    info.KeyNotBefore = record.keyNotBefore;
    info.KeyNotAfter = record.keyNotAfter;
    info.Flags = record.flags;
    info.Name = CertInfoText(record.name);
    info.KeyId = CertInfoText(record.keyId);
    // The null test is part of the condition, so a record with a count but no array adds nothing.
    for (uint32_t i = 0; record.ekus && i < record.ekuCount; ++i)
        info.Ekus << CertInfoText(record.ekus[i]);
    if (record.der.data)
        info.Der = QByteArray(reinterpret_cast<const char *>(record.der.data),
                              static_cast<qsizetype>(record.der.length));
    // The mask bit decides whether the field is read at all; without it Organization stays empty.
    if (record.mask & VCERT_F_ORGANIZATION)
        info.Organization = CertInfoText(record.organization);
    return info;
}

void TVcertRecordFree::operator()(VCERT_CERT *record) const
{
    if (record)
        VcertFreeCert(nullptr, record);
}

} // namespace tarn
