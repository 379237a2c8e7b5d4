#pragma once

#include "registrar_page_parts.h"

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder36BaseView;
}

namespace tarn {

// What tells the pages of orders 36, 38 and 38/1 apart: one row per page (order36_views.cpp).
struct TOrder36Page
{
    int Version;              // 1 or 2
    bool IdentityRequired;    // version 1: the identity document painted required
    bool ReceiverRequired;    // version 1: registrar, receiver's account and name required
    bool NeedCvitBound;       // the counter-order box shows need_cvit and may be changed
    bool Bridge;              // 38_2: no account flag, identity document or settlement place
};

// The deliver orders 36, 38 and 38/1 (body table order36): securities delivered from a depo
// account to a receiver's account at a registrar or another depository. The pledge choice and
// the account flag are unbound: Open shows promise_ch and is_account, Save writes them (a
// null promise_ch shows and saves as "N"). GUI thread.
class TfrmOrder36BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder36BaseView)

public:
    ~TfrmOrder36BaseView() override;

    void Open(int docId) override;
    void Save() override;
    void Activate() override;

    void edSEC_PRICEKeyUp();
    void cbIS_ACCOUNTClick() { SetModified(); }
    void cbPROMISE_YClick();
    void cbPROMISE_NClick();

protected:
    TfrmOrder36BaseView(const TOrder36Page &page, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    const TOrder36Page &PageRow() const { return m_page; }
    Ui::TfrmOrder36BaseView &Form() const { return *ui; }

private:
    TOrder36Page m_page;
    std::unique_ptr<Ui::TfrmOrder36BaseView> ui;
    TYesNoBoxes m_boxes;
};

class TfrmOrder36View final : public TfrmOrder36BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder36View(QWidget *parent = nullptr);
};
class TfrmOrder38View final : public TfrmOrder36BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder38View(QWidget *parent = nullptr);
};
class TfrmOrder381View final : public TfrmOrder36BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder381View(QWidget *parent = nullptr);
};

// Version 2: the settlement place, the operation mode (cleared on an editable open), the
// counter-order, additional information; the amount and currency rule while armed.
class TfrmOrder36BaseView2 : public TfrmOrder36BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder36BaseView2)

public:
    void Open(int docId) override;
    void Close() override;
    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    void edSECURITY_CEnter() { m_version2.SecurityEntered(); }
    void edSECURITY_CExit() { m_version2.SecurityLeft(); }
    void edSEC_PRICEChange() { m_version2.AmountChanged(); }

protected:
    TfrmOrder36BaseView2(const TOrder36Page &page, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void SetArmed(bool armed) { m_version2.SetArmed(armed); }

private:
    TRegistrarVersion2Parts m_version2;
};

// "36_2": the receiver's identity document is required while neither a registrar nor a
// settlement BIC is given.
class TfrmOrder36View2 final : public TfrmOrder36BaseView2
{
    Q_OBJECT
public:
    explicit TfrmOrder36View2(QWidget *parent = nullptr);
    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;
    void edREESTR_CODCodeChange() { UpdateIdentityRequired(); }
    void edREESTR_BICChange() { UpdateIdentityRequired(); }

private:
    void UpdateIdentityRequired();
};

// "38_2": through the bridge; Save nulls what the page does not show.
class TfrmOrder38View2 final : public TfrmOrder36BaseView2
{
    Q_OBJECT
public:
    explicit TfrmOrder38View2(QWidget *parent = nullptr);
    void Open(int docId) override;
    void Save() override;
};

} // namespace tarn
