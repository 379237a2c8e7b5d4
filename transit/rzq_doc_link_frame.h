#pragma once

#include "rzq_body_frame.h"

#include <ui/forms/frame_base.h>

#include <QVariant>

#include <memory>

namespace Ui {
class TRZQDocLinkFrame;
}

namespace tarn {

class TQVTQuery;

// The earlier instruction an RZQ document refers to ("doc_link" on the page): its number and
// registration date, one depo_doc_link row opened by the key the header row keeps. Owned by
// its page; GUI thread.
class TRZQDocLinkFrame final : public TFrameBaseTypeF, public IRZQBodyFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocLinkFrame)

public:
    explicit TRZQDocLinkFrame(QWidget *parent = nullptr);
    ~TRZQDocLinkFrame() override;

    // Opens the row of linkKey (a new row when there is none and the frame is editable).
    void Setup(const QString &dc, int tranzitDocId, bool readOnly, const QVariant &linkKey);
    // Writes the row inside the page's transaction; its key, null when the row was emptied.
    QVariant SaveLink();
    bool IsModified() const override;
    void SetUpOnPage(const TRZQFramePlace &place, const QVariant &key) override;
    bool HasOwnRow() const override { return true; }
    QVariant SaveRow() override { return SaveLink(); }
    // The link names a document, whatever the centre.
    void SetDC(const QString &) override {}

    TQVTQuery &Table() const { return *tbl; }
    void UpdateData() override {}

private:
    std::unique_ptr<Ui::TRZQDocLinkFrame> ui;
    std::unique_ptr<TQVTQuery> tbl;
    bool m_readOnly = false;
    QVariant m_linkKey;
};

} // namespace tarn
