#include "main_window_layout.h"

#include <foundation/settings/param_store.h>
#include <foundation/settings/window_position_store.h>
#include <platform/core/exceptions.h>
#include <ui/forms/window_geometry.h>

#include <QMainWindow>
#include <QScreen>
#include <QToolBar>

#include <memory>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TMainWindowLayout::TMainWindowLayout(QMainWindow &window, QToolBar &system, QToolBar &document,
                                     QToolBar &rowEnd)
    : m_window(window)
    , m_system(system)
    , m_document(document)
    , m_rowEnd(rowEnd)
{}

QString TMainWindowLayout::section() const
{
    return m_window.objectName();
}

void TMainWindowLayout::RestorePlace()
{
    bool maximised = true;
    bool placed = false;
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(section());
        store->Load();
        placed = ApplyStoredGeometry(m_window, *store);
        if (placed)
            maximised = store->GetStr(u"Maximized"_s).isEmpty() || store->GetBool(u"Maximized"_s);
    } catch (const Exception &) {
    }
    // At the first start the window takes the screen's free area as its own place, not the
    // size it was drawn at: it fills the screen also where nothing maximises it (a desktop
    // that ignores the request, or none).
    if (!placed) {
        if (const QScreen *screen = m_window.screen())
            m_window.setGeometry(screen->availableGeometry());
    }
    if (maximised)
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
}

void TMainWindowLayout::SavePlace() const
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(section());
        store->Load();
        StoreGeometry(m_window, *store);
        store->SetBool(u"Maximized"_s, m_window.isMaximized());
        store->Save();
    } catch (const Exception &) {
    }
}

// Qt lays the toolbars of one dock row side by side in their order, so the stored positions
// decide which comes first.
void TMainWindowLayout::RestoreToolbars()
{
    std::unique_ptr<TWindowPositionStore> store;
    try {
        store = TINIParamStore::Create<TWindowPositionStore>(section());
    } catch (const Exception &) {
    }
    const auto storedPos = [&store](const QString &name, int fallback) {
        try {
            return store ? store->GetInt(name) : fallback;
        } catch (const Exception &) {
            return fallback;
        }
    };
    const int systemPos = storedPos(u"tbSystemPos"_s, 0);
    const int documentPos = storedPos(u"tbDocumentPos"_s, m_system.width());
    m_system.hide();
    m_document.hide();
    m_window.removeToolBar(&m_system);
    m_window.removeToolBar(&m_document);
    QToolBar *first = documentPos < systemPos ? &m_document : &m_system;
    QToolBar *second = first == &m_system ? &m_document : &m_system;
    m_window.insertToolBar(&m_rowEnd, first);
    m_window.insertToolBar(&m_rowEnd, second);
    m_window.insertToolBarBreak(&m_rowEnd);
    m_system.show();
    m_document.show();
}

void TMainWindowLayout::SaveToolbars() const
{
    try {
        auto store = TINIParamStore::Create<TWindowPositionStore>(section());
        store->SetInt(u"tbSystemPos"_s, m_system.x());
        store->SetInt(u"tbDocumentPos"_s, m_document.x());
        store->WriteBack();
    } catch (const Exception &) {
    }
}

} // namespace tarn
