#pragma once

#include <platform/core/exceptions.h>

#include <QString>

namespace tarn {

// Why the last parse of a document failed; ErrorCode 0 means it did not. Codes are libxml2's
// error numbers; Url is the file a document was read from, empty for texts and streams. Line and
// LinePos count from 1 (0 when unknown).
struct TXMLParseError
{
    int ErrorCode = 0;
    QString Reason;
    QString Url;
    int Line = 0;
    int LinePos = 0;
};

// An XML text, stream or file that does not parse. The message lists code (hexadecimal),
// reason, file, line and position on lines of their own, after an optional prefix.
class EXMLParse : public Exception
{
public:
    explicit EXMLParse(TXMLParseError error, const QString &prefix = {},
                       std::source_location where = std::source_location::current());

    const QString &Reason() const { return m_error.Reason; }
    const QString &FileName() const { return m_error.Url; }
    int Line() const { return m_error.Line; }
    int LinePos() const { return m_error.LinePos; }
    int ErrorCode() const { return m_error.ErrorCode; }
    const TXMLParseError &Error() const { return m_error; }
    QString ClassName() const override;

    // The message without prefix.
    static QString FormatMessage(const TXMLParseError &error);

private:
    TXMLParseError m_error;
};

// A required element is missing; the message names its path.
class EXMLMustGetValue : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

} // namespace tarn
