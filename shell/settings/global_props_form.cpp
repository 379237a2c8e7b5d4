#include "global_props_form.h"

#include "auto_export_import_page.h"
#include "crypto_page.h"
#include "database_page.h"
#include "documents_page.h"
#include "exchange_page.h"
#include "folders_page.h"
#include "general_page.h"
#include "oper_modes_page.h"
#include "view_page.h"

#include <shell/main_window.h>
#include <shell/settings_gate.h>

#include <crypto/crypto_manager.h>
#include <crypto/crypto_registration.h>
#include <foundation/dm/data_module.h>
#include <foundation/dm/transaction.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

namespace {

// The calling thread's database connection is open.
bool ThreadConnected()
{
    const TDU *du = DU();
    return du && !du->Connection().isEmpty()
        && QSqlDatabase::database(du->Connection(), false).isOpen();
}

// The pages by the numbers of the page set; the others are always usable.
constexpr std::array<std::pair<int, TGlobalPropsForm::TPage>, 6> kNumberedPages{{
    {spGeneral, TGlobalPropsForm::pgGeneral},
    {spFolders, TGlobalPropsForm::pgFolders},
    {spExchange, TGlobalPropsForm::pgExchange},
    {spCrypto, TGlobalPropsForm::pgCrypto},
    {spView, TGlobalPropsForm::pgView},
    {spDocuments, TGlobalPropsForm::pgDocuments},
}};

// The order pages load in: the key lists before the transports, the transports before the
// general page.
constexpr std::array kLoadOrder{
    TGlobalPropsForm::pgCrypto,  TGlobalPropsForm::pgExchange,  TGlobalPropsForm::pgGeneral,
    TGlobalPropsForm::pgDocuments, TGlobalPropsForm::pgView,    TGlobalPropsForm::pgOperModes,
    TGlobalPropsForm::pgFolders, TGlobalPropsForm::pgAutoExportImport,
    TGlobalPropsForm::pgDatabase};

// The order pages save in. All of them write in one transaction and the settings file is
// written once after the last: a failure anywhere writes nothing.
constexpr std::array kSaveOrder{
    TGlobalPropsForm::pgGeneral,   TGlobalPropsForm::pgFolders,  TGlobalPropsForm::pgCrypto,
    TGlobalPropsForm::pgExchange,  TGlobalPropsForm::pgDocuments, TGlobalPropsForm::pgView,
    TGlobalPropsForm::pgDatabase,  TGlobalPropsForm::pgOperModes,
    TGlobalPropsForm::pgAutoExportImport};

} // namespace

TGlobalPropsForm::TGlobalPropsForm(IBackgroundModes *backgroundModes, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"GlobalPropsForm"_s);
    setWindowTitle(u"Параметры ПО \"Тивер\""_s);
    resize(700, 506);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"pcProps"_s);
    // Every tab stays in sight: the dialog is as wide as its nine captions need.
    m_tabs->setUsesScrollButtons(false);
    m_pages[pgGeneral] = new TGeneralSettingsPage(*this);
    m_pages[pgDatabase] = new TDatabaseSettingsPage(*this);
    m_pages[pgFolders] = new TFoldersSettingsPage(*this);
    m_pages[pgExchange] = new TExchangeSettingsPage(*this);
    m_pages[pgOperModes] = new TOperModesSettingsPage(*this, backgroundModes);
    m_pages[pgCrypto] = new TCryptoSettingsPage(*this);
    m_pages[pgView] = new TViewSettingsPage(*this);
    m_pages[pgDocuments] = new TDocumentsSettingsPage(*this);
    m_pages[pgAutoExportImport] = new TAutoExportImportSettingsPage(*this);
    for (TPropsPage *page : m_pages)
        m_tabs->addTab(page, page->Caption());

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    ok->setObjectName(u"btnOk"_s);
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(u"Отмена"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"btnCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &TGlobalPropsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TGlobalPropsForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    LoadAll();
}

TGlobalPropsForm::~TGlobalPropsForm() = default;

void TGlobalPropsForm::LoadAll()
{
    m_connected = ThreadConnected();
    for (TPage page : kLoadOrder) {
        m_pages[page]->LoadPage(m_connected);
        // The logged-in user is the session's, never the file's.
        if (page == pgFolders && SettingsStore())
            SettingsStore()->SetSaveToIni(u"UserID"_s, false);
    }
}

