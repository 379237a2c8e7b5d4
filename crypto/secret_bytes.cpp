/*
 * Keeps a password in a buffer of its own and zeroes it before release.
 */
#include "secret_bytes.h"

#include <string.h>

namespace tarn {

// explicit_bzero: a store the compiler may not drop because the memory is not read again.
static void SecretWipe(void *data, size_t size)
{
    if (data && size)
        explicit_bzero(data, size);
}

void WipeText(QString &text)
{
    if (!text.isEmpty()) {
        // Qt strings share buffers; detaching keeps the zeros out of other strings.
        text.detach();
        SecretWipe(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

TSecretBytes TSecretBytes::TakeFrom(QString &text)
{
    TSecretBytes secret(text.toUtf8());
    WipeText(text);
    return secret;
}

TSecretBytes::TSecretBytes(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    // Sole owner from here on, so Wipe overwrites the buffer in use.
    m_bytes.detach();
}

TSecretBytes::~TSecretBytes()
{
    Wipe();
}

TSecretBytes::TSecretBytes(TSecretBytes &&other) noexcept
    : m_bytes(std::move(other.m_bytes))
{
    // The source is left empty, so its destructor has nothing to wipe.
    other.m_bytes = QByteArray();
}

TSecretBytes &TSecretBytes::operator=(TSecretBytes &&other) noexcept
{
    if (this != &other) {
        // Zeroes the old password before its buffer is replaced; the self-test keeps a self-move
        // from erasing the value.
        Wipe();
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

void TSecretBytes::Wipe()
{
    if (!m_bytes.isEmpty()) {
        m_bytes.detach();
        SecretWipe(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    m_bytes.clear();
}

} // namespace tarn
