#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TOrderHistroryFrame;
}

namespace tarn {

// The page "history": who created the document and when, who changed and signed it last (with
// the signing key), its status and its status history. Read again whenever the page is shown,
// so a save made in the editor shows at once. It has no body table: it is never modified,
// checks and saves nothing. GUI thread.
class TOrderHistroryFrame final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOrderHistroryFrame)

public:
    explicit TOrderHistroryFrame(QWidget *parent = nullptr);
    ~TOrderHistroryFrame() override;

    void Open(int docId) override;
    void Activate() override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

private:
    void showCreated(int docId);
    void showSigned(int docId);
    void showLastChange(int docId);

    std::unique_ptr<Ui::TOrderHistroryFrame> ui;
};

} // namespace tarn
