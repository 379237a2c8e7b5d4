#pragma once

#include <QString>

namespace tarn {

// Where the depository's operator is reached, as every installation starts: the values the
// page "Ввод - вывод" shows while a workstation has none of its own stored. They are the
// installation's, not the user's: kept here only, to be set once per delivery.

// The recipient of outgoing mail (setting MAILER_QVTADDRESS).
inline constexpr char16_t kDepositoryMailAddress[] = u"qvt@depository.example";
// The depository's support, which receives the program's log from "Переслать".
inline constexpr char16_t kDepositorySupportMailAddress[] = u"support@depository.example";
// The host of the depository's web service (setting WS_URL).
inline constexpr char16_t kDepositoryWebServiceHost[] = u"ws.depository.example";

// The web service on its host: port 8080, path /WsTiver/WstService.
inline QString DepositoryWebServiceUrl()
{
    return QStringLiteral("http://") + QString::fromUtf16(kDepositoryWebServiceHost) +
           QStringLiteral(":8080/WsTiver/WstService");
}

} // namespace tarn
