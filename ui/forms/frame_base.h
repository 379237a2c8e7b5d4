#pragma once

#include "data_block.h"

#include <QFrame>

#include <memory>

namespace tarn {

class TCheckCollection;
class TCustomCheckItem;
class TDataSet;
class TFieldBinder;

// Base of the frames that hold a block of fields of a page or a list: a binder ds for its
// controls, the block's checks (made on first use), a read-only mode its checks are applied
// with, and the block state the form rules of an order set. Marked as a frame, so the control
// routines treat it as a unit. Owned by its parent; GUI thread.
class TFrameBaseTypeF : public QFrame, public IDataBlock, public IExpandableBlock
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrameBaseTypeF)

public:
    explicit TFrameBaseTypeF(QWidget *parent = nullptr);
    ~TFrameBaseTypeF() override;

    TFieldBinder &ds() const { return *m_ds; }
    TCheckCollection &GetChecks();
    quint8 BlockState() const { return m_blockState; }

    // A check handed over by AssignChecks whose field has no control in this frame; ignored here.
    virtual void AddUnboundCheck(const TCustomCheckItem &item);
    // Keeps the state; frames that forbid their block in some states grey their controls out.
    void SetBlockState(quint8 state) override;
    // Every field of ds's current row is null (also without a dataset).
    bool IsBlockEmpty() const override;
    // Turns the checks of kind ckRequiredInBlock into ckRequired.
    virtual void ResetChecks();
    // Runs the checks against the frame; true while the syntax checker's run (this frame's
    // checks and everything checked before them) holds neither warning nor error.
    virtual bool CheckData();
    // A reason not to save; none here.
    virtual void CheckBeforeSave(QString &errorText);
    // Binds dataSet, then rebuilds and applies the checks.
    virtual void SetDataSet(TDataSet *dataSet);
    // Writes the frame's unbound edits into its dataset; frames holding such edits override it.
    virtual void UpdateData();
    // Clears the checks; descendants then add theirs for dataSet.
    virtual void SetupChecks(TDataSet *dataSet);
    // Shows folded contents; nothing here.
    void ExpandBlock() override;

    // ResetChecks, then marks the controls for the checks, read-only by ReadOnlyMode.
    void ApplyChecks();
    // Disables or enables every control of the frame, labels included, and makes them read-only
    // or editable with their colours and tab stops; editable again, the checks are re-applied.
    // ReadOnlyMode stays as it is.
    void SetReadOnly(bool value);
    // Takes over source's field checks for this frame's own controls (its required, must-be-empty,
    // optional and recommended checks are replaced); the others go to AddUnboundCheck.
    void AssignChecks(const TCheckCollection &source, bool apply);
    void ClearChecks(bool apply);

    // The first frame of this class named name (any case) among owner's descendants; null when
    // there is none.
    static IDataBlock *FindFrameByName(const QWidget *owner, const QString &name);

    // The mode ApplyChecks marks the controls with; set by the page's read-only switch.
    bool ReadOnlyMode = false;

private:
    TFieldBinder *m_ds; // child of this
    std::unique_ptr<TCheckCollection> m_checks;
    quint8 m_blockState = 0;
};

} // namespace tarn
