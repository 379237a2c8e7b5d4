#pragma once

#include <orders/base_order_view.h>

#include <QDate>
#include <QString>

#include <memory>

namespace Ui {
class TRZQDocProperty_page;
}

namespace tarn {

class TTranzitDelivery;
class TTranzitDocNumber;
class TTrzt_FileInfo_Frm;

// The page "rzq_stnd", the registration form of an RZQ bank document: number and date, sender,
// recipient and final recipient (a distribution centre of the bank), how it is delivered (the
// questionnaire's address or a mail type and address, the time it stays valid, kept in the
// depository, closed envelope) and the two answers. Its body table is the current tranzit_docs
// row; documents.doc_num and doc_date are written with it. It publishes TranzitType, RubleAgr,
// DocDate, DocNum, TranzitDocId and DC when it opens, Initiator, Receiver and DC when it is
// left, and hands the final recipient to the document's body pages. GUI thread.
class TRZQDocProperty_page final : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocProperty_page)

public:
    explicit TRZQDocProperty_page(QWidget *parent = nullptr);
    ~TRZQDocProperty_page() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    void SaveCommitted() override;
    quint8 SyntaxCheck(int docId) override;
    bool CanSave(QString &reason) override;
    bool IsModified() const override;
    void Deactivate() override;

    // The distribution centre of a transit participant; empty when it is none.
    static QString DistributionCentreOf(const QString &personCode);

    // The recipient or final recipient was changed (lookup, leaving the box): the envelope
    // the recipient's transit entry fixes.
    void UpdateEnvelope();
    // A click on "Закрытый конверт" by the user: a choice against the recipient's entry asks.
    void EnvelopeClicked();
    // Leaving "Действителен до": red when today is on or after it.
    void DeliveryTimeExit();
    bool DeliveryTimeShownExpired() const;
    int TranzitDocId() const { return m_tranzitDocId; }
    TTrzt_FileInfo_Frm &QvtInfo() const { return *m_qvtInfo; }
    TTrzt_FileInfo_Frm &RecipientInfo() const { return *m_recipientInfo; }

private:
    void readType(int docId);
    void publishDC();

    std::unique_ptr<Ui::TRZQDocProperty_page> ui;
    TTranzitDelivery *m_delivery = nullptr;        // child
    TTranzitDocNumber *m_docNumber = nullptr;      // child
    TTrzt_FileInfo_Frm *m_qvtInfo = nullptr;       // child
    TTrzt_FileInfo_Frm *m_recipientInfo = nullptr; // child
    QString m_orderType;
    int m_tranzitDocId = 0;
};

} // namespace tarn
