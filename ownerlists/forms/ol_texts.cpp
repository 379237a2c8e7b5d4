/*
 * Day text goes through QDateTime, so a value that fails the conversion gives an empty string.
 */
#include "ol_texts.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace tarn {

QString DayText(const QVariant &value)
{
    const QDateTime at = value.toDateTime();
    return at.isValid() ? at.toString(u"dd.MM.yyyy"_s) : QString();
}

} // namespace tarn
