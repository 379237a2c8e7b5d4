#pragma once

#include <platform/core/exceptions.h>

#include <QStringList>

#include <cstdint>

namespace tarn {

// A failure of the certificate library: its result code and its text. A refusal the user can
// mend (a store file or folder that is missing, a store that refuses its password) is explained
// by the message alone, which the application's error display shows as a warning without its
// technical frame.
class EVCertError : public Exception
{
public:
    EVCertError(QString message, uint32_t code, bool refusal = false,
                std::source_location where = std::source_location::current());

    uint32_t Code() const { return m_code; }
    bool IsRefusal() const override { return m_refusal; }
    QString ClassName() const override;
    // Throws a copy of this exception, of the same class, with prefix in front of its message.
    [[noreturn]] virtual void RaiseWithPrefix(const QString &prefix) const;

private:
    uint32_t m_code;
    bool m_refusal;
};

// No usable certificate for the recipients of an encryption. Code 1 (its kind); the names
// without a usable certificate are kept apart. The user's to mend: the certificates come with
// the directories or the certificate tool.
class ENoValidCertError final : public EVCertError
{
public:
    ENoValidCertError(QString message, QStringList notFound,
                      std::source_location where = std::source_location::current());

    const QStringList &NotFound() const { return m_notFound; }
    QString ClassName() const override;
    [[noreturn]] void RaiseWithPrefix(const QString &prefix) const override;

private:
    QStringList m_notFound;
};

// The crypto manager refuses to go on: a depository key missing from the key directory, or a
// loaded key that may not sign for this participant. The user's settings to mend.
class ECryptoManagerException final : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
    bool IsRefusal() const override { return true; }
};

// The wrapper's own result code for a call made while no session is open; outside the
// library's range, so that a call answering with a code never answers success for it.
inline constexpr uint32_t kVcertNoSession = 0xE07F0001u;

// The library's text for a result code (at most 1,023 characters); the wrapper's own text for
// kVcertNoSession.
QString VcertErrorText(uint32_t code);
// Nothing for VCERT_OK; otherwise throws EVCertError with the code and the library's text.
void CheckVcert(uint32_t code);

} // namespace tarn
