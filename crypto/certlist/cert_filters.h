#pragma once

#include "../cert_info.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tarn {

class TVcertWrapper;

// The filters that decide which certificates the certificate lists show. Each is switched on by
// its boolean setting ("yes"/"no" in the settings store).

inline constexpr char16_t kShowOnlyValidCerts[] = u"ShowOnlyValidCerts";
inline constexpr char16_t kShowOnlyCertsWithQVTEKU[] = u"ShowOnlyCertsWithQVTEKU";
inline constexpr char16_t kShowOnlyTheseCerts[] = u"ShowOnlyTheseCerts";
inline constexpr char16_t kCertificatesForShow[] = u"CertificatesForShow";

class TCertificateFilter
{
public:
    explicit TCertificateFilter(QString settingName)
        : SettingName(std::move(settingName))
    {}
    virtual ~TCertificateFilter() = default;
    TCertificateFilter(const TCertificateFilter &) = delete;
    TCertificateFilter &operator=(const TCertificateFilter &) = delete;

    virtual bool Accept(const TCertInfo &cert) const = 0;

    const QString SettingName;
};

// Valid now; a record without its periods throws the wrapper's error.
class TOnlyValidCertificateFilter final : public TCertificateFilter
{
public:
    explicit TOnlyValidCertificateFilter(const TVcertWrapper &wrapper);
    bool Accept(const TCertInfo &cert) const override;

private:
    const TVcertWrapper &m_wrapper;
};

// Carries one of the depository's extended key usages.
class TOnlyQVTEKUCertificateFilter final : public TCertificateFilter
{
public:
    explicit TOnlyQVTEKUCertificateFilter(const TVcertWrapper &wrapper);
    bool Accept(const TCertInfo &cert) const override;

private:
    const TVcertWrapper &m_wrapper;
};

// The owner is one of the identifiers named, one per line, compared whole (case-sensitive): an
// owner whose identifier is only part of a named one is not listed.
class TOnlyTheseFilter final : public TCertificateFilter
{
public:
    explicit TOnlyTheseFilter(const QString &allowedOwners);
    bool Accept(const TCertInfo &cert) const override;

    const QStringList AllowedOwners;
};

// The filters in order: valid, depository usage, and the named owners only when
// CertificatesForShow is set.
class TCertificateFilterCollection
{
public:
    explicit TCertificateFilterCollection(const TVcertWrapper &wrapper);

    // Logs the certificate; the first switched-on filter that refuses rejects it.
    bool Accept(const TCertInfo &cert) const;
    const std::vector<std::unique_ptr<TCertificateFilter>> &Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<TCertificateFilter>> m_items;
};

} // namespace tarn
