#pragma once

// The commands of tarn-certmgr, the certificate tool of the crypto layer. It is the only place
// that makes a certificate a trust anchor. Passwords come on standard input, one a line, never
// on the command line (where any user could read them).

#include <QStringList>

class QTextStream;

namespace tarn {

// Runs one command line (without the program name). Returns the exit code; what the command
// lists goes to out, failures to err. Throws nothing.
int RunCertMgr(const QStringList &arguments, QTextStream &in, QTextStream &out, QTextStream &err);

} // namespace tarn
