#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLabel;

namespace Ui {
class TTarnAboutForm;
}

namespace tarn {

// A panel whose lines scroll upwards one pixel every 25 ms until the last has left it; then
// Finished. Blue text.
class TSecretPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit TSecretPanel(QWidget *parent = nullptr);

    void Start(const QStringList &lines);
    void Stop();
    bool Active() const { return m_timer.isActive(); }
    const QStringList &Lines() const { return m_lines; }
    // One step of the scrolling, as the timer makes it.
    void Step();

Q_SIGNALS:
    void Finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_lines;
    QTimer m_timer;
    int m_offset = 0;
};

// The libraries the program runs with, each with the version loaded at run time.
QStringList IncludedLibraries();

// "О программе": the program's name, its version (ProgramVersionText), the database's schema
// version and kind when connected, the libraries in use. Double-clicking the picture with Ctrl,
// Alt and Shift held turns the window upside down until the next click; a code word typed with
// Alt held scrolls its credits (Esc stops them; the window does not close meanwhile).
class TTarnAboutForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TTarnAboutForm(QWidget *parent = nullptr);
    ~TTarnAboutForm() override;

    bool Flipped() const { return m_flipped; }
    TSecretPanel &Credits() const { return *m_credits; }
    // The characters typed with Alt held that begin a code word.
    const QString &TypedText() const { return m_typed; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void flip();
    void unflip();
    void typed(QChar c);
    void creditsEnded();

    std::unique_ptr<Ui::TTarnAboutForm> ui;
    TSecretPanel *m_credits = nullptr;
    QLabel *m_flippedView = nullptr;
    bool m_flipped = false;
    QString m_typed;
};

// Shows the about box modally over the active window.
void ShowAbout();

} // namespace tarn
