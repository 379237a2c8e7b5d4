#pragma once

#include <orders/base_order_view.h>

#include <memory>

class QAbstractButton;

namespace Ui {
class TfrmOrder07View;
}

namespace tarn {

class TDBCodeEdit;
class TDBRadioGroup;
class TFiltereddxDBGrid;
class TField;
class TOrderBodyTable;

// Order 07 ("07_1"), the bank requisites to which income on securities is paid, on the body
// table order07: the action (rgChange: "I" enter, "C" change), the questionnaire code, the
// destination, and the document's requisites (o07_payment_req: rouble "R", currency "C",
// deregistration "D") with their security lines (o07_pay_req_sec), both pending like the
// body until the page saves. Requisites are numbered from the highest stored one, or from 1
// on a new document (its first requisite is 2); lines by one counter per document. Rouble and
// currency requisites are edited in the requisite dialog (EditPaymentRequisite), a
// deregistration record has none. GUI thread.
class TfrmOrder07View : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrder07View)

public:
    explicit TfrmOrder07View(QWidget *parent = nullptr);
    ~TfrmOrder07View() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    void SaveCommitted() override;
    quint8 SyntaxCheck(int docId) override;
    bool IsModified() const override;
    void Close() override;
    void Activate() override;

    // Opens the requisite dialog for the current requisite; the version-2 page has its own.
    virtual void EditPaymentRequisite();
    // After a requisite was edited or deleted; nothing here.
    virtual void PaymentRequisitesChanged();
    // The control that shows the requisites, which their check results point at.
    virtual QWidget *RequisiteListControl() const;

    // The buttons: RUR, $, deregistration (the kind "R", "C", "D" of the new requisite).
    void bt_AddClick(const QString &kind);
    void bt_EditClick();
    void bt_DelClick();
    void grdPaymentReqDblClick();
    QString grdPaymentReqColumn1GetText(const TField &field, bool displayText) const;
    void rgChangeChange();
    void qrPayReqAfterScroll();

    TOrderBodyTable &Requisites() const { return *m_requisites; }
    TOrderBodyTable &Lines() const { return *m_lines; }
    int HighestRequisite() const { return m_highestReq; }
    int HighestLine() const { return m_highestLine; }

    TFiltereddxDBGrid *grdPaymentReq() const;
    TDBRadioGroup *rgChange() const;
    TDBCodeEdit *ceAnketCode() const;
    TDBCodeEdit *ceRekvizitAssignment() const;
    QAbstractButton *bt_Add() const;
    QAbstractButton *bt_AddCurr() const;
    QAbstractButton *btnDeregister() const;
    QAbstractButton *bt_Edit() const;
    QAbstractButton *bt_Del() const;

protected:
    bool PageReadOnly() const { return m_readOnly; }
    void SetListsModified() { m_listsModified = true; }
    // The highest line number given, which the requisite dialogs continue.
    int &LineCounter() { return m_highestLine; }
    // The action panel is shown (version 2 hides it: always an entry).
    bool m_actionShown = true;

private:
    void openLists(int docId);
    void showRequisites();
    void updateButtons();
    void filterLines();
    bool hasKind(const QString &kind) const;

    std::unique_ptr<Ui::TfrmOrder07View> ui;
    TOrderBodyTable *m_requisites = nullptr; // child
    TOrderBodyTable *m_lines = nullptr;      // child
    int m_highestReq = 1;
    int m_highestLine = 1;
    bool m_listsModified = false;
    bool m_readOnly = false;
    bool m_opened = false;
};

} // namespace tarn
