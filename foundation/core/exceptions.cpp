/*
 * Keeps each message both as QString and as UTF-8 bytes, and has every class name itself with a
 * literal.
 */
#include "exceptions.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// m_utf8 reads the member because message is already moved from.
Exception::Exception(QString message, std::source_location where)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_where(where)
{
}

QString Exception::ClassName() const { return u"Exception"_s; }
QString EConvertError::ClassName() const { return u"EConvertError"_s; }
QString EFileError::ClassName() const { return u"EFileError"_s; }
QString EIniFileException::ClassName() const { return u"EIniFileException"_s; }
QString EZipError::ClassName() const { return u"EZipError"_s; }
QString EArgumentError::ClassName() const { return u"EArgumentError"_s; }

} // namespace tarn
