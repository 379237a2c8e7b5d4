#pragma once

#include <platform/core/exceptions.h>

#include <QString>

namespace tarn {

// The service's refusal: an answer whose errorCode is not 0. Callers branch on ErrorCode (the
// order-state request treats 200 specially) and the background mode on codes inside the
// message, so the message keeps the form "<text> (код ошибки: <code>)".
class WSException : public Exception
{
public:
    WSException(int errorCode, QString errorText,
                std::source_location where = std::source_location::current());

    int ErrorCode() const { return m_errorCode; }
    const QString &ErrorText() const { return m_errorText; }
    QString ClassName() const override;

private:
    int m_errorCode = 0;
    QString m_errorText;
};

// A call that brought no usable answer: no connection, a time-out, an HTTP error status, a
// SOAP Fault, an answer that is no SOAP envelope of the operation, a refused certificate. Kept
// apart from WSException, whose callers act on the service's own codes.
class EWSTransportError : public Exception
{
public:
    EWSTransportError(QString url, QString cause,
                      std::source_location where = std::source_location::current());

    const QString &Url() const { return m_url; }
    const QString &Cause() const { return m_cause; }
    QString ClassName() const override;

private:
    QString m_url;
    QString m_cause;
};

} // namespace tarn
