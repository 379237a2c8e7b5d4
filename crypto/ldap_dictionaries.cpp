/*
 * Connects to LDAP directories, reads certificates from them and keeps the lists that were read.
 * ConnectToLdap makes the connection for both Ping and ReadLdapCertValues. TLDAPDictionaries::Read
 * fills the set of directories from an INI file, and Rebuild then adds a certificate list for
 * each; a list points at its dictionary without owning it, so the dictionaries must outlive the
 * lists. Certificates are fetched at ReadCertList, not when a list is built. The network timeout
 * is one atomic value shared by the whole process.
 */
#include "ldap_dictionaries.h"

#include "ldap_library.h"
#include "vcert_wrapper.h"

#include <foundation/log/tarn_log.h>

#include <QSettings>

#include <algorithm>
#include <atomic>

#include <ldap.h>
#include <sys/time.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static std::atomic<int> &LdapTimeoutSeconds()
{
    static std::atomic<int> seconds = 5;
    return seconds;
}

int LdapNetworkTimeout()
{
    return LdapTimeoutSeconds().load();
}

void SetLdapNetworkTimeout(int seconds)
{
    // Zero and negative values fall back to 5 seconds, so a setting of 0 does not mean waiting
    // without limit. Connections already open keep the timeout they were made with.
    LdapTimeoutSeconds().store(seconds > 0 ? seconds : 5);
}

TLdapConnection::~TLdapConnection()
{
    if (m_connection)
        tarn::ldap_unbind_s(m_connection);
}

// The library's default port applies only when the address names none: "host:port" is passed
// whole, and the library reads the port from it.
static constexpr int kLdapDefaultPort = 389;

std::unique_ptr<TLdapConnection> ConnectToLdap(const QString &url, QString *host, QString *base)
{
    // Has to come before the first tarn::ldap_ call below.
    LoadLDAPDLL();
    QString hostText;
    SplitLdapURL(url, nullptr, &hostText, base);
    if (host)
        *host = hostText;
    ldap *opened = tarn::ldap_init(hostText.toUtf8().constData(), kLdapDefaultPort);
    if (!opened)
        RaiseLdapError(u"Не удалось открыть LDAP справочник("_s + hostText + u", 389)"_s);
    // Owned from here on, so when one of the checks below throws, the destructor unbinds the
    // handle.
    auto connection = std::make_unique<TLdapConnection>(opened);
    // ldap_init only prepares the handle and the bind is the first operation to use the network,
    // so the version and timeouts must be set before it to have effect on it.
    const int version = LDAP_VERSION3;
    CheckLdapResult(tarn::ldap_set_option(opened, LDAP_OPT_PROTOCOL_VERSION, &version));
    const timeval timeout = {LdapNetworkTimeout(), 0};
    CheckLdapResult(tarn::ldap_set_option(opened, LDAP_OPT_NETWORK_TIMEOUT, &timeout));
    CheckLdapResult(tarn::ldap_set_option(opened, LDAP_OPT_TIMEOUT, &timeout));
    // A null name and a null password make this an anonymous bind.
    CheckLdapResult(tarn::ldap_simple_bind_s(opened, nullptr, nullptr));
    return connection;
}

namespace {

// A search result, released (ldap_msgfree) when it goes.
struct LdapMessageGuard
{
    ldapmsg *message = nullptr;
    ~LdapMessageGuard()
    {
        if (message)
            tarn::ldap_msgfree(message);
    }
};

} // namespace

std::vector<QByteArray> ReadLdapCertValues(const QString &url)
{
    QString base;
    const std::unique_ptr<TLdapConnection> connection = ConnectToLdap(url, nullptr, &base);
    ldap *ld = connection->get();
    char attribute[] = "userCertificate;binary";
    char *attributes[] = {attribute, nullptr};
    // Declared after the connection and so destroyed before it: the message is freed while the
    // handle is still bound, also when the search throws.
    LdapMessageGuard result;
    CheckLdapResult(tarn::ldap_search_s(ld, base.toUtf8().constData(), LDAP_SCOPE_SUBTREE,
                                        "(userCertificate;binary=*)", attributes, 0,
                                        &result.message));
    std::vector<QByteArray> values;
    for (ldapmsg *entry = tarn::ldap_first_entry(ld, result.message); entry;
         entry = tarn::ldap_next_entry(ld, entry)) {
        berval **found = tarn::ldap_get_values_len(ld, entry, attribute);
        // An entry that yields no values is passed over and does not end the reading.
        if (!found)
            continue;
        // The array ends with a null pointer. Each value is copied with its explicit length,
        // because binary certificates may contain zero bytes, and the copies outlive the free
        // below.
        for (berval **value = found; *value; ++value)
            values.emplace_back((*value)->bv_val, static_cast<qsizetype>((*value)->bv_len));
        tarn::ldap_value_free_len(found);
    }
    return values;
}

