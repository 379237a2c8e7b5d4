#include "exchange_registration.h"

#include "outgoing/file_name_provider.h"

#include <foundation/services/exchange_services.h>

namespace tarn {

void RegisterExchangeServices()
{
    ExchangeServices().GetTypedFileName = [](const QString &fileType, const QString &code,
                                             const QString &ext, const QString &orderType) {
        return TypedFileNameProvider().GetFileName(fileType, code, ext, orderType);
    };
}

} // namespace tarn
