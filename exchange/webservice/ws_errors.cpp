/*
 * Composes the messages of two exceptions, one for an error code and one for a failed web service
 * call, and keeps their parts as members.
 */
#include "ws_errors.h"

#include <utility>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The base class is built first and copies errorText into the message; only then may the member
// take it by move.
WSException::WSException(int errorCode, QString errorText, std::source_location where)
    : Exception(u"%1 (код ошибки: %2)"_s.arg(errorText, QString::number(errorCode)), where)
    , m_errorCode(errorCode)
    , m_errorText(std::move(errorText))
{
}

QString WSException::ClassName() const
{
    return u"WSException"_s;
}

EWSTransportError::EWSTransportError(QString url, QString cause, std::source_location where)
    : Exception(u"Ошибка обращения к веб-сервису %1: %2"_s.arg(url, cause), where)
    , m_url(std::move(url))
    , m_cause(std::move(cause))
{
}

QString EWSTransportError::ClassName() const
{
    return u"EWSTransportError"_s;
}

} // namespace tarn
