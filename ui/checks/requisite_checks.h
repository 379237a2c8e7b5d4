#pragma once

#include <QString>

class QWidget;

namespace tarn {

// Validators of bank requisites, SWIFT codes, a security's income group and issuer, and depo
// account numbers. The ...Edit/...Control forms report into the syntax checker's run (errors,
// page -1 unless said); the others answer with an error text. GUI thread only (the security
// check reads the thread's data module).

// Empty passes; otherwise nine digits.
bool CheckBIK(const QString &text, QString &errorText);

enum class TAccountKind { Correspondent = 0, Settlement = 1 };
// The account's length, digits and control key (over BIK digits 7-9 for a settlement account,
// over "0" and BIK digits 5-6 for a correspondent one, whose last three digits must then also
// equal BIK digits 7-9 when checkLast3). An empty account or twenty zeros pass. A settlement
// account with a BIK shorter than nine characters passes without the key; a correspondent
// account with a BIK shorter than six fails. Throws Exception for an unknown kind.
bool CheckAccountNumber(const QString &bik, const QString &account, int accountKind,
                        bool checkLast3, QString &errorText);
// BIK, correspondent account and account together; on failure failedField names the first
// failing one (1 correspondent account, 2 BIK, 3 account) and errorText holds the texts.
bool CheckBankRequisites(const QString &bik, const QString &corrAccount, const QString &account,
                         int &failedField, QString &errorText);
// The same from three edits, each failure an error on its own edit; true when none was added.
bool CheckBankRequisiteEdits(QWidget *bikEdit, QWidget *corrAccountEdit, QWidget *accountEdit);

// Empty passes; otherwise 8 or 11 characters, six Latin capitals and then capitals or digits.
// errorText keeps a "%s" for the caller's field caption.
bool CheckSWIFT(const QString &text, QString &errorText);

// Whether the security code, its income-payment group and the issuer (each only when the
// securities directory knows it) belong together; a mismatch is an error on groupControl or
// securityControl.
bool CheckSecurityGroupIssuer(const QString &securityCode, const QString &incomeGroup,
                              const QString &issuerCode, QWidget *groupControl,
                              QWidget *securityControl);

// Two Latin capitals, nine digits and their number modulo 13 as one hexadecimal digit.
bool CheckDepoAccount(const QString &text);
// An empty or valid depo account in edit; otherwise an error on edit, on page 1.
bool CheckDepoAccountEdit(QWidget *edit);

} // namespace tarn
