/*
 * Builds the parse error's message once, at construction, and keeps the error itself for the
 * accessors.
 */
#include "xml_errors.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The base class is initialised first, so the message is formatted before error is moved from.
EXMLParse::EXMLParse(TXMLParseError error, const QString &prefix, std::source_location where)
    : Exception(prefix + FormatMessage(error), where)
    , m_error(std::move(error))
{}

QString EXMLParse::FormatMessage(const TXMLParseError &error)
{
    // One arg call fills all places together, so a "%1" inside Reason stays literal. Code 76 shows
    // as "4c".
    return u"Ошибка разбора XML документа:\rКод ошибки %1\rПричина \"%2\"\rФайл \"%3\"\r"
           u"Строка %4\rСимвол %5\r"_s.arg(QString::number(uint(error.ErrorCode), 16), error.Reason,
                                           error.Url, QString::number(error.Line),
                                           QString::number(error.LinePos));
}

QString EXMLParse::ClassName() const
{
    return u"EXMLParse"_s;
}

QString EXMLMustGetValue::ClassName() const
{
    return u"EXMLMustGetValue"_s;
}

} // namespace tarn
