#pragma once

#include "registrar_page_parts.h"

#include <orders/base_order_view.h>

#include <memory>

namespace Ui {
class TfrmOrder35BaseView;
}

namespace tarn {

// What tells the pages of orders 35, 35/1 and 37 apart: one row per page (see order35_views.cpp).
struct TOrder35Page
{
    int Version;               // 1, 2 or 3
    bool Order37;              // the registrar defaults to "MC0079900000"
    bool LimitedRegistrars;    // the registrar lookup lists the bridge's three codes only
    bool HideOperation;        // no operation number, date and mark
    bool SenderAccountRequired;
    bool NeedCvitBound;        // "Необходимость встречного поручения" shows need_cvit
    bool ReceiverPaysShown;    // the reciv_payment box is on the page...
    bool ReceiverPaysEnabled;  // ...and may be changed
    bool ArmedAfterOpen;       // the amount and the currency go together
    const char16_t *ReceiverPaysDefault; // version 3: reciv_payment of a new order
};

// The receive orders 35, 35/1 and 37 (body table order35): securities credited to a depo
// account from a sender at a registrar or another depository. Version 1 of the page; the
// version-2 and version-3 pages below add the settlement place, the operation mode, the
// counter-order and the receiver's payment. Check boxes are unbound: Open shows oper_mark and
// the others, Save writes them. GUI thread.
class TfrmOrder35BaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder35BaseView)

public:
    ~TfrmOrder35BaseView() override;

    void Open(int docId) override;
    void Save() override;
    void Activate() override;

    // The sender's code changed or was left (published handlers).
    void edSENDER_CODChange();
    void edSENDER_CODExit();
    void edSEC_PRICEKeyUp();
    void cbOPER_MARKClick() { SetModified(); }

protected:
    TfrmOrder35BaseView(const TOrder35Page &page, QWidget *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;
    const TOrder35Page &PageRow() const { return m_page; }
    Ui::TfrmOrder35BaseView &Form() const { return *ui; }
    TYesNoBoxes &Boxes() { return m_boxes; }

private:
    void edDEP_ACC_CEnter();
    void edSEC_CEnter();

    TOrder35Page m_page;
    std::unique_ptr<Ui::TfrmOrder35BaseView> ui;
    TYesNoBoxes m_boxes;
};

// "35_1", "351_1": the base page as it is.
class TfrmOrder35View final : public TfrmOrder35BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder35View(QWidget *parent = nullptr);
};
class TfrmOrder351View final : public TfrmOrder35BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder351View(QWidget *parent = nullptr);
};
// "37_1": the registrar among the bridge's three, the sender's account required, no operation.
class TfrmOrder37View final : public TfrmOrder35BaseView
{
    Q_OBJECT
public:
    explicit TfrmOrder37View(QWidget *parent = nullptr);
};

// Version 2: the settlement place (BIC and settlement date), the operation mode (cleared on
// an editable open: it is no longer used), the counter-order, additional information; the
// amount and currency rule while armed.
class TfrmOrder35BaseView2 : public TfrmOrder35BaseView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder35BaseView2)

public:
    void Open(int docId) override;
    void Close() override;
    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

    void edSECURITY_CEnter() { m_version2.SecurityEntered(); }
    void edSECURITY_CExit() { m_version2.SecurityLeft(); }
    void edSEC_PRICEChange() { m_version2.AmountChanged(); }
    bool Armed() const { return m_version2.Armed(); }

protected:
    TfrmOrder35BaseView2(const TOrder35Page &page, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void SetArmed(bool armed) { m_version2.SetArmed(armed); }
    // Version 3's Open after version 2's: reciv_payment's default and need_cvit.
    void OpenVersion3();

private:
    TRegistrarVersion2Parts m_version2;
};

class TfrmOrder35View2 : public TfrmOrder35BaseView2
{
    Q_OBJECT
public:
    explicit TfrmOrder35View2(QWidget *parent = nullptr);

protected:
    using TfrmOrder35BaseView2::TfrmOrder35BaseView2;
};
class TfrmOrder37View2 : public TfrmOrder35BaseView2
{
    Q_OBJECT
public:
    explicit TfrmOrder37View2(QWidget *parent = nullptr);
    void Activate() override;
    quint8 SyntaxCheck(int docId) override;

protected:
    using TfrmOrder35BaseView2::TfrmOrder35BaseView2;
};
class TfrmOrder35View3 final : public TfrmOrder35View2
{
    Q_OBJECT
public:
    explicit TfrmOrder35View3(QWidget *parent = nullptr);
    void Open(int docId) override;
};
class TfrmOrder351View3 final : public TfrmOrder35View2
{
    Q_OBJECT
public:
    explicit TfrmOrder351View3(QWidget *parent = nullptr);
    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;
};
class TfrmOrder37View3 final : public TfrmOrder37View2
{
    Q_OBJECT
public:
    explicit TfrmOrder37View3(QWidget *parent = nullptr);
    void Open(int docId) override;
    quint8 SyntaxCheck(int docId) override;
};

} // namespace tarn
