#pragma once

#include <QDate>
#include <QString>

namespace tarn {

// What the exchange reads of the transit participants directory (tranzit_contragents and
// tranzit_contragent_accounts). Calling thread's data module; values are bound.

// The participant's certificates XML as stored; empty when there is none.
QString GetParticipantCertificatesXML(const QString &personCode);
// The name of every certificate of the participant's certificates XML, in document order,
// joined with CR LF; empty without certificates. A text that does not parse throws the
// parser's error.
QString GetParticipantCertNames(const QString &personCode);
// The key identifier the directory records for the participant's certificate named exactly
// certName (its element "key_id"); empty when none is recorded.
QString GetParticipantCertKeyId(const QString &personCode, const QString &certName);
// Whether the certificate named exactly certName may sign for the participant today: false
// without certificates or such a certificate; true when it has no power of attorney
// (hasDovers false) or one that is in force on today, both ends counting.
bool HasValidDover(const QString &personCode, const QString &certName, bool &hasDovers,
                   const QDate &today = QDate::currentDate());
// The participant that owns the personal account (with an empty reestrCode: an account
// without registry code). True with personCode for exactly one; otherwise false and
// errorText says whether none or several were found.
bool FindParticipantByAccount(const QString &accountCode, const QString &reestrCode,
                              QString &errorText, QString &personCode);
// The subjects of the participant's certificates whose private key is in force today, joined
// with CR LF.
QString GetParticipantValidCertSubjects(const QString &personCode);

// "dd.mm.yyyy" of a power of attorney; an empty text is a null date and back.
QDate DoverTextToDate(const QString &text);
QString DoverDateToText(const QDate &date);

} // namespace tarn
