#pragma once

#include "registrar_page4_parts.h"
#include "registrar_page_parts.h"

#include <orders/base_order_view.h>

#include <memory>

namespace tarn {

class TfrmDepAccSec;

// What the receive and deliver pages of orders 35 to 38 from version 4 on share beside their
// forms: the depo account chooser bound to the body row, the parts kept beside it (bases,
// identity documents, the securities lookup), the Y/N check boxes, and the page's lifecycle
// carried to all of them. The pages recompute their checks through UpdateChecks and show or
// hide their optional blocks through ConfigureFrames. GUI thread.
class TfrmRegistrarBaseView4 : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmRegistrarBaseView4)

public:
    ~TfrmRegistrarBaseView4() override;

    void Activate() override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    bool IsModified() const override;
    void Close() override;

    // Recomputes the checks that follow the settlement place, the security (and the account
    // type of the deliver pages).
    virtual void UpdateChecks() = 0;
    // Shows or hides the optional blocks at open.
    virtual void ConfigureFrames() = 0;

    // A field the checks follow changed (shown pages only).
    void FieldValueChange();

    TOrderBodyTable &Bases() const;

protected:
    explicit TfrmRegistrarBaseView4(QWidget *parent);

    // Called once by the derived constructor with its form's controls: binds the chooser to
    // deponent_c, dep_acc_c and sec_c and makes the parts.
    void MakeParts(TfrmDepAccSec &chooser, TfrmOrderDocBases &bases,
                   TFrameRegistratorCode &place, TCustomCodeEdit &security);

    TRegistrarPage4Parts &Parts() const { return *m_parts; }
    TYesNoBoxes &Boxes() { return m_boxes; }
    bool ReadOnlyDocument() const { return ParamIsYes(QStringLiteral("ReadOnly")); }

private:
    std::unique_ptr<TRegistrarPage4Parts> m_parts;
    TfrmDepAccSec *m_chooser = nullptr;
    TfrmOrderDocBases *m_bases = nullptr;
    TYesNoBoxes m_boxes;
    // UpdateChecks runs: the lookups it refreshes report their codes as changed again.
    bool m_updatingChecks = false;
};

} // namespace tarn
