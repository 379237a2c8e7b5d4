/*
 * Turns the library's numeric results into exceptions. CheckVcert lets VCERT_OK pass and throws
 * any other code as an EVCertError, with the text VcertErrorText gets for it. A catcher can add
 * context through RaiseWithPrefix, which throws a new exception that keeps the code and the source
 * location.
 */
#include "vcert_errors.h"

#include "vcert_library.h"
#include "vcert_trace.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EVCertError::EVCertError(QString message, uint32_t code, bool refusal,
                         std::source_location where)
    : Exception(std::move(message), where)
    , m_code(code)
    , m_refusal(refusal)
{}

QString EVCertError::ClassName() const
{
    return u"EVCertError"_s;
}

void EVCertError::RaiseWithPrefix(const QString &prefix) const
{
    // The class is named here, so a subclass that does not override this method would be thrown
    // again as a plain EVCertError.
    throw EVCertError(prefix + Message(), m_code, m_refusal, Where());
}

ENoValidCertError::ENoValidCertError(QString message, QStringList notFound,
                                     std::source_location where)
    : EVCertError(std::move(message), 1, true, where)
    , m_notFound(std::move(notFound))
{}

QString ENoValidCertError::ClassName() const
{
    return u"ENoValidCertError"_s;
}

void ENoValidCertError::RaiseWithPrefix(const QString &prefix) const
{
    throw ENoValidCertError(prefix + Message(), m_notFound, Where());
}

QString ECryptoManagerException::ClassName() const
{
    return u"ECryptoManagerException"_s;
}

QString VcertErrorText(uint32_t code)
{
    if (code == kVcertNoSession)
        return u"Криптобиблиотека не инициализирована"_s;
    // Zero-filled and one byte longer than the length passed on, so a text of 1023 bytes still
    // ends in a zero.
    char buffer[1024] = {};
    VcertGetErrorText(code, buffer, 1023);
    return QString::fromUtf8(buffer);
}

void CheckVcert(uint32_t code)
{
    if (code == VCERT_OK)
        return;
    VcertTrace(u"После if ResultCode <> VCERT_OK"_s);
    VcertTrace(u"Перед  VCERT_GetErrorText(ResultCode = %1)"_s.arg(code));
    EVCertError error(VcertErrorText(code), code);
    VcertTrace(u"Перед raise E"_s);
    throw error;
}

} // namespace tarn
