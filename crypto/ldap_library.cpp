/*
 * Forwards every LDAP call to an address looked up in the client library at run time. A wrapper
 * hands its slot and C signature to LdapCall, which loads the library if needed, reads the address
 * from one process-wide table and casts it. The table is filled under a mutex and not written
 * again. Result codes come back raw; CheckLdapResult turns a bad one into ELDAP, fetching its text
 * through the same binding. SplitLdapURL needs no library.
 */
#include "ldap_library.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QString ELDAP::ClassName() const
{
    return u"ELDAP"_s;
}

QString LdapLibraryPath()
{
    return QStringLiteral(TARN_LDAP_LIBRARY);
}

namespace {

// The fourteen entries the program calls, in this order.
enum class LdapEntry {
    Init,
    SetOption,
    SimpleBindS,
    SearchS,
    FirstEntry,
    NextEntry,
    FirstAttribute,
    NextAttribute,
    GetValuesLen,
    ValueFreeLen,
    MsgFree,
    Unbind,
    UnbindS,
    Err2String,
    Count
};

// A set library means entries is filled; a name the library lacks leaves a null in its slot.
struct LdapBinding
{
    QMutex mutex;
    std::unique_ptr<QLibrary> library;
    std::array<QFunctionPointer, static_cast<size_t>(LdapEntry::Count)> entries = {};
};

} // namespace

// A local static is built on first use, once even when threads race, so callers do not depend on
// the initialization order of globals.
static LdapBinding &LdapBindingState()
{
    static LdapBinding binding;
    return binding;
}

// Indexed by LdapEntry: SearchS is 3, as is "ldap_search_s". The assertion below compares only the
// sizes, so a swapped pair would compile and call a function through the wrong signature.
static constexpr const char *kLdapEntryNames[] = {
    "ldap_init",           "ldap_set_option",     "ldap_simple_bind_s",   "ldap_search_s",
    "ldap_first_entry",    "ldap_next_entry",     "ldap_first_attribute", "ldap_next_attribute",
    "ldap_get_values_len", "ldap_value_free_len", "ldap_msgfree",         "ldap_unbind",
    "ldap_unbind_s",       "ldap_err2string"};
static_assert(std::size(kLdapEntryNames) == static_cast<size_t>(LdapEntry::Count));

void LoadLDAPDLL()
{
    LdapBinding &b = LdapBindingState();
    const QMutexLocker lock(&b.mutex);
    // Tested under the lock, so a thread that waited while another loaded finds the work done.
    if (b.library)
        return;
    const QString path = LdapLibraryPath();
    auto library = std::make_unique<QLibrary>(path);
    // A relative path is refused before load() runs, as the system loader might search its own
    // folders for it. After a failure b.library is still null, so the next call tries again.
    if (QFileInfo(path).isRelative() || !library->load())
        throw Exception(u"Не удалось загрузить библиотеку "_s + path);
    for (size_t i = 0; i < b.entries.size(); ++i)
        b.entries[i] = library->resolve(kLdapEntryNames[i]);
    // Stored last, once the entries are in. QLibrary's destructor does not unload, so the
    // addresses stay usable.
    b.library = std::move(library);
}

// Fn must match the C function exactly, since the cast checks nothing. The table is read without
// the lock: LoadLDAPDLL has just passed through it, and a filled table no longer changes.
template <typename Fn> static Fn LdapCall(LdapEntry entry)
{
    LoadLDAPDLL();
    const QFunctionPointer fn = LdapBindingState().entries[static_cast<size_t>(entry)];
    if (!fn)
        throw ELDAP(u"Функция %1 не найдена в библиотеке %2"_s.arg(
            QString::fromLatin1(kLdapEntryNames[static_cast<size_t>(entry)]), LdapLibraryPath()));
    return reinterpret_cast<Fn>(fn);
}

// Negative codes, which OpenLDAP uses for client-side failures, raise as well.
void CheckLdapResult(int code)
{
    if (code != 0)
        RaiseLdapError(QString::fromUtf8(ldap_err2string(code)));
}

void RaiseLdapError(const QString &text)
{
    throw ELDAP(text);
}

