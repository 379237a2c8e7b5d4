#pragma once

#include <QLayout>
#include <QList>

class QLayoutItem;

namespace tarn {

// A row of widgets that wraps onto further rows when the width given to it is too small for
// one: a toolbar strip of text-beside-icon buttons then never makes its window wider than the
// clerk's screen. Items keep their order and their size hints; rows are as high as their
// tallest item. Its least width is that of its widest item. Owns its items. GUI thread.
class TFlowLayout final : public QLayout
{
public:
    explicit TFlowLayout(QWidget *parent = nullptr);
    ~TFlowLayout() override;
    Q_DISABLE_COPY_MOVE(TFlowLayout)

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in rect (moving them only when apply); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};

} // namespace tarn
