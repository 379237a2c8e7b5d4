#pragma once

#include "registrar_base_view4.h"

#include <memory>

namespace Ui {
class TfrmOrder36BaseView4;
}

namespace tarn {

// The deliver orders 36 and 38 from version 4 on (body table order36): the depo account
// chooser, the receiver as a party with its person kind, account type and identity documents,
// the receiver's client, the settlement place, the security, the pledge, the order's bases.
// The sender's client as a party is hidden in version 4 (ConfigureFrames). GUI thread.
class TfrmOrder36BaseView4 : public TfrmRegistrarBaseView4
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder36BaseView4)

public:
    ~TfrmOrder36BaseView4() override;

    void Open(int docId) override;
    void AfterOpen() override;
    quint8 SyntaxCheck(int docId) override;

    void UpdateChecks() override;
    void ConfigureFrames() override;

    void btHelpClick();

    Ui::TfrmOrder36BaseView4 &Form() const { return *ui; }
    // The receiver's identity documents; null until the page opened.
    TOrderBodyTable *Documents() const { return Parts().Documents(); }

protected:
    // needCvitBound: the counter-order box shows and writes need_cvit.
    TfrmOrder36BaseView4(QWidget *parent, bool needCvitBound);

private:
    // The receiver's documents go with the settlement place: none at a depository, some at a
    // registrar, and no BIC then. False when it reported an error.
    bool checkIdentityDocuments();
    // An individual has no BIC. False when it reported an error.
    bool checkIndividualBic();

    std::unique_ptr<Ui::TfrmOrder36BaseView4> ui;
};

// "36_4": the settlement date for some kinds of security, the receiver's name by the settlement
// place or the security's registrar; the counter-order not asked by default.
class TfrmOrder36View4 : public TfrmOrder36BaseView4
{
    Q_OBJECT
public:
    explicit TfrmOrder36View4(QWidget *parent = nullptr);
    void AfterOpen() override;
    void UpdateChecks() override;
};

// "38_4": over the bridge: the settlement place fixed to the bridge registrar, no counter-order.
class TfrmOrder38View4 : public TfrmOrder36BaseView4
{
    Q_OBJECT
public:
    explicit TfrmOrder38View4(QWidget *parent = nullptr);
    void Open(int docId) override;
    void AfterOpen() override;
    quint8 SyntaxCheck(int docId) override;
    void edSECURITY_CEnter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Version 5: the client-code panel hidden instead of the sender's client as a party; "38_5"
// without the help button.
class TfrmOrder36View5 final : public TfrmOrder36View4
{
    Q_OBJECT
public:
    explicit TfrmOrder36View5(QWidget *parent = nullptr);
    void ConfigureFrames() override;
};
class TfrmOrder38View5 final : public TfrmOrder38View4
{
    Q_OBJECT
public:
    explicit TfrmOrder38View5(QWidget *parent = nullptr);
    void ConfigureFrames() override;
};

} // namespace tarn
