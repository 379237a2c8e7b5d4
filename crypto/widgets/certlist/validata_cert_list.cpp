/*
 * Shows certificates in a modal list and turns the user's choice into owner identifiers. The
 * certificates found are kept in m_certificates, so a changed filter box rebuilds the rows from
 * them without a new search. The filter boxes write to the settings store and two of them also
 * pass their state to the network pages, which are tabs after the fixed ones and keep their own
 * tables. The Select functions set up the form, run it and read the answer from whichever page is
 * active.
 */
#include "validata_cert_list.h"

#include "ui_validata_cert_list.h"

#include <crypto/certlist/cert_filters.h>
#include "ldap_cert_list.h"

#include <crypto/ldap_dictionaries.h>
#include <crypto/vcert_wrapper.h>

#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>
#include <foundation/widgets/ui_support/button_glyph.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// Tabs 0 and 1 belong to the form itself; network pages are added and removed from index 2 on.
static constexpr int kFirstLdapPage = 2;
static constexpr int kCertIndexRole = Qt::UserRole;

TfrmValidataCertList::TfrmValidataCertList(TVcertWrapper &wrapper, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmValidataCertList>())
    , m_wrapper(wrapper)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A hidden tab keeps its index, so network pages still start at 2.
    ui->pcVerbaKeys->setTabVisible(1, false);
    ui->cbxShowOnlyValidCerts->hide();
    ui->cbxShowOnlyTheseCerts->hide();
    SetPicking(false);
    ui->tlCertList->setSortingEnabled(true);
    // Owner and name are the long columns; the algorithm takes what is left.
    ui->tlCertList->header()->resizeSection(0, 210);
    ui->tlCertList->header()->resizeSection(1, 210);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is sent for the user's action and not for setChecked, so loading the boxes in
    // FormShow neither writes settings nor refills the list.
    connect(ui->cbxShowOnlyValidCerts, &QCheckBox::clicked, this,
            &TfrmValidataCertList::cbxShowOnlyValidCertsClick);
    connect(ui->cbxShowOnlyCertsWithQVTEKU, &QCheckBox::clicked, this,
            &TfrmValidataCertList::cbxShowOnlyCertsWithQVTEKUClick);
    connect(ui->cbxShowOnlyTheseCerts, &QCheckBox::clicked, this,
            &TfrmValidataCertList::cbxShowOnlyTheseCertsClick);
    connect(ui->tlCertList, &QTreeWidget::itemSelectionChanged, this,
            &TfrmValidataCertList::UpdateOkButton);
    // The OK button depends on the active page, so a change of tab has to update it as well as a
    // change of selection.
    connect(ui->pcVerbaKeys, &QTabWidget::currentChanged, this,
            &TfrmValidataCertList::UpdateOkButton);
    UpdateOkButton();
}

TfrmValidataCertList::~TfrmValidataCertList() = default;

void TfrmValidataCertList::SetPicking(bool value)
{
    ui->btnOk->setVisible(value);
    ui->btnCancel->setVisible(value);
    ui->btnClose->setVisible(!value);
}

void TfrmValidataCertList::SetMultiSelect(bool value)
{
    ui->tlCertList->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
}

QTreeWidget *TfrmValidataCertList::CertListView() const
{
    return ui->tlCertList;
}

void TfrmValidataCertList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example on restoring a minimized
    // window; skipping it keeps the list and the selection as they were.
    if (!event->spontaneous())
        FormShow();
}

static bool CertListSetting(const char16_t *name)
{
    // Without a settings store every option reads as off, and SetCertListSetting drops what it is
    // given.
    const TTARNParamStore *settings = SettingsStore();
    return settings && settings->GetBool(QString::fromUtf16(name));
}

static void SetCertListSetting(const char16_t *name, bool value)
{
    if (TTARNParamStore *settings = SettingsStore())
        settings->SetBool(QString::fromUtf16(name), value);
}

void TfrmValidataCertList::FormShow()
{
    ui->cbxShowOnlyValidCerts->setChecked(CertListSetting(kShowOnlyValidCerts));
    ui->cbxShowOnlyCertsWithQVTEKU->setChecked(CertListSetting(kShowOnlyCertsWithQVTEKU));
    const TTARNParamStore *settings = SettingsStore();
    // A non-empty certificate setting reveals this box and switches it on at every showing: a user
    // who cleared it last time finds it checked again. This has to come before FillCertList,
    // because the settings govern which rows pass.
    if (settings && !settings->GetStr(QString::fromUtf16(kCertificatesForShow)).isEmpty()) {
        ui->cbxShowOnlyTheseCerts->show();
        SetCertListSetting(kShowOnlyTheseCerts, true);
        ui->cbxShowOnlyTheseCerts->setChecked(true);
    }
    ui->tlCertList->sortByColumn(0, Qt::AscendingOrder);
    FillCertList(true);
    LoadButtonGlyph(ui->btnOk, u"OKBTN"_s);
    LoadButtonGlyph(ui->btnCancel, u"CANCELBTN"_s);
}

