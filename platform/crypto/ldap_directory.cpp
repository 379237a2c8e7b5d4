/*
 * Opens a new LDAP connection for each lookup, binds anonymously, searches the subtree under the
 * address's base and copies the attribute's values out of the reply. The connection and the reply
 * have owners that also release them on a throw; a failure to open, bind or search ends in
 * DirectoryFailure. The filter goes to the server as given, so text from outside must pass through
 * LdapEscapeValue before it becomes part of one.
 */
#include "ldap_directory.h"

#include "vcert.h"

#include <ldap.h>

#include <memory>

namespace tarn::crypto {

// Seconds a directory may take to connect or answer: a dead server must not hold a session
// (and the window waiting on it) for the system's TCP timeout.
static constexpr int kDirectoryTimeout = 5;

// "*" is byte 0x2A: its high half gives digit 2 and its low half digit a, so "a*b" becomes
// "a\2ab". Bytes above 0x7F pass through unchanged, which keeps UTF-8 text intact.
std::string LdapEscapeValue(const std::string &value)
{
    static const char digits[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
            const auto byte = static_cast<unsigned char>(c);
            escaped += '\\';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

namespace {

struct LdapUnbind
{
    void operator()(LDAP *ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct LdapMsgFree
{
    void operator()(LDAPMessage *message) const { ldap_msgfree(message); }
};

} // namespace

[[noreturn]] static void DirectoryFailure(const std::string &address, int code)
{
    throw CryptoError(VCERT_E_DIRECTORY, address + ": " + ldap_err2string(code));
}

std::vector<Bytes> LdapDirectoryValues(const std::string &address, const std::string &filter,
                                       const char *attribute)
{
    // "ldap://host[:port]/base": the server's URI and the search base.
    const std::string prefix = "ldap://";
    if (address.compare(0, prefix.size(), prefix) != 0)
        throw CryptoError(VCERT_E_PARAM, "not an ldap:// address: " + address);
    const size_t slash = address.find('/', prefix.size());
    const std::string uri = address.substr(0, slash);
    const std::string base = slash == std::string::npos ? std::string() : address.substr(slash + 1);
    LDAP *opened = nullptr;
    int rc = ldap_initialize(&opened, uri.c_str());
    std::unique_ptr<LDAP, LdapUnbind> ld(opened);
    if (rc != LDAP_SUCCESS)
        DirectoryFailure(address, rc);
    const int version = LDAP_VERSION3;
    const timeval timeout = {kDirectoryTimeout, 0};
    // Both options must be set before the bind, the first call that connects.
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    berval anonymous = {0, nullptr};
    rc = ldap_sasl_bind_s(ld.get(), nullptr, LDAP_SASL_SIMPLE, &anonymous, nullptr, nullptr,
                          nullptr);
    if (rc != LDAP_SUCCESS)
        DirectoryFailure(address, rc);
    char *attributes[] = {const_cast<char *>(attribute), nullptr};
    LDAPMessage *result = nullptr;
    timeval searchTimeout = timeout;
    rc = ldap_search_ext_s(ld.get(), base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes,
                           0, nullptr, nullptr, &searchTimeout, 0, &result);
    // Owned before the code is checked, because a failed search can still hand back a message to
    // free.
    const std::unique_ptr<LDAPMessage, LdapMsgFree> owned(result);
    if (rc != LDAP_SUCCESS)
        DirectoryFailure(address, rc);
    std::vector<Bytes> values;
    for (LDAPMessage *entry = ldap_first_entry(ld.get(), result); entry;
         entry = ldap_next_entry(ld.get(), entry)) {
        // Null for an entry without this attribute, which is skipped and is not a failure.
        berval **found = ldap_get_values_len(ld.get(), entry, attribute);
        if (!found)
            continue;
        for (berval **value = found; *value; ++value) {
            const auto *data = reinterpret_cast<const unsigned char *>((*value)->bv_val);
            // The length comes from bv_len because a binary value may contain zero bytes.
            values.emplace_back(data, data + (*value)->bv_len);
        }
        ldap_value_free_len(found);
    }
    return values;
}

} // namespace tarn::crypto
