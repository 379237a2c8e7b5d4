#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TDocBodyOfferPane;
}

namespace tarn {

// The quick view of a document whose body the list's preview box does not lay out (a word
// processor file): its name and a button that opens it in the program's viewer. Embedded into
// the main view's preview box, which owns it. GUI thread.
class TDocBodyOfferPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDocBodyOfferPane)

public:
    // fileName: the body's stored name, shown; handOver opens the body.
    TDocBodyOfferPane(const QString &fileName, std::function<void()> handOver, QWidget *parent);
    ~TDocBodyOfferPane() override;

private:
    void btnOpenClick();

    std::unique_ptr<Ui::TDocBodyOfferPane> ui;
    std::function<void()> m_handOver;
};

} // namespace tarn
