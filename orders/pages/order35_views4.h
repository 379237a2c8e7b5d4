#pragma once

#include "registrar_base_view4.h"

#include <memory>

namespace Ui {
class TfrmOrder35BaseView4;
}

namespace tarn {

// The receive orders 35, 35/1 and 37 from version 4 on (body table order35): the depo account
// chooser, the sender and the sender's client as parties, the settlement place, the security,
// the order's bases and the check boxes of the operation, the counter-order and who pays. The
// receiver's client as a party is hidden in version 4 (ConfigureFrames). The check boxes are
// the house's unbound Y/N boxes. GUI thread.
class TfrmOrder35BaseView4 : public TfrmRegistrarBaseView4
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder35BaseView4)

public:
    ~TfrmOrder35BaseView4() override;

    void Open(int docId) override;
    void AfterOpen() override;
    quint8 SyntaxCheck(int docId) override;

    // Recomputes the checks that follow the settlement place and the security.
    void UpdateChecks() override;
    // Shows or hides the optional blocks at open.
    void ConfigureFrames() override;

    void btHelpClick();

    Ui::TfrmOrder35BaseView4 &Form() const { return *ui; }

protected:
    // operMarkBound, needCvitBound: the box shows and writes its field; an unbound one stays
    // empty and disabled.
    TfrmOrder35BaseView4(QWidget *parent, bool operMarkBound, bool needCvitBound);

    // The help button's panel shows.
    void ShowHelpButton(bool shown);

private:
    std::unique_ptr<Ui::TfrmOrder35BaseView4> ui;
};

// "35_4": no counter-order; the sender's name and account required by the settlement place or
// the security's registrar; the help button.
class TfrmOrder35View4 : public TfrmOrder35BaseView4
{
    Q_OBJECT
public:
    explicit TfrmOrder35View4(QWidget *parent = nullptr);
    void Open(int docId) override;
    void AfterOpen() override;
    void UpdateChecks() override;
};

// "351_4": the receiver pays; the settlement date and the operation fixed.
class TfrmOrder351View4 : public TfrmOrder35BaseView4
{
    Q_OBJECT
public:
    explicit TfrmOrder351View4(QWidget *parent = nullptr);
    void Open(int docId) override;
    void AfterOpen() override;
};

// "37_4": over the bridge: the counter-order always, the bridge's securities, the settlement
// date for some kinds of security.
class TfrmOrder37View4 : public TfrmOrder35BaseView4
{
    Q_OBJECT
public:
    explicit TfrmOrder37View4(QWidget *parent = nullptr);
    void AfterOpen() override;
    quint8 SyntaxCheck(int docId) override;

    void edSECURITY_CEnter();
    void edSECURITY_CChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Version 5: the client-code panel hidden instead of the receiver's client as a party.
class TfrmOrder35View5 final : public TfrmOrder35View4
{
    Q_OBJECT
public:
    explicit TfrmOrder35View5(QWidget *parent = nullptr);
    void ConfigureFrames() override;
};
class TfrmOrder351View5 final : public TfrmOrder351View4
{
    Q_OBJECT
public:
    explicit TfrmOrder351View5(QWidget *parent = nullptr);
    void ConfigureFrames() override;
};
class TfrmOrder37View5 final : public TfrmOrder37View4
{
    Q_OBJECT
public:
    explicit TfrmOrder37View5(QWidget *parent = nullptr);
    void ConfigureFrames() override;
};

} // namespace tarn
