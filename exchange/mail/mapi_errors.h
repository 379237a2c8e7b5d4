#pragma once

#include <platform/core/exceptions.h>

#include <QString>
#include <QtGlobal>

namespace tarn {

// A failed call of the mail store, with its extended error text.
class EMAPIError : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// An attachment whose content cannot be saved because it is not held by value.
class EInvalidAttachMethod : public Exception
{
public:
    EInvalidAttachMethod(QString message, QString fileName,
                         std::source_location where = std::source_location::current());
    QString ClassName() const override;
    const QString &FileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// Result codes the store reports, as the mail system numbers them.
inline constexpr quint32 kMapiCallFailed = 0x80004005;
inline constexpr quint32 kMapiNotFound = 0x8004010F;
inline constexpr quint32 kMapiNetworkError = 0x80040115;

// "Error code: $8004010F - <context>": the text of fixed failures.
QString MapiErrorCodeText(quint32 code, const QString &context);

// Writes the failure to the mail log and throws EMAPIError. With detail (what the store or
// the mail system said) the text is the extended error block ending in the context; without,
// the "Error code: $..." text: a failure never passes as success.
[[noreturn]] void RaiseMapiError(quint32 code, const QString &context, const QString &detail = {});
// Writes "Error code: $..." to the mail log and throws Exception with it.
[[noreturn]] void RaiseMapiFixedError(quint32 code, const QString &context);

} // namespace tarn
