#pragma once

#include <foundation/dialogs/log_viewer.h>

#include <QDialog>

#include <memory>

namespace Ui {
class TLogViewerForm;
}

namespace tarn {

// The action log window (see log_viewer.h for how the program uses it): a read-only text of
// coloured lines and a close button, as wide as its widest line where the screen allows.
// Closing only hides it. Made by ShowLogLine and owned by the
// program's main window (none: by FreeLogViewer); GUI thread only.
class TLogViewerForm final : public QDialog, public TLogViewerLines
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLogViewerForm)

public:
    explicit TLogViewerForm(QWidget *parent = nullptr);
    ~TLogViewerForm() override;

    // Appends text in its colour, enables the close button as asked and shows the window when
    // hidden. The window is repainted at once, so it follows a long operation on this thread.
    void AddLine(const QString &text, bool closeEnabled);
    void Clear();
    void SetCloseEnabled(bool enabled);

    int Count() const override;
    QString Get(int index) const override;
    void Put(int index, const QString &line) override;
    void Add(const QString &line) override;

private:
    void appendLine(const QString &text, bool colouredByKind);
    void widenForLines();
    void checkIndex(int index) const;

    std::unique_ptr<Ui::TLogViewerForm> ui;
    bool m_hasLines = false;
};

} // namespace tarn
