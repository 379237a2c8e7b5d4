#pragma once

// Private to the crypto layer: the values of one attribute in a network certificate directory
// ("ldap://host[:port]/base"), read anonymously with protocol version 3 and a network timeout.

#include "ossl_util.h"

#include <string>
#include <vector>

namespace tarn::crypto {

// The filter's assertion value with "*", "(", ")", "\" and NUL escaped (RFC 4515).
std::string LdapEscapeValue(const std::string &value);
// Every value of attribute in the entries under the address's base that filter selects.
// An unreachable or refusing directory throws CryptoError VCERT_E_DIRECTORY.
std::vector<Bytes> LdapDirectoryValues(const std::string &address, const std::string &filter,
                                       const char *attribute);

} // namespace tarn::crypto