// A scheme stands before "://"; the host runs to the first "/" after it, the base follows it.
void SplitLdapURL(const QString &url, QString *scheme, QString *host, QString *base)
{
    // Cleared before url is read, so no output may be the url string itself.
    for (QString *out : {scheme, host, base}) {
        if (out)
            out->clear();
    }
    QString rest = url;
    const qsizetype schemeEnd = url.indexOf(u"://"_s);
    if (schemeEnd >= 0) {
        if (scheme)
            *scheme = url.left(schemeEnd);
        rest = url.mid(schemeEnd + 3);
    }
    const qsizetype slash = rest.indexOf(u'/');
    if (host)
        *host = slash >= 0 ? rest.left(slash) : rest;
    if (base && slash >= 0)
        *base = rest.mid(slash + 1);
}

// OpenLDAP only creates the handle here; an unreachable host shows up at the first operation.
ldap *ldap_init(const char *host, int port)
{
    return LdapCall<ldap *(*)(const char *, int)>(LdapEntry::Init)(host, port);
}

int ldap_set_option(ldap *connection, int option, const void *value)
{
    return LdapCall<int (*)(ldap *, int, const void *)>(LdapEntry::SetOption)(connection, option,
                                                                              value);
}

int ldap_simple_bind_s(ldap *connection, const char *name, const char *password)
{
    return LdapCall<int (*)(ldap *, const char *, const char *)>(LdapEntry::SimpleBindS)(
        connection, name, password);
}

// The result has to go to ldap_msgfree even when an error code comes back.
int ldap_search_s(ldap *connection, const char *base, int scope, const char *filter,
                  char **attributes, int attributesOnly, ldapmsg **result)
{
    using Fn = int (*)(ldap *, const char *, int, const char *, char **, int, ldapmsg **);
    return LdapCall<Fn>(LdapEntry::SearchS)(connection, base, scope, filter, attributes,
                                            attributesOnly, result);
}

// Entries belong to the search result and are released with it, not one by one.
ldapmsg *ldap_first_entry(ldap *connection, ldapmsg *message)
{
    return LdapCall<ldapmsg *(*)(ldap *, ldapmsg *)>(LdapEntry::FirstEntry)(connection, message);
}

ldapmsg *ldap_next_entry(ldap *connection, ldapmsg *entry)
{
    return LdapCall<ldapmsg *(*)(ldap *, ldapmsg *)>(LdapEntry::NextEntry)(connection, entry);
}

// Sets the cursor that ldap_next_attribute then advances.
char *ldap_first_attribute(ldap *connection, ldapmsg *entry, berelement **element)
{
    return LdapCall<char *(*)(ldap *, ldapmsg *, berelement **)>(LdapEntry::FirstAttribute)(
        connection, entry, element);
}

char *ldap_next_attribute(ldap *connection, ldapmsg *entry, berelement *element)
{
    return LdapCall<char *(*)(ldap *, ldapmsg *, berelement *)>(LdapEntry::NextAttribute)(
        connection, entry, element);
}

berval **ldap_get_values_len(ldap *connection, ldapmsg *entry, const char *attribute)
{
    return LdapCall<berval **(*)(ldap *, ldapmsg *, const char *)>(LdapEntry::GetValuesLen)(
        connection, entry, attribute);
}

void ldap_value_free_len(berval **values)
{
    LdapCall<void (*)(berval **)>(LdapEntry::ValueFreeLen)(values);
}

int ldap_msgfree(ldapmsg *message)
{
    return LdapCall<int (*)(ldapmsg *)>(LdapEntry::MsgFree)(message);
}

int ldap_unbind(ldap *connection)
{
    return LdapCall<int (*)(ldap *)>(LdapEntry::Unbind)(connection);
}

int ldap_unbind_s(ldap *connection)
{
    return LdapCall<int (*)(ldap *)>(LdapEntry::UnbindS)(connection);
}

const char *ldap_err2string(int code)
{
    return LdapCall<const char *(*)(int)>(LdapEntry::Err2String)(code);
}

} // namespace tarn
