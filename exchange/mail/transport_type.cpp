/*
 * Maps the transport kinds to their setting names and captions, and reads the chosen name from the
 * settings. Both tables are indexed by the enum's numeric value, so their order must follow
 * TTransportType.
 */
#include "transport_type.h"

#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

const std::array<QString, kTransportTypeCount> &TransportNames()
{
    static const std::array<QString, kTransportTypeCount> names{u"MAPI"_s, u"pop3smtp"_s,
                                                                u"CommFolders"_s, u"web"_s};
    return names;
}

const std::array<QString, kTransportTypeCount> &TransportCaptions()
{
    static const std::array<QString, kTransportTypeCount> captions{
        u"по электронной почте"_s, u"по электронной почте"_s, u"через папки"_s,
        u"через веб-канал"_s};
    return captions;
}

QString TransportName(TTransportType type)
{
    return TransportNames().at(size_t(type));
}

QString TransportCaption(TTransportType type)
{
    return TransportCaptions().at(size_t(type));
}

std::optional<TTransportType> TransportTypeByName(const QString &name)
{
    for (size_t i = 0; i < TransportNames().size(); ++i) {
        // The position found is the kind: "POP3SMTP" matches entry 1 and gives Pop3Smtp.
        if (TransportNames()[i].compare(name, Qt::CaseInsensitive) == 0)
            return TTransportType(i);
    }
    return std::nullopt;
}

QString ExchangeMethod()
{
    const QString method = SettingsStore()->GetStr(u"ExchangeMethod"_s);
    // Only an empty setting is replaced; other text is returned unchecked, so it may name no known
    // transport.
    return method.isEmpty() ? TransportName(TTransportType::MAPI) : method;
}

} // namespace tarn
