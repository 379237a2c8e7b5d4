#pragma once

#include <ui/forms/base_dialog.h>

#include <memory>

namespace Ui {
class TPaymentReqSec;
}

namespace tarn {

class TDataSet;
class TDBCodeEdit;
class TFieldBinder;

// The dialog of one security line of an order-07 requisite ("Бумага/Счет/Раздел"): the
// security code (not of the groups beginning with "N"), the depo account and its section,
// bound to the current row of the caller's lines. OK checks that something is filled and that
// a section comes with its account. Made for one showing; GUI thread.
class TPaymentReqSec : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPaymentReqSec)

public:
    explicit TPaymentReqSec(QWidget *parent = nullptr);
    ~TPaymentReqSec() override;

    // Binds the line (not owned), keeps the flags and the destination; read only disables OK.
    virtual void SetData(TDataSet *lines, bool rouble, const QString &destination,
                         bool readOnly);

    TDBCodeEdit *edSecCode() const;
    TDBCodeEdit *ceDepoAccCode() const;
    TDBCodeEdit *ceSection() const;

protected:
    bool CheckData() override;
    TFieldBinder &Binder() const { return *m_binder; }

    bool m_rouble = true;
    bool m_readOnly = false;
    QString m_destination;

private:
    std::unique_ptr<Ui::TPaymentReqSec> ui;
    TFieldBinder *m_binder = nullptr; // child
};

// Deletes every row lines shows (a requisite's lines, the dataset filtered to it), its
// controls disabled meanwhile.
void DeleteRequisiteLines(TDataSet &lines);

// Edits the current line of lines (appended or put into edit state by the caller, unless read
// only) in the dialog: OK posts a changed line and sets modified; Cancel drops an appended line
// or puts an edited one back.
void EditPaymentReqSec(TDataSet &lines, bool readOnly, bool &modified,
                       const QString &destination, bool rouble);
// The same in a dialog made by the caller (a later version's).
void EditPaymentReqSec(TPaymentReqSec &dialog, TDataSet &lines, bool readOnly, bool &modified,
                       const QString &destination, bool rouble);

} // namespace tarn
