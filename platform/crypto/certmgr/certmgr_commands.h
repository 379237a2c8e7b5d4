#pragma once

// The commands of tarn-certmgr, the certificate tool of the crypto layer. It is the only place
// that makes a certificate a trust anchor. Passwords come from passwords (certmgr_passwords.h),
// never from the command line.

#include <QStringList>

class QTextStream;

namespace tarn {

class CertMgrPasswordInput;

// Runs one command line (without the program name). Returns the exit code; what the command
// lists goes to out, failures to err. Throws nothing.
int RunCertMgr(const QStringList &arguments, const CertMgrPasswordInput &passwords,
               QTextStream &out, QTextStream &err);

} // namespace tarn
