#include "certmgr_passwords.h"

#include <platform/crypto/ossl_util.h>
#include <platform/crypto/vcert.h>

#include <openssl/crypto.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace tarn {

using crypto::CryptoError;

CertMgrSecret::CertMgrSecret()
{
    m_bytes.reserve(128);
}

CertMgrSecret::~CertMgrSecret()
{
    OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.capacity()));
}

void CertMgrSecret::Append(char c)
{
    if (m_bytes.size() + 1 >= m_bytes.capacity()) {
        // QByteArray would move the text and free the old block unwiped.
        QByteArray bigger;
        bigger.reserve(m_bytes.capacity() * 2);
        bigger.append(m_bytes);
        OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.capacity()));
        m_bytes.swap(bigger);
    }
    m_bytes.append(c);
}

void CertMgrSecret::ChopCarriageReturn()
{
    if (m_bytes.endsWith('\r'))
        m_bytes.chop(1);
}

// The terminal as it was before a password was typed; put back by the signal handler when the
// tool is interrupted while echo is off.
static int g_certMgrTerminal = -1;
static termios g_certMgrTerminalSaved;

extern "C" void CertMgrRestoreTerminalAndDie(int signal)
{
    tcsetattr(g_certMgrTerminal, TCSANOW, &g_certMgrTerminalSaved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

namespace {

// Echo off (the line end still echoed) for the life of the object.
class CertMgrQuietTerminal
{
public:
    explicit CertMgrQuietTerminal(int fd)
    {
        if (tcgetattr(fd, &m_saved) != 0)
            throw CryptoError(VCERT_E_FILE, std::string("Не удалось настроить терминал: ") +
                                                std::strerror(errno) + ".");
        g_certMgrTerminal = fd;
        g_certMgrTerminalSaved = m_saved;
        struct sigaction action = {};
        action.sa_handler = CertMgrRestoreTerminalAndDie;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &action, &m_previous[i]);
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= tcflag_t(ECHONL);
        // What was typed before the prompt, and shown, is not part of the password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
        m_fd = fd;
    }
    ~CertMgrQuietTerminal()
    {
        tcsetattr(m_fd, TCSANOW, &m_saved);
        for (size_t i = 0; i < kSignals.size(); ++i)
            sigaction(kSignals[i], &m_previous[i], nullptr);
        g_certMgrTerminal = -1;
    }
    CertMgrQuietTerminal(const CertMgrQuietTerminal &) = delete;
    CertMgrQuietTerminal &operator=(const CertMgrQuietTerminal &) = delete;

private:
    static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    int m_fd = -1;
    termios m_saved = {};
    std::array<struct sigaction, 4> m_previous = {};
};

} // namespace

static void CertMgrWriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a prompt that cannot be shown does not stop the reading
        done += n;
    }
}

// Reads up to the line end; false at the end of the input before it.
static bool CertMgrReadLine(int fd, CertMgrSecret &secret)
{
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CryptoError(VCERT_E_FILE, std::string("Не удалось прочитать пароль: ") +
                                                std::strerror(errno) + ".");
        if (n == 0)
            return false;
        if (c == '\n')
            return true;
        secret.Append(c);
    }
}

CertMgrPasswordInput::CertMgrPasswordInput(int input, int prompts)
    : m_input(input)
    , m_prompts(prompts)
    , m_terminal(isatty(input) == 1)
{}

void CertMgrPasswordInput::Ask(const QString &prompt, CertMgrSecret &secret) const
{
    if (!m_terminal) {
        CertMgrReadLine(m_input, secret);
        secret.ChopCarriageReturn();
        return;
    }
    const CertMgrQuietTerminal quiet(m_input);
    CertMgrWriteAll(m_prompts, prompt.toUtf8());
    // The terminal echoes the line end; an input ended without one needs it written.
    if (!CertMgrReadLine(m_input, secret))
        CertMgrWriteAll(m_prompts, "\n");
    secret.ChopCarriageReturn();
}

} // namespace tarn
