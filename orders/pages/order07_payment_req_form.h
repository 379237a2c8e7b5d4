#pragma once

#include <foundation/dm/record_snapshot.h>

#include <ui/forms/base_dialog.h>

#include <memory>

class QAbstractButton;

namespace Ui {
class TPaymentReqForm;
}

namespace tarn {

class TDataSet;
class TFiltereddxDBGrid;
class TMemoryDataSet;
class TfrmAddInfo;
class TfrmCurrencyReq;
class TfrmRubleRequisitions;

// The dialog of one requisite of an order 07, version 1: the rouble ("Реквизиты в рублях") or
// currency ("Реквизиты в валюте") frame, the additional information (for destination "05" in
// rouble mode: the fixing date and the KPP kept in add_info) and the grid of the requisite's
// lines with their buttons. It works only on the caller's datasets: the requisite row (in edit
// or insert state) and the lines filtered to it; the lines are snapshot into qrPayReqSecSave so
// that Cancel can put them back. OK asks "Исправить?" when a rule fails. Made for one showing by
// ShowPaymentReqForm; GUI thread.
class TPaymentReqForm final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPaymentReqForm)

public:
    // requisites, lines: the caller's, not owned; lineCounter: the highest line number given.
    TPaymentReqForm(TDataSet &requisites, TDataSet &lines, int docId, int payReqId,
                    int lineCounter, QWidget *parent = nullptr);
    ~TPaymentReqForm() override;

    void SetRoubleMode(bool rouble);
    void SetReadOnly(bool readOnly);
    void SetDestination(const QString &destination);
    // The free memo, or for destination "05" in rouble mode the date and the KPP.
    void LayoutAddInfo();
    // The KPP is required while a line's security has the issuer MS0093900000.
    void RefreshKppRequirement();
    // The rules of OK; false when the user chose to correct what they found.
    bool ValidateRequisite();

    // The lines' buttons and the grid's double click.
    void bt_AddClick();
    void bt_EditClick();
    void bt_DelClick();
    void grdPaymentReqDblClick();

    // Copies every line into qrPayReqSecSave / puts them back in place of the present ones.
    void SaveSecLines();
    void RestoreSecLines();

    int LineCounter() const { return m_lineCounter; }
    bool LinesModified() const { return m_linesModified; }
    bool KppRequired() const { return m_kppRequired; }

    TfrmRubleRequisitions *frmRubleRequisitions() const;
    TfrmCurrencyReq *frmCurrencyReq() const;
    TfrmAddInfo *frmAddInfo() const;
    TFiltereddxDBGrid *grdPaymentReq() const;
    QAbstractButton *bt_Add() const;
    QAbstractButton *bt_Edit() const;
    QAbstractButton *bt_Del() const;

    void done(int result) override;

private:
    void editLine(bool added);
    bool linesEqualSnapshot() const;

    std::unique_ptr<Ui::TPaymentReqForm> ui;
    TDataSet &m_requisites;
    TDataSet &m_lines;
    TMemoryDataSet *qrPayReqSecSave = nullptr; // child
    int m_docId = 0;
    int m_payReqId = 0;
    int m_lineCounter = 0;
    bool m_rouble = true;
    bool m_readOnly = false;
    bool m_kppRequired = false;
    bool m_linesModified = false;
    QString m_destination;
};

// Edits the current requisite (in edit or insert state) with its lines (filtered to it). OK
// posts it, sets modified and advances lineCounter; Cancel drops a new requisite with the lines
// added to it, or puts an existing one back with exactly its former lines. True for OK.
bool EditRoublePaymentRequisite(TDataSet &requisites, TDataSet &lines, int docId, int payReqId,
                                bool readOnly, const QString &destination, int &lineCounter,
                                bool &modified);
bool EditCurrencyPaymentRequisite(TDataSet &requisites, TDataSet &lines, int docId,
                                  int payReqId, bool readOnly, const QString &destination,
                                  int &lineCounter, bool &modified);

} // namespace tarn
