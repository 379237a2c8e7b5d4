#pragma once

#include <crypto/cert_info.h>

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class TfrmValidataCertList;
}

class QTreeWidget;

namespace tarn {

class TCertificateFilterCollection;
class TLdapCertList;
class TVcertWrapper;

// The certificate picker: the certificates of the local store (of the network directory when
// the wrapper works through the crypto server) that pass the filters of the settings, and one
// page per reachable network directory. Answers owner identifiers. Owned by its caller; GUI
// thread only.
class TfrmValidataCertList final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmValidataCertList)

public:
    explicit TfrmValidataCertList(TVcertWrapper &wrapper, QWidget *parent = nullptr);
    ~TfrmValidataCertList() override;

    // Lists the certificates again (searched anew with reload).
    void FillCertList(bool reload);
    // Drops the network pages; with value, adds the configured directory's page when it
    // answers.
    void SetShowLdap(bool value);
    void SetMultiSelect(bool value);
    // Picker buttons (OK, Cancel) instead of Close.
    void SetPicking(bool value);

    // The owner identifiers of the selected rows of the first page, in list order.
    QStringList SelectedOwners() const;
    // The focused row's owner identifier; empty when none.
    QString FocusedOwner() const;
    // The active network page; nullptr on the first page.
    TLdapCertList *ActiveLdapPage() const;
    QList<TLdapCertList *> LdapPages() const;
    QTreeWidget *CertListView() const;

    bool OnlyRecipients = false;
    bool ShowLdap = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void cbxShowOnlyValidCertsClick(bool checked);
    void cbxShowOnlyCertsWithQVTEKUClick(bool checked);
    void cbxShowOnlyTheseCertsClick(bool checked);
    void UpdateOkButton();

    std::unique_ptr<Ui::TfrmValidataCertList> ui;
    TVcertWrapper &m_wrapper;
    std::vector<TCertInfo> m_certificates;
    std::unique_ptr<TCertificateFilterCollection> m_filters;
    bool m_showing = false;
};

// Multi-select recipients among certificates with the recipient flag, no network pages.
// owners: the chosen owner identifiers joined by CR LF; false when cancelled.
bool SelectRecipientCertificates(TVcertWrapper &wrapper, QString &owners);
// The depository's certificates: multi-select, no network pages.
bool SelectDepositoryCertificates(TVcertWrapper &wrapper, QString &owners);
// A network page answers its GetSelectedNames; the first page its selected rows joined by CR
// LF, or with single select its focused row (none: false).
bool SelectCertificates(TVcertWrapper &wrapper, const QString &caption, QString &owners,
                        bool showLdap, bool multiSelect);

} // namespace tarn
