#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tarn {

// The kinds of transport of the exchange, numbered as the setting ExchangeMethod's names are
// listed; the active sender and receiver are chosen by that name.
enum class TTransportType : std::uint8_t { MAPI = 0, Pop3Smtp = 1, CommFolders = 2, Web = 3 };

inline constexpr int kTransportTypeCount = 4;

// The values of ExchangeMethod, by kind.
const std::array<QString, kTransportTypeCount> &TransportNames();
// The captions the send dialog shows after its title, by kind.
const std::array<QString, kTransportTypeCount> &TransportCaptions();

QString TransportName(TTransportType type);
QString TransportCaption(TTransportType type);
// The kind whose name equals name, ignoring case; none for any other text.
std::optional<TTransportType> TransportTypeByName(const QString &name);
// The setting ExchangeMethod: the transport the active sender and receiver use ("MAPI" when
// empty).
QString ExchangeMethod();

} // namespace tarn
