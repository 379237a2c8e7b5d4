#pragma once

#include "rzq_block_height.h"
#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <QVariant>

#include <memory>

namespace Ui {
class TPlaceOfSettlementFrame;
}

namespace tarn {

class TDataSet;
class TQVTQuery;
class TRZQIdentifierRow;

// The place of settlement of an inventory instruction ("place_of_settlement"): a registrar or
// depository of the centre's settlement places, kept as a depo_party_id_name row (its name)
// with the depo_id row of its code; choosing a place also sets the header row's place type.
// Owned by its page; GUI thread.
class TPlaceOfSettlementFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPlaceOfSettlementFrame)

public:
    explicit TPlaceOfSettlementFrame(QWidget *parent = nullptr);
    ~TPlaceOfSettlementFrame() override;

    void Setup(const QString &dc, int tranzitDocId, TRZQHeightChanged heightChanged,
               TDataSet *headerTable, bool readOnly, const QVariant &placeKey);
    // Writes the code, then the place, inside the page's transaction; the place's key, null
    // when it was emptied.
    QVariant SavePlace();
    bool IsModified() const override;
    void SetDC(const QString &dc) override;
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return true; }
    QVariant SaveRow() override { return SavePlace(); }
    void ExpandBlock() override;
    void UpdateData() override {}

    bool IsOpen() const;
    // The handlers, also for tests.
    void pnlHideShowClick();
    void _idCodeChange();

    TQVTQuery &Table() const { return *tbl; }

private:
    std::unique_ptr<Ui::TPlaceOfSettlementFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    std::unique_ptr<TRZQIdentifierRow> m_id;
    TDataSet *m_header = nullptr;
    TRZQHeightChanged m_heightChanged;
    QString m_dc;
    QVariant m_placeKey;
    int m_heightBefore = 0;
    bool m_readOnly = false;
    bool m_loading = false;
};

} // namespace tarn
