#pragma once

// Run-time binding of the OpenLDAP client library, loaded on first use by absolute path and
// kept until the program ends, with the LDAP failure class, the result check and the splitting
// of a directory address. Thread-safe loading; the calls are the library's own.

#include <platform/core/exceptions.h>

#include <QString>

// The client library's own types, by their struct tags (ldap.h, lber.h).
struct ldap;
struct ldapmsg;
struct berelement;
struct berval;

namespace tarn {

// An LDAP failure; the message is the text given, for result codes the library's own text.
class ELDAP : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override;
};

// The library file, an absolute path fixed at build time.
QString LdapLibraryPath();
// Loads the library once and resolves the entry points the program calls. Throws Exception
// when it does not load; an entry it lacks stays unresolved until called (ELDAP then).
void LoadLDAPDLL();

// Nothing for 0; otherwise ELDAP with ldap_err2string(code).
void CheckLdapResult(int code);
[[noreturn]] void RaiseLdapError(const QString &text);
// "scheme://host/base": each output that is given starts empty; see the .cpp for the rules.
void SplitLdapURL(const QString &url, QString *scheme, QString *host, QString *base);

// The library's calls with its own arguments and results. Each loads the library when needed.
ldap *ldap_init(const char *host, int port);
int ldap_set_option(ldap *connection, int option, const void *value);
int ldap_simple_bind_s(ldap *connection, const char *name, const char *password);
int ldap_search_s(ldap *connection, const char *base, int scope, const char *filter,
                  char **attributes, int attributesOnly, ldapmsg **result);
ldapmsg *ldap_first_entry(ldap *connection, ldapmsg *message);
ldapmsg *ldap_next_entry(ldap *connection, ldapmsg *entry);
char *ldap_first_attribute(ldap *connection, ldapmsg *entry, berelement **element);
char *ldap_next_attribute(ldap *connection, ldapmsg *entry, berelement *element);
berval **ldap_get_values_len(ldap *connection, ldapmsg *entry, const char *attribute);
void ldap_value_free_len(berval **values);
int ldap_msgfree(ldapmsg *message);
int ldap_unbind(ldap *connection);
int ldap_unbind_s(ldap *connection);
const char *ldap_err2string(int code);

} // namespace tarn
