/*
 * Hands the message and source location to the Exception base and keeps the raising object's class
 * name alongside.
 */
#include "updater_error.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

EUpdaterError::EUpdaterError(QString message, QString sourceClass, std::source_location where)
    : Exception(std::move(message), where)
    , m_sourceClass(std::move(sourceClass))
{}

QString EUpdaterError::ClassName() const
{
    return u"EUpdaterError"_s;
}

} // namespace tarn
