#pragma once

#include "cert_info.h"

#include <QString>

#include <memory>
#include <vector>

struct ldap;

namespace tarn {

class TVcertWrapper;

// The network certificate directories (LDAP) the certificate library knows: read from its
// settings file, answered for by a ping, read for the certificate windows. The directory's
// traffic is anonymous cleartext LDAP: what it serves is listed, never trusted by its arrival.

// Seconds a directory may take to answer a connection or a request before it counts as
// unreachable, so a dead server cannot freeze the window that asked. Process wide.
int LdapNetworkTimeout();
void SetLdapNetworkTimeout(int seconds);

// An open, bound connection, closed (ldap_unbind_s) when it goes.
class TLdapConnection
{
public:
    explicit TLdapConnection(ldap *connection)
        : m_connection(connection)
    {}
    ~TLdapConnection();
    TLdapConnection(const TLdapConnection &) = delete;
    TLdapConnection &operator=(const TLdapConnection &) = delete;
    ldap *get() const { return m_connection; }

private:
    ldap *m_connection;
};

// Opens the directory's host (its port kept: "host:port"; 389 when none) with protocol
// version 3 and the network timeout and binds anonymously. host and base get the address's
// parts. Throws ELDAP: the open failure's own text, otherwise the library's.
std::unique_ptr<TLdapConnection> ConnectToLdap(const QString &url, QString *host = nullptr,
                                               QString *base = nullptr);
// The values of "userCertificate;binary" of every entry under the address's base holding one.
std::vector<QByteArray> ReadLdapCertValues(const QString &url);
// A text for an LDAP filter's assertion value: "*", "(", ")", "\" and NUL escaped.
QByteArray LdapFilterEscape(const QByteArray &value);

class TLDAPDictionary
{
public:
    QString name; // "ldap://host[:port]/base"
    QString display_name;
    bool treeview = false;

    // Connects and binds anonymously; raises nothing. Sets Pinged and Alive.
    bool Ping();
    bool Pinged() const { return m_pinged; }
    // Asking before any ping throws Exception "Сервер LDAP <name> еще не пинговался".
    bool IsAlive() const;

private:
    bool m_pinged = false;
    bool m_alive = false;
};

// The directories registered in the library's settings file: section "Stores", "count", and
// per store "Store<n>/name", "display_name", "treeview"; only names beginning "ldap://" (exactly
// so) are directories.
// Items keep their addresses: the certificate lists point at them.
class TLDAPDictionaries
{
public:
    // Adds the file's directories; a missing file or entry adds nothing.
    void Read(const QString &fileName);
    const std::vector<std::unique_ptr<TLDAPDictionary>> &Items() const { return m_items; }
    // The first directory named so (case-sensitive); nullptr when none.
    TLDAPDictionary *Find(const QString &name) const;

private:
    std::vector<std::unique_ptr<TLDAPDictionary>> m_items;
};

// The certificates read from one directory.
class TLDAPDictionaryCertList
{
public:
    TLDAPDictionaryCertList(TVcertWrapper *wrapper, TLDAPDictionary *dictionary)
        : m_wrapper(wrapper)
        , m_dictionary(dictionary)
    {}

    TLDAPDictionary *Dictionary() const { return m_dictionary; }
    bool IsRead() const { return m_isRead; }
    void ClearRead() { m_isRead = false; }
    // Reads the directory again when forced or not read yet.
    void ReadCertList(bool force);
    int Count() const { return static_cast<int>(m_certs.size()); }
    // Throws Exception for an index outside 0..Count-1.
    const TCertInfo &GetCertificate(int index) const;

private:
    TVcertWrapper *m_wrapper;
    TLDAPDictionary *m_dictionary;
    std::vector<TCertInfo> m_certs;
    bool m_isRead = false;
};

// One certificate list per directory of the wrapper.
class TLDAPDictionariesCertLists
{
public:
    explicit TLDAPDictionariesCertLists(TVcertWrapper *wrapper)
        : m_wrapper(wrapper)
    {}

    // A list for each directory that has none yet.
    void Rebuild(const TLDAPDictionaries &dictionaries);
    // The first list whose directory is named so (case-sensitive); nullptr when none.
    TLDAPDictionaryCertList *FindByName(const QString &name) const;
    void ClearRead();
    const std::vector<std::unique_ptr<TLDAPDictionaryCertList>> &Lists() const
    {
        return m_lists;
    }

private:
    TVcertWrapper *m_wrapper;
    std::vector<std::unique_ptr<TLDAPDictionaryCertList>> m_lists;
};

} // namespace tarn
