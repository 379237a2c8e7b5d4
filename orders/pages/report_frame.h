#pragma once

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TReportFrame;
}

namespace tarn {

class TQVTQuery;

// The page "reports": the reports the depository sent for this order, read only. A double
// click opens the report (setting OpenReportOnGrid "yes") or previews its print form. It has
// no body table: it is never modified, checks and saves nothing. Not for order templates.
// GUI thread.
class TReportFrame final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TReportFrame)

public:
    explicit TReportFrame(QWidget *parent = nullptr);
    ~TReportFrame() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Close() override;
    void Save() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;

    void grdReportListDblClick();

private:
    std::unique_ptr<Ui::TReportFrame> ui;
    TQVTQuery *qrGetReportList = nullptr; // child
};

} // namespace tarn
