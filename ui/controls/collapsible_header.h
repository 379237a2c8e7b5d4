#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace tarn {

// The property a header sets on its content: hidden while the block is closed, the content
// still counts as shown where a form looks for the controls of its fields (a closed block is
// only folded away, its fields keep their rules).
inline constexpr char kCollapsibleContentProperty[] = "tarnCollapsibleContent";

// The header strip of a frame that opens and closes: a small "+"/"-" button (the button reads
// "+" while the frame is closed), a caption, and a line under the strip shown while open. The
// header shows or hides the content widget it is given; the frame's height follows through the
// layouts. A page that must react to the change (its own heights, a repaint) connects to
// Toggled. ExpandBlock-style code opens a closed frame with Click, which runs exactly what a
// user's click runs.
class TCollapsibleHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCollapsibleHeader)

public:
    explicit TCollapsibleHeader(QWidget *parent = nullptr);
    ~TCollapsibleHeader() override;

    // The widget shown while open; not owned (it is a sibling in the frame's layout). Its
    // visibility is set to the header's state at once.
    void SetContent(QWidget *content);
    QWidget *Content() const { return m_content; }

    void SetCaption(const QString &caption);
    QString Caption() const;

    bool IsOpen() const { return m_open; }
    // Opens or closes without the Toggled signal: for a frame's setup.
    void SetOpen(bool open);
    // What a click on the button does: flips the state and emits Toggled. Does nothing while
    // the header is disabled, as a click would.
    void Click();

    // A block the form rules do not allow: the header closes, its glyph and line are painted
    // mid-grey and the header no longer opens. Off: the window text colour again.
    void SetBlocked(bool blocked);
    bool IsBlocked() const { return m_blocked; }

    // The "+"/"-" button, for tests and tab order.
    QToolButton *Button() const { return m_button; }

Q_SIGNALS:
    void Toggled(bool open);

private:
    void apply();

    QToolButton *m_button = nullptr; // owned through the widget tree
    QLabel *m_caption = nullptr;     // owned through the widget tree
    QFrame *m_line = nullptr;        // owned through the widget tree
    QPointer<QWidget> m_content;     // not owned
    bool m_open = false;
    bool m_blocked = false;
};

} // namespace tarn
