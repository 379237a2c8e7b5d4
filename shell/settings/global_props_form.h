#pragma once

#include "props_page.h"

#include <QDialog>
#include <QList>

#include <array>

class QTabWidget;

namespace tarn {

class IBackgroundModes;
class TGeneralSettingsPage;
class TCryptoSettingsPage;

// The program's settings dialog "Параметры ПО "Тивер"": the per-installation settings of the
// settings store, the installation's system parameters (table control, group "SYS"), the
// depository's and the participant's key lists, the document counters, the exchange and
// background modes and the database connection, on nine tab pages. Pages outside the set the
// dialog is opened for stay visible with their controls disabled; "База данных", "Режимы
// обмена" and "Авто экспорт/импорт" are always usable.
//
// Made for one showing; values are written only by SaveAll (OK, or a page's start buttons),
// whole or not at all: every page is checked first, then the rows of all pages are written in
// one transaction and the settings file once. Reached only through the settings gate
// (shell/settings_gate.h). GUI thread.
class TGlobalPropsForm final : public QDialog, public ISettingsHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGlobalPropsForm)

public:
    // The pages in the order of their tabs.
    enum TPage {
        pgGeneral,
        pgDatabase,
        pgFolders,
        pgExchange,
        pgOperModes,
        pgCrypto,
        pgView,
        pgDocuments,
        pgAutoExportImport,
        pgCount
    };

    // Makes and loads every page. backgroundModes (not owned, may be null) is what
    // "Режимы обмена" starts and stops; it outlives the dialog.
    explicit TGlobalPropsForm(IBackgroundModes *backgroundModes = nullptr,
                              QWidget *parent = nullptr);
    ~TGlobalPropsForm() override;

    // Makes exactly the pages of the set usable (numbered as TPropsPage of settings_gate.h)
    // and brings activePage to the front.
    void SetUsablePages(const QList<int> &pages, int activePage);
    // The numbers of the pages SetUsablePages made usable, in the order of the tabs.
    const QList<int> &UsablePages() const { return m_usablePages; }
    // The number of the current page; -1 for a page without a number.
    int ActivePage() const;

    // Whether a change on "Криптозащита" asks for the crypto sessions to be reopened.
    bool CryptoChanged() const;

    TPropsPage &Page(TPage page) const { return *m_pages.at(page); }
    QTabWidget &Tabs() const { return *m_tabs; }

    QString OwnCode() const override;
    // Every page must allow closing (the first that does not is brought to the front and
    // false answered) and accept what its controls hold (a refusal is thrown), then all pages
    // are written; a failure writes nothing and is thrown.
    bool SaveAll(bool ask) override;
    void CloseSaved() override;
    QString ImportState() const override;
    void ShowImportState(const QString &state) override;

    // OK: everything is saved without a question; the dialog closes when it was.
    void accept() override;

private:
    void LoadAll();
    void WriteAll();

    QTabWidget *m_tabs = nullptr;
    std::array<TPropsPage *, pgCount> m_pages{};
    QList<int> m_usablePages;
    bool m_connected = false;
};

// Shows the settings dialog modally with the pages of the set usable and activePage current
// (0 "Общие" ... 5 "Документы"), its background-mode buttons on the main window's
// BackgroundModes (none without a main window). After OK it offers to reload the crypto keys
// when their settings changed and a session is open, and the main window reloads its status
// colours. True when closed with OK. Called by the settings gate alone (EditSettingsPages).
bool ShowGlobalProps(const QList<int> &pages, int activePage);

} // namespace tarn