void TGlobalPropsForm::SetUsablePages(const QList<int> &pages, int activePage)
{
    m_usablePages.clear();
    for (const auto &[number, page] : kNumberedPages) {
        const bool usable = pages.contains(number);
        m_pages[page]->SetPageUsable(usable);
        if (usable)
            m_usablePages.append(number);
    }
    for (const auto &[number, page] : kNumberedPages) {
        if (number == activePage)
            m_tabs->setCurrentWidget(m_pages[page]);
    }
}

int TGlobalPropsForm::ActivePage() const
{
    for (const auto &[number, page] : kNumberedPages) {
        if (m_tabs->currentWidget() == m_pages[page])
            return number;
    }
    return -1;
}

bool TGlobalPropsForm::CryptoChanged() const
{
    return static_cast<const TCryptoSettingsPage *>(m_pages[pgCrypto])->CryptoChanged();
}

QString TGlobalPropsForm::OwnCode() const
{
    return static_cast<const TGeneralSettingsPage *>(m_pages[pgGeneral])->OwnCode();
}

QString TGlobalPropsForm::ImportState() const
{
    return static_cast<const TDocumentsSettingsPage *>(m_pages[pgDocuments])->ImportState();
}

void TGlobalPropsForm::ShowImportState(const QString &state)
{
    static_cast<TDocumentsSettingsPage *>(m_pages[pgDocuments])->ShowImportState(state);
}

bool TGlobalPropsForm::SaveAll(bool ask)
{
    if (ask && !LogYesNoMsg(u"Сохранить параметры ?"_s, this))
        return false;
    // Every page is asked before the first one writes: a page that is not ready, or refuses
    // what its controls hold, leaves everything as it was.
    for (TPropsPage *page : m_pages) {
        if (!page->CanClose()) {
            m_tabs->setCurrentWidget(page);
            return false;
        }
    }
    for (TPage page : kSaveOrder)
        m_pages[page]->CheckSave(m_connected);
    WriteAll();
    for (TPage page : kSaveOrder)
        m_pages[page]->ApplySaved();
    return true;
}

// The rows of every page in one transaction (the pages' own transactions nest in it), the
// settings file once, atomically replaced, so that a crash after OK keeps the settings. The
// file is written before the commit: a file that cannot be written rolls the rows back, and a
// commit that fails puts the store and its file back as they were.
void TGlobalPropsForm::WriteAll()
{
    TParamStoreRollback settings(*SettingsStore());
    std::optional<TTransactionScope> transaction;
    if (m_connected)
        transaction.emplace();
    for (TPage page : kSaveOrder)
        m_pages[page]->SavePage(m_connected);
    for (TPage page : kSaveOrder)
        m_pages[page]->SaveLast(m_connected);
    settings.WriteBack();
    if (transaction)
        transaction->Commit();
    settings.Keep();
}

void TGlobalPropsForm::CloseSaved()
{
    QDialog::reject();
}

void TGlobalPropsForm::accept()
{
    if (SaveAll(false))
        QDialog::accept();
}

bool ShowGlobalProps(const QList<int> &pages, int activePage)
{
    bool cryptoChanged = false;
    {
        TfrmMain *mainWindow = MainForm();
        TGlobalPropsForm form(mainWindow ? mainWindow->BackgroundModes() : nullptr, mainWindow);
        form.SetUsablePages(pages, activePage);
        if (form.exec() != QDialog::Accepted)
            return false;
        cryptoChanged = form.CryptoChanged();
    }
    TCryptoManager *crypto = CryptoManager();
    if (cryptoChanged && crypto && crypto->IsInitialized()
        && LogYesNoMsg(u"Для того, чтобы изменения, сделанные в настройках криптозащиты\r"
                       u"вступили в силу, необходимо выгрузить и снова загрузить криптоключи.\r"
                       u"Чтобы перезагрузить ключи сейчас - нажмите \"Да\"\r"
                       u"Чтобы отложить применение настроек до следующего запуска Zozada - "
                       u"нажмите \"Нет\""_s)) {
        crypto->Uninitialize();
        crypto->Initialize(true, false);
    }
    if (ThreadConnected() && MainForm())
        MainForm()->LoadStatusColors();
    return true;
}

} // namespace tarn
