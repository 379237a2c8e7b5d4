#pragma once

#include "order10_base_view.h"
#include "order13_view.h"

namespace tarn {

// Order 30 ("30_1") and the depository's order 31 ("31_1"): the transfer layout showing only
// the sending account ("Со счета депо"), the client's account, the basis and the securities.
// GUI thread.
class TfrmOrder30View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder30View)

public:
    explicit TfrmOrder30View(QWidget *parent = nullptr);
    ~TfrmOrder30View() override;
};

class TfrmOrder31View final : public TfrmOrder10BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder31View)

public:
    explicit TfrmOrder31View(QWidget *parent = nullptr);
    ~TfrmOrder31View() override;
};

// Order 13/0 ("130_1") and the depository's order 13/1 ("131_1"): order 13 whose receiving
// account, section, depositor and basis default to the fixed ones of a transfer under a
// settlement agreement (see the table in transfer_variant_views.cpp), each only where a
// default may be written. GUI thread.
class TfrmOrder130View final : public TfrmOrder13View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder130View)

public:
    explicit TfrmOrder130View(QWidget *parent = nullptr);
    ~TfrmOrder130View() override;

    void Open(int docId) override;
};

class TfrmOrder131View final : public TfrmOrder13View
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder131View)

public:
    explicit TfrmOrder131View(QWidget *parent = nullptr);
    ~TfrmOrder131View() override;

    void Open(int docId) override;
};

} // namespace tarn
