/*
 * Decides which certificates a list shows by running each one past a fixed series of filters. The
 * collection builds the filters once and keeps them in order, while their on/off settings are
 * looked up again at each Accept. The owner list is read only at construction, so a change to it
 * needs a new collection. The filters hold a reference to the wrapper, which must outlive them.
 */
#include "cert_filters.h"

#include "../vcert_wrapper.h"

#include <foundation/log/tarn_log.h>
#include <foundation/settings/param_store.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TOnlyValidCertificateFilter::TOnlyValidCertificateFilter(const TVcertWrapper &wrapper)
    : TCertificateFilter(QString::fromUtf16(kShowOnlyValidCerts))
    , m_wrapper(wrapper)
{}

bool TOnlyValidCertificateFilter::Accept(const TCertInfo &cert) const
{
    return m_wrapper.IsCertValid(cert);
}

TOnlyQVTEKUCertificateFilter::TOnlyQVTEKUCertificateFilter(const TVcertWrapper &wrapper)
    : TCertificateFilter(QString::fromUtf16(kShowOnlyCertsWithQVTEKU))
    , m_wrapper(wrapper)
{}

bool TOnlyQVTEKUCertificateFilter::Accept(const TCertInfo &cert) const
{
    return m_wrapper.IsQVTCert(cert);
}

// The list arrives as the settings store keeps it: lines of any break.
static QStringList CertFilterOwnerLines(const QString &text)
{
    QStringList lines;
    // "A\r\n B \n\nC" gives A, B and C: spaces around an identifier and blank lines are dropped,
    // so an empty owner never matches.
    for (const QString &line : QString(text).replace(u"\r\n"_s, u"\n"_s).split(u'\n')) {
        const QString owner = line.trimmed();
        if (!owner.isEmpty())
            lines << owner;
    }
    return lines;
}

TOnlyTheseFilter::TOnlyTheseFilter(const QString &allowedOwners)
    : TCertificateFilter(QString::fromUtf16(kShowOnlyTheseCerts))
    , AllowedOwners(CertFilterOwnerLines(allowedOwners))
{}

bool TOnlyTheseFilter::Accept(const TCertInfo &cert) const
{
    return AllowedOwners.contains(cert.Owner);
}

TCertificateFilterCollection::TCertificateFilterCollection(const TVcertWrapper &wrapper)
{
    m_items.push_back(std::make_unique<TOnlyValidCertificateFilter>(wrapper));
    m_items.push_back(std::make_unique<TOnlyQVTEKUCertificateFilter>(wrapper));
    const TTARNParamStore *settings = SettingsStore();
    const QString owners =
        settings ? settings->GetStr(QString::fromUtf16(kCertificatesForShow)) : QString();
    if (!owners.isEmpty())
        m_items.push_back(std::make_unique<TOnlyTheseFilter>(owners));
}

bool TCertificateFilterCollection::Accept(const TCertInfo &cert) const
{
    WriteLog(u"CertFilter: %1/%2"_s.arg(cert.Owner, cert.Algorithm));
    const TTARNParamStore *settings = SettingsStore();
    for (const auto &filter : m_items) {
        // The switch is tested before the filter, so a switched-off filter is not run and cannot
        // throw. Without a settings store no filter applies and the certificate is accepted.
        if (settings && settings->GetBool(filter->SettingName) && !filter->Accept(cert))
            return false;
    }
    return true;
}

} // namespace tarn
