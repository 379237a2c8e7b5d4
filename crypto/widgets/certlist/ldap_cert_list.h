#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TLdapCertList;
}

namespace tarn {

class TLDAPDictionaryCertList;
class TMemoryDataSet;
class TVcertWrapper;

// One network directory's page of the certificate window: one row per owner, its flags true
// when any of the owner's certificates qualifies; the two filters are hidden quick-filter edits
// on the flag fields. Owned by its page; GUI thread only.
class TLdapCertList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLdapCertList)

public:
    TLdapCertList(TVcertWrapper &wrapper, QWidget *parent = nullptr);
    ~TLdapCertList() override;

    TLDAPDictionaryCertList *CertList() const { return m_certList; }
    void SetCertList(TLDAPDictionaryCertList *list) { m_certList = list; }
    // Reads the directory when forced or never read, then lists its owners.
    void FillList(bool force);
    void SetOnlyQVTEKU(bool value);
    void SetOnlyValid(bool value);
    void SetMultiSelect(bool value);
    void AdjustColumns();
    // Multi-select: CR LF before each selected row's name; otherwise the focused row's name.
    QString GetSelectedNames() const;
    bool HasSelection() const;
    TMemoryDataSet &Table() const { return *m_table; }

    bool OnlyQVTEKU = false;
    bool OnlyValid = false;
    bool MultiSelect = false;

Q_SIGNALS:
    void selectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnRefreshClick();
    void OpenTable();
    void AddCertificate(const QString &owner, const QString &surname, const QString &keyId,
                        bool eku, bool valid);

    std::unique_ptr<Ui::TLdapCertList> ui;
    TVcertWrapper &m_wrapper;
    TLDAPDictionaryCertList *m_certList = nullptr;
    TMemoryDataSet *m_table; // child
};

} // namespace tarn
