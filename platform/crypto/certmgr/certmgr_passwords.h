#pragma once

// How tarn-certmgr takes passwords: from standard input, one line each, never from the command
// line (where any user could read them). On a terminal each is asked for with a prompt on
// standard error and typed without echo; from a pipe or a file the lines are read as they
// come, without prompts, so scripts feed them as before.

#include <QByteArray>
#include <QString>

namespace tarn {

// A password; wiped when it goes, and grown without leaving copies behind.
class CertMgrSecret
{
public:
    CertMgrSecret();
    ~CertMgrSecret();
    CertMgrSecret(const CertMgrSecret &) = delete;
    CertMgrSecret &operator=(const CertMgrSecret &) = delete;

    void Append(char c);
    // Drops a last carriage return (a line that ended in CR LF).
    void ChopCarriageReturn();
    const char *c_str() const { return m_bytes.constData(); }
    bool empty() const { return m_bytes.isEmpty(); }
    bool operator==(const CertMgrSecret &other) const { return m_bytes == other.m_bytes; }

private:
    QByteArray m_bytes;
};

class CertMgrPasswordInput
{
public:
    // input: where the lines come from; prompts: where the prompts go when input is a terminal.
    CertMgrPasswordInput(int input, int prompts);

    // Whether the passwords are typed on a terminal: a new password is then asked twice.
    bool Interactive() const { return m_terminal; }
    // One line into secret, without its end; an empty one at the end of the input. On a
    // terminal the prompt is shown and the typing is not echoed; the terminal's settings come
    // back afterwards, also when the tool is interrupted meanwhile. Throws CryptoError when the
    // input cannot be read.
    void Ask(const QString &prompt, CertMgrSecret &secret) const;

private:
    int m_input;
    int m_prompts;
    bool m_terminal;
};

} // namespace tarn
