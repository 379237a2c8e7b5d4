#pragma once

#include "rzq_doc_body_page.h"

#include <memory>

namespace Ui {
class TRZQDocInv_page;
}

namespace tarn {

// What tells the deliver and the receive page apart: texts, the order of the two agent blocks,
// the transaction type an editable page forces, and whether a pledgee takes part.
struct TRZQInvKind
{
    const char16_t *PageCode;
    const char16_t *RootName;
    const char16_t *Heading;
    const char16_t *TransactionType;
    bool DeliveringAgentFirst;
    const char16_t *HolderHeading;
    const char16_t *DeliveringAgentHeading; // null: the layout's
    const char16_t *ReceivingAgentHeading;  // null: the layout's
    const char16_t *ContragentHeading;
    bool WithPledgee;
    const char16_t *DeliveringAgentCaption; // of the agents' party frames
    const char16_t *ReceivingAgentCaption;
    const char16_t *ContragentCaption;
};

// The body page of the bank's inventory instructions (depo_order_inv): the form code, instruction
// type and message function, the account holder with the account, the security, the deal, the
// settlement parties (two agents around the place of settlement), the counterparty, the pledgee,
// the bases, the initiator and a free remark. Not registered itself. GUI thread.
class TRZQDocInv_page : public TRZQDocBody_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocInv_page)

public:
    ~TRZQDocInv_page() override;

    void Open(int docId) override;
    const TRZQInvKind &Kind() const { return m_kind; }

protected:
    TRZQDocInv_page(const TRZQInvKind &kind, QWidget *parent);

    // Each places one intermediary's heading and frames under "Стороны по расчетам".
    virtual void AddFirstAgentBlock();
    virtual void AddSecondAgentBlock();

    QStringList ReferenceColumns() const override;
    bool FiltersByTransactionType() const override { return true; }
    void InitNewRow() override;
    // The instruction's stored bases go first; a blank initiator role is stored as null.
    void SaveFrames() override;

private:
    void placeAgent(bool delivering, QWidget *into);
    void addFrames();

    std::unique_ptr<Ui::TRZQDocInv_page> ui;
    const TRZQInvKind &m_kind;
};

// "RZQ_OrderInvDeliver": an instruction to deliver securities.
class TRZQDocInvDeliver_page final : public TRZQDocInv_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocInvDeliver_page)

public:
    explicit TRZQDocInvDeliver_page(QWidget *parent = nullptr);
    ~TRZQDocInvDeliver_page() override;
};

// "RZQ_OrderInvRecv": an instruction to receive securities.
class TRZQDocInvRecv_page final : public TRZQDocInv_page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocInvRecv_page)

public:
    explicit TRZQDocInvRecv_page(QWidget *parent = nullptr);
    ~TRZQDocInvRecv_page() override;
};

} // namespace tarn