void TfrmValidataCertList::FillCertList(bool reload)
{
    if (reload) {
        // The old certificates are released before the search builds the new set, so the two are
        // not held together.
        m_certificates.clear();
        m_certificates =
            m_wrapper.UseCryptoServer() ? m_wrapper.ReadLdapCerts() : m_wrapper.FindAllCerts();
    }
    // The filters are created at the first fill and reused by later ones.
    if (!m_filters)
        m_filters = std::make_unique<TCertificateFilterCollection>(m_wrapper);
    // With sorting on, each added row would be moved into place at once; switching it back on
    // after the loop sorts the list by the current column.
    ui->tlCertList->setSortingEnabled(false);
    ui->tlCertList->clear();
    for (size_t i = 0; i < m_certificates.size(); ++i) {
        const TCertInfo &cert = m_certificates[i];
        if (OnlyRecipients && !TVcertWrapper::IsRecipientCert(cert))
            continue;
        if (!m_filters->Accept(cert))
            continue;
        auto *row = new QTreeWidgetItem(ui->tlCertList, {cert.Owner, cert.Name, cert.Algorithm});
        // The row remembers its position in m_certificates, which differs from its place in the
        // list: if the first certificate is filtered out, the first row added carries 1. The
        // number holds until the next reload.
        row->setData(0, kCertIndexRole, static_cast<int>(i));
    }
    ui->tlCertList->setSortingEnabled(true);
    // The new rows are not selected, so on the first page OK turns grey until the user chooses
    // again.
    UpdateOkButton();
}

void TfrmValidataCertList::cbxShowOnlyValidCertsClick(bool checked)
{
    // The setting is stored before the refill, since the filters work by the settings. No reload
    // is needed, because the certificates themselves have not changed.
    SetCertListSetting(kShowOnlyValidCerts, checked);
    FillCertList(false);
    for (TLdapCertList *page : LdapPages())
        page->SetOnlyValid(checked);
}

void TfrmValidataCertList::cbxShowOnlyCertsWithQVTEKUClick(bool checked)
{
    SetCertListSetting(kShowOnlyCertsWithQVTEKU, checked);
    FillCertList(false);
    for (TLdapCertList *page : LdapPages())
        page->SetOnlyQVTEKU(checked);
}

void TfrmValidataCertList::cbxShowOnlyTheseCertsClick(bool checked)
{
    SetCertListSetting(kShowOnlyTheseCerts, checked);
    FillCertList(false);
}

// The active page's selection: a network page's answer is its own rows.
void TfrmValidataCertList::UpdateOkButton()
{
    const TLdapCertList *page = ActiveLdapPage();
    // A null page means the form's own list is asked; otherwise rows still selected there do not
    // count.
    ui->btnOk->setEnabled(page ? page->HasSelection()
                               : !ui->tlCertList->selectedItems().isEmpty());
}

void TfrmValidataCertList::SetShowLdap(bool value)
{
    ShowLdap = value;
    while (ui->pcVerbaKeys->count() > kFirstLdapPage) {
        // removeTab takes the page out without destroying it, so the pointer is taken first and
        // deleted here. Later tabs move down, so the same index is removed until only the fixed
        // tabs remain.
        QWidget *page = ui->pcVerbaKeys->widget(kFirstLdapPage);
        ui->pcVerbaKeys->removeTab(kFirstLdapPage);
        delete page;
    }
    if (!value)
        return;
    TLDAPDictionaryCertList *list = m_wrapper.LdapCertLists().FindByName(m_wrapper.LdapPath());
    if (!list) {
        ShowWarning(u"Сетевой справочник по адресу «%1» не найден среди настроенных в ПО "
                    "Справочник сертификатов"_s.arg(m_wrapper.LdapPath()));
        return;
    }
    // The directory is asked before a page is built; when it does not answer, the dialog still
    // works with its own list.
    if (!list->Dictionary()->Ping()) {
        ShowWarning(u"Сетевой справочник по адресу «%1» недоступен"_s.arg(list->Dictionary()->name));
        return;
    }
    auto *frame = new TLdapCertList(m_wrapper);
    frame->setObjectName(u"LdapCertList%1"_s.arg(ui->pcVerbaKeys->count()));
    frame->SetCertList(list);
    // The selection mode is copied once, so SetMultiSelect has to be called before SetShowLdap; a
    // later change does not reach this page.
    frame->SetMultiSelect(ui->tlCertList->selectionMode() == QAbstractItemView::ExtendedSelection);
    connect(frame, &TLdapCertList::selectionChanged, this, &TfrmValidataCertList::UpdateOkButton);
    // The page was made without a parent; the tab widget takes ownership here.
    ui->pcVerbaKeys->addTab(frame, u"Сетевой справочник"_s);
    // Unforced, so a directory list that was already read is shown without reading it again.
    frame->FillList(false);
}