// Replaces the characters with a meaning in a search filter by a backslash and two hex digits:
// "a*b" becomes "a\2ab". The padding matters for the zero byte, whose hex form "0" has to become
// "00".
QByteArray LdapFilterEscape(const QByteArray &value)
{
    QByteArray escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0')
            escaped += '\\' + QByteArray::number(static_cast<unsigned char>(c), 16)
                                  .rightJustified(2, '0');
        else
            escaped += c;
    }
    return escaped;
}

bool TLDAPDictionary::Ping()
{
    try {
        // The returned connection is dropped at once, which unbinds it; reaching the end of the
        // bind is the whole test.
        ConnectToLdap(name);
        m_alive = true;
    } catch (const std::exception &e) {
        WriteLog(u"Сетевой справочник %1 не отвечает: %2"_s.arg(name, QString::fromUtf8(e.what())));
        m_alive = false;
    }
    // Set after a failure as well, so IsAlive then answers false instead of throwing.
    m_pinged = true;
    return m_alive;
}

// Returns the result of the last Ping without touching the network, and throws until there has
// been one.
bool TLDAPDictionary::IsAlive() const
{
    if (!m_pinged)
        throw Exception(u"Сервер LDAP "_s + name + u" еще не пинговался"_s);
    return m_alive;
}

void TLDAPDictionaries::Read(const QString &fileName)
{
    const QSettings ini(fileName, QSettings::IniFormat);
    // A missing file or key gives 0 and nothing is added. With a count of 2 the groups Store0 and
    // Store1 are read.
    const int count = ini.value(u"Stores/count"_s, 0).toInt();
    for (int n = 0; n < count; ++n) {
        const QString group = u"Store%1/"_s.arg(n);
        const QString name = ini.value(group + u"name"_s).toString();
        if (!name.startsWith(u"ldap://"_s))
            continue;
        // Each item is allocated separately, so the pointers handed out by Find and held by the
        // certificate lists stay valid as m_items grows.
        auto item = std::make_unique<TLDAPDictionary>();
        item->name = name;
        item->display_name = ini.value(group + u"display_name"_s).toString();
        item->treeview = ini.value(group + u"treeview"_s, 0).toInt() != 0;
        m_items.push_back(std::move(item));
    }
}

TLDAPDictionary *TLDAPDictionaries::Find(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item->name == name)
            return item.get();
    }
    return nullptr;
}

void TLDAPDictionaryCertList::ReadCertList(bool force)
{
    if (!m_wrapper)
        throw Exception(
            u"Не инициализирован FVcertWrapper при вызове TLDAPDictionaryCertList.ReadCertList"_s);
    if (!m_dictionary)
        throw Exception(u"Не инициализирован FLDAPDictionary при вызове "
                        "TLDAPDictionaryCertList.ReadCertList"_s);
    if (m_isRead && !force)
        return;
    m_certs.clear();
    m_certs = m_wrapper->ReadLdapCerts(m_dictionary->name);
    m_isRead = true;
}

const TCertInfo &TLDAPDictionaryCertList::GetCertificate(int index) const
{
    // The message counts from 1: asking for index 3 of 3 certificates reports that the 4th was
    // requested.
    if (index < 0 || index >= Count())
        throw Exception(u"Неверный индекс при обрашении к TLDAPDictionaryCertList."
                        "GetCertificate. Всего сертификатов %1, запросили %2-й"_s.arg(Count())
                            .arg(index + 1));
    return m_certs[static_cast<size_t>(index)];
}

void TLDAPDictionariesCertLists::Rebuild(const TLDAPDictionaries &dictionaries)
{
    for (const auto &dictionary : dictionaries.Items()) {
        // Dictionaries are matched by address, not by name. One that already has a list keeps it
        // along with the certificates read into it, so calling Rebuild again adds only what is
        // new.
        const bool listed = std::any_of(m_lists.begin(), m_lists.end(), [&](const auto &list) {
            return list->Dictionary() == dictionary.get();
        });
        if (!listed)
            m_lists.push_back(
                std::make_unique<TLDAPDictionaryCertList>(m_wrapper, dictionary.get()));
    }
}

TLDAPDictionaryCertList *TLDAPDictionariesCertLists::FindByName(const QString &name) const
{
    for (const auto &list : m_lists) {
        if (list->Dictionary()->name == name)
            return list.get();
    }
    return nullptr;
}

// The list objects stay in m_lists, so pointers obtained from FindByName remain valid.
void TLDAPDictionariesCertLists::ClearRead()
{
    for (const auto &list : m_lists)
        list->ClearRead();
}

} // namespace tarn
