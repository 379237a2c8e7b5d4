#pragma once

#include "order07_payment_req_sec.h"

#include <foundation/dm/record_snapshot.h>

#include <ui/forms/base_dialog.h>

#include <memory>

class QAbstractButton;

namespace Ui {
class TPaymentReqSec2;
class TPaymentReqForm2;
} // namespace Ui

namespace tarn {

class TCodeEdit;
class TDataSet;
class TFrameBaseTypeF;
class TParamStore;
class TfrmAddInfo2;
class TfrmPayReqSec2;

// The dialog of one security line of an order-07 requisite, version 2: besides the security,
// the depo account and its section, the line's security group (sec_type_07) and issuer, every
// field marked by the destination's rules; the securities offered follow the currency of the
// requisite, the group and the issuer. GUI thread.
class TPaymentReqSec2 final : public TPaymentReqSec
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPaymentReqSec2)

public:
    explicit TPaymentReqSec2(QWidget *parent = nullptr);
    ~TPaymentReqSec2() override;

    void SetData(TDataSet *lines, bool rouble, const QString &destination,
                 bool readOnly) override;
    // The rules of the line's group on the security, group, issuer, account and section edits.
    void MarkEdits();

    TDBCodeEdit *edSecType07() const;
    TDBCodeEdit *edIssuer() const;

protected:
    bool CheckData() override;

private:
    void setSecuritiesLookup();
    void securityChanged();
    void issuerChanged();
    void groupLeft();

    std::unique_ptr<Ui::TPaymentReqSec2> ui2;
    TDataSet *m_line = nullptr;
};

// The dialog of one requisite of order 07, version 2: the destination, the requisite's lines,
// the directories' rouble or currency frame (made through TDirectoryServices), the additional
// information and the choice of requisites from the directories (btPastFromDict). It works
// only on the caller's datasets: the requisite row in edit or insert state and the lines
// filtered to it; GetData keeps both so that RestoreData can put them back. GUI thread.
class TPaymentReqForm2 final : public TfrmBaseDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPaymentReqForm2)

public:
    // The frames are made here; Available() says whether the directories could make them.
    TPaymentReqForm2(TDataSet &requisites, TDataSet &lines, QWidget *parent = nullptr);
    ~TPaymentReqForm2() override;

    bool Available() const { return m_rubleFrame && m_currencyFrame; }
    // 0 rouble, 1 currency.
    void SetMode(int mode);
    void SetReadOnly(bool readOnly);
    void SetDestination(const QString &destination);
    void SetInitiator(const QString &initiator) { m_initiator = initiator; }
    // Binds the frames; the lines frame continues lineCounter.
    void SetData(int docId, int payReqId, int lineCounter);

    // The requisite row, then its lines; the lines return to their first row.
    void GetData();
    // The kept requisite row and exactly the kept lines back.
    void RestoreData();

    // Runs what OK runs (the additional information into the row, the reasons not to save
    // and the checks) into the syntax checker's current run, without showing anything.
    bool Validate();

    // The directory's row of code was chosen: copied into the requisite, after asking when
    // the visible frame already holds typed data. True when copied.
    bool ChooseFromDictionary(const QString &code);
    void btPastFromDictClick();

    int Mode() const { return m_mode; }
    int LineCounter() const;
    bool LinesModified() const;
    QString DestinationName() const;

    TFrameBaseTypeF *RequisitesFrame() const;
    TfrmPayReqSec2 *frmPayReqSec() const;
    TfrmAddInfo2 *frmAddInfo() const;
    QAbstractButton *btPastFromDict() const;
    TCodeEdit *edDict() const;

    void done(int result) override;

protected:
    bool CheckData() override;
    void CheckBeforeSave(QString &errorText) override;
    void UpdateData() override;
    void FormShow() override;

private:
    void setupDictionary();
    void bicLeft();
    bool frameHoldsData() const;
    void copyRow(const TRecordSnapshot &row, const QStringList &except);
    void fitToContents();

    std::unique_ptr<Ui::TPaymentReqForm2> ui;
    TDataSet &m_requisites;
    TDataSet &m_lines;
    TFrameBaseTypeF *m_rubleFrame = nullptr;    // child
    TFrameBaseTypeF *m_currencyFrame = nullptr; // child
    QList<TRecordSnapshot> m_saved;
    int m_mode = 0;
    int m_docId = 0;
    int m_payReqId = 0;
    bool m_readOnly = false;
    QString m_destination;
    QString m_initiator;
};

// Edits the current requisite (edit or insert state) with its lines (filtered to it) in the
// version-2 dialog; params: the editor's store (DocId, ReadOnly, Destination, Initiator). OK
// posts the row, sets modified when something changed and hands the line counter back; Cancel
// drops a new requisite with its lines or puts an existing one back. Without the directories'
// frames it says so and changes nothing. True for OK.
bool EditPaymentRequisite2(int mode, int payReqId, TDataSet &requisites, TParamStore &params,
                           bool &modified, int &lineCounter, TDataSet &lines);
// The dialog's checks on the current requisite without showing it; its findings stay in the
// syntax checker's run. The dialog's controls do not outlive the call: its findings are bound
// to errorControl (the caller's list of requisites) when given.
bool ValidateRequisite2(int mode, const QString &destination, int docId, TDataSet &lines,
                        TDataSet &requisites, int payReqId, QWidget *errorControl = nullptr);

} // namespace tarn
