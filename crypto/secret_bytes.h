#pragma once

#include <QByteArray>
#include <QString>

namespace tarn {

// A password as UTF-8 bytes that are overwritten with zeros when the value goes or is moved
// from, so no copy outlives its use. Never logged, never written anywhere. Move-only.
class TSecretBytes
{
public:
    TSecretBytes() = default;
    // Takes the text's characters and overwrites the caller's text with zeros.
    static TSecretBytes TakeFrom(QString &text);
    explicit TSecretBytes(QByteArray bytes);
    ~TSecretBytes();
    TSecretBytes(TSecretBytes &&other) noexcept;
    TSecretBytes &operator=(TSecretBytes &&other) noexcept;
    TSecretBytes(const TSecretBytes &) = delete;
    TSecretBytes &operator=(const TSecretBytes &) = delete;

    // NUL-terminated; valid while this value lives unchanged.
    const char *Data() const { return m_bytes.constData(); }
    qsizetype Size() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.isEmpty(); }
    void Wipe();

private:
    QByteArray m_bytes;
};

// Overwrites the characters of text with zeros and empties it.
void WipeText(QString &text);

} // namespace tarn
