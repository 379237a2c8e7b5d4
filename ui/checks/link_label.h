#pragma once

#include <QLabel>

namespace tarn {

// A label that acts as a link: navy, underlined, a hand cursor, and a click signal. Owned by
// its parent; GUI thread.
class TLinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TLinkLabel)

public:
    explicit TLinkLabel(QWidget *parent = nullptr);

    // Draws the text in color (navy when invalid).
    void SetLinkColor(const QColor &color);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace tarn
