/*
 * Builds the exceptions and supplies the class names written to the log. The base keeps the
 * message both as QString and as UTF-8, because what() returns a pointer that needs storage living
 * as long as the exception.
 */
#include "exceptions.h"


namespace tarn {

using namespace Qt::Literals::StringLiterals;

// m_utf8 is made from the member, as the parameter has been moved from by then; this relies on
// m_message being declared first.
Exception::Exception(QString message, std::source_location where)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_where(where)
{
}

// Both copies change together, or what() would still give the old text. A pointer taken from
// what() earlier must not be used afterwards.
void Exception::ReplaceMessage(QString message)
{
    m_message = std::move(message);
    m_utf8 = m_message.toUtf8();
}

QString Exception::ClassName() const { return u"Exception"_s; }
EAbort::EAbort(std::source_location where)
    : Exception(u"Operation aborted"_s, where)
{
}

QString EAbort::ClassName() const { return u"EAbort"_s; }
QString EConvertError::ClassName() const { return u"EConvertError"_s; }
QString EFileError::ClassName() const { return u"EFileError"_s; }
QString EIniFileException::ClassName() const { return u"EIniFileException"_s; }
QString EZipError::ClassName() const { return u"EZipError"_s; }
EDatabaseError::EDatabaseError(QString message, QString statement, std::source_location where)
    : Exception(std::move(message), where)
    , m_statement(std::move(statement))
{
}

QString EDatabaseError::ClassName() const { return u"EDatabaseError"_s; }
QString EArgumentError::ClassName() const { return u"EArgumentError"_s; }

QString EDBSupportException::ClassName() const { return u"EDBSupportException"_s; }
QString EInfoException::ClassName() const { return u"EInfoException"_s; }
QString ELockException::ClassName() const { return u"ELockException"_s; }
QString EOnlineException::ClassName() const { return u"EOnlineException"_s; }

} // namespace tarn
