// The wrapper's reading of a network certificate directory.

#include "vcert_wrapper.h"

#include "ldap_library.h"
#include "vcert_trace.h"

namespace tarn {

using namespace Qt::Literals::StringLiterals;

std::vector<TCertInfo> TVcertWrapper::ReadLdapCerts(const QString &url)
{
    const QString address = url.isEmpty() ? m_ldapPath : url;
    LoadLDAPDLL();
    VcertTrace(u"LoadLDAPDLL: dll loaded"_s);
    VcertTrace(u"ConnectToLdap(%1, , )"_s.arg(address));
    const std::vector<QByteArray> values = ReadLdapCertValues(address);
    VcertTrace(u"ldap_search_s: searched"_s);
    std::vector<TCertInfo> certs;
    for (const QByteArray &der : values) {
        // ParseCert logs a value it refuses.
        if (std::optional<TCertInfo> cert = ParseCert(der))
            certs.push_back(std::move(*cert));
    }
    return certs;
}

} // namespace tarn