QList<TLdapCertList *> TfrmValidataCertList::LdapPages() const
{
    QList<TLdapCertList *> pages;
    for (int i = kFirstLdapPage; i < ui->pcVerbaKeys->count(); ++i) {
        if (auto *page = qobject_cast<TLdapCertList *>(ui->pcVerbaKeys->widget(i)))
            pages << page;
    }
    return pages;
}

TLdapCertList *TfrmValidataCertList::ActiveLdapPage() const
{
    return qobject_cast<TLdapCertList *>(ui->pcVerbaKeys->currentWidget());
}

QStringList TfrmValidataCertList::SelectedOwners() const
{
    QStringList owners;
    // Walking the rows from the top gives the owners in the sorted order on screen, whatever order
    // they were clicked in.
    for (int i = 0; i < ui->tlCertList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ui->tlCertList->topLevelItem(i);
        if (row->isSelected())
            owners << row->text(0);
    }
    return owners;
}

QString TfrmValidataCertList::FocusedOwner() const
{
    // The current item is the one with the keyboard focus and is separate from the selection, so
    // this answer need not match SelectedOwners.
    const QTreeWidgetItem *row = ui->tlCertList->currentItem();
    return row ? row->text(0) : QString();
}

bool SelectCertificates(TVcertWrapper &wrapper, const QString &caption, QString &owners,
                        bool showLdap, bool multiSelect)
{
    TfrmValidataCertList form(wrapper);
    form.SetPicking(true);
    form.setWindowTitle(caption);
    form.OnlyRecipients = false;
    owners.clear();
    form.SetMultiSelect(multiSelect);
    // SetShowLdap looks its directory up among these lists, so they are rebuilt from the
    // configured dictionaries first.
    if (showLdap)
        wrapper.LdapCertLists().Rebuild(wrapper.LdapDictionaries());
    form.SetShowLdap(showLdap);
    // The show event inside exec fills the list, so OnlyRecipients and the selection mode are set
    // before it. On cancel, owners stays empty from the clear above.
    if (form.exec() != QDialog::Accepted)
        return false;
    if (const TLdapCertList *page = form.ActiveLdapPage()) {
        // With multi-select this text starts with CR LF, while the first page's answer below has
        // CR LF only between owners: A and B give A, CR LF, B.
        owners = page->GetSelectedNames();
        return true;
    }
    if (multiSelect) {
        owners = form.SelectedOwners().join(u"\r\n"_s);
        return true;
    }
    owners = form.FocusedOwner();
    // An accepted dialog still counts as no choice when there is no current row or its owner is
    // empty.
    return !owners.isEmpty();
}

bool SelectRecipientCertificates(TVcertWrapper &wrapper, QString &owners)
{
    owners.clear();
    TfrmValidataCertList form(wrapper);
    form.SetPicking(true);
    form.setWindowTitle(u"Выберите сертификаты получателей"_s);
    // Must be set before exec: the rows are filtered while the dialog opens, not when it is
    // answered.
    form.OnlyRecipients = true;
    form.SetMultiSelect(true);
    if (form.exec() != QDialog::Accepted)
        return false;
    owners = form.SelectedOwners().join(u"\r\n"_s);
    return true;
}

bool SelectDepositoryCertificates(TVcertWrapper &wrapper, QString &owners)
{
    // Having no network page and multi-select on, the answer comes from the first page's selected
    // rows.
    return SelectCertificates(wrapper, u"Укажите все сертификаты ключей ЖВТ"_s, owners, false,
                              true);
}

} // namespace tarn
