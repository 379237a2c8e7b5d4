#include "system_params.h"

#include <foundation/dm/system_settings.h>

#include <QStringList>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString GetOwnCode()
{
    return GetControlVar(u"SYS"_s, u"OWN_CODE"_s, QString());
}

int GetMaxOwnerListFileSize()
{
    // The first call creates the row with "10" and still reads an empty value, which is not
    // an integer: both give the default.
    const QString value =
        GetControlVar(u"SYS"_s, u"MAX_OL_SIZE"_s,
                      u"Максимальный объем файла списков для загрузки в МБ"_s, u"10"_s);
    bool ok = false;
    const int megabytes = value.toInt(&ok);
    return ok ? megabytes : 10;
}

bool IsTolmSecCode(const QString &securityCode)
{
    const QString codes = GetControlVar(u"H42"_s, u"TOLM_SEC_CODES"_s, u"Коды бумаг ТОЛМИРА"_s,
                                        QString::fromUtf16(kDefaultTolmSecCodes), true);
    return codes.split(u',').contains(securityCode);
}

} // namespace tarn
