/*
 * Builds the error texts of the mail store and writes each to the mail log before throwing it, so
 * the log has the failure even when a caller catches the exception.
 */
#include "mapi_errors.h"

#include "mapi_log.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString EMAPIError::ClassName() const
{
    return u"EMAPIError"_s;
}

EInvalidAttachMethod::EInvalidAttachMethod(QString message, QString fileName,
                                           std::source_location where)
    : Exception(std::move(message), where)
    , m_fileName(std::move(fileName))
{}

QString EInvalidAttachMethod::ClassName() const
{
    return u"EInvalidAttachMethod"_s;
}

QString MapiErrorCodeText(quint32 code, const QString &context)
{
    // Padded to eight digits: code 5 gives "00000005".
    const QString hex = u"%1"_s.arg(code, 8, 16, QChar(u'0')).toUpper();
    return u"Error code: $%1 - %2"_s.arg(hex, context);
}

void RaiseMapiError(quint32 code, const QString &context, const QString &detail)
{
    if (detail.isEmpty()) {
        const QString text = MapiErrorCodeText(code, context);
        WriteMAPILog(text);
        throw EMAPIError(text);
    }
    // The three values go in with one arg call, so a "%1" inside detail or context stays plain
    // text instead of being replaced. The code is not padded here.
    const QString text = u"ErrCode:%1\rulVersion: 0\rulLowLevelError: 0\rulContext: 0\r"
                         "lpszError: %2\rlpszComponent: Maildir\r%3"_s.arg(
                             QString::number(code, 16).toUpper(), detail, context);
    WriteMAPILog(text);
    throw EMAPIError(text);
}

void RaiseMapiFixedError(quint32 code, const QString &context)
{
    const QString text = MapiErrorCodeText(code, context);
    WriteMAPILog(text);
    throw Exception(text);
}

} // namespace tarn
