/*
 * Reads a parameters file's date in either of two written forms and supplies the wording that
 * names them.
 */
#include "tranzit_params_naming.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QDateTime TranzitParamDate(const QString &text)
{
    // Both forms take ten characters, so "2026-03-05T10:00" is cut to "2026-03-05".
    const QString value = text.trimmed().left(10);
    QDate date = QDate::fromString(value, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        date = QDate::fromString(value, u"dd.MM.yyyy"_s);
    return date.isValid() ? date.startOfDay() : QDateTime();
}

QString TranzitParamDateForms()
{
    return u"ГГГГ-ММ-ДД (например, 2026-03-05) или ДД.ММ.ГГГГ (05.03.2026)"_s;
}

} // namespace tarn
