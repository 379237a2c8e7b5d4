#pragma once

#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <memory>

namespace Ui {
class TSecurityInfoFrame;
}

namespace tarn {

class TDataSet;

// The security of an RZQ document ("security_info"), on the page's header row: picked by its
// state registration number or ISIN among the centre's securities, which fills the header's
// descriptive columns, plus the quantity. Owned by its page; GUI thread.
class TSecurityInfoFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSecurityInfoFrame)

public:
    explicit TSecurityInfoFrame(QWidget *parent = nullptr);
    ~TSecurityInfoFrame() override;

    void Setup(const QString &dc, int tranzitDocId, TDataSet *headerTable, bool readOnly);
    void SetDC(const QString &dc) override;
    // The header row is the page's: its changes are the page's.
    // Its boxes are the header row's: the page knows their changes and saves them.
    bool IsModified() const override { return false; }
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return false; }
    QVariant SaveRow() override { return {}; }
    void UpdateData() override {}

    // A number or ISIN chosen: the security's columns are copied into the header row.
    void _security_codeCodeChange();
    void _isin_codeCodeChange();
    // Shows the description of the header row's security again.
    void RefreshDescription();

private:
    void takeSecurity(const QString &column, const QString &code);

    std::unique_ptr<Ui::TSecurityInfoFrame> ui;
    TDataSet *m_header = nullptr;
    QString m_dc;
    bool m_readOnly = false;
    bool m_loading = false;
};

// The description of the security of a header row: "caption: value; " for each column that
// holds something, the nominal with its currency.
QString RZQSecurityDescription(const TDataSet &header);

} // namespace tarn
