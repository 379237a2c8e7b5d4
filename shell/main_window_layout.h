#pragma once

#include <QString>

class QMainWindow;
class QToolBar;

namespace tarn {

// Where the user left the main window: its place and whether it was maximised, and the order
// of its two top toolbars, kept in the layout file under the window's section. Any error of
// the layout file leaves the designed layout; nothing here fails the window. GUI thread.
class TMainWindowLayout final
{
public:
    // The toolbars system and document share the top row that ends before rowEnd.
    TMainWindowLayout(QMainWindow &window, QToolBar &system, QToolBar &document,
                      QToolBar &rowEnd);

    // Opens maximised unless the user left the window otherwise; at the first start its place
    // is the screen's free area.
    void RestorePlace();
    void SavePlace() const;
    void RestoreToolbars();
    void SaveToolbars() const;

private:
    QString section() const;

    QMainWindow &m_window;
    QToolBar &m_system;
    QToolBar &m_document;
    QToolBar &m_rowEnd;
};

} // namespace tarn
