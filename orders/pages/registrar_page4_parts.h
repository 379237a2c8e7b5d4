#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace tarn {

class TCustomCodeEdit;
class TDataSet;
class TFrameRegistratorCode;
class TOrderBodyTable;
class TfrmBaseOrderView;
class TfrmOrderDocBases;
class TframeClientRequisitionsEx;

// What the version-4 receive and deliver pages (orders 35, 35/1, 37, 36, 38) keep beside their
// body row: the order's bases, and on the deliver pages the receiver's identity documents
// (person_reg_docs of person type "O", person_id the document), both written with the page and
// dropped by its Cancel; and the securities lookup that follows the settlement place in force.
// Made by the page's constructor with its controls; owned by the page. GUI thread.
class TRegistrarPage4Parts
{
public:
    TRegistrarPage4Parts(TfrmBaseOrderView &page, TfrmOrderDocBases &bases,
                         TFrameRegistratorCode &place, TCustomCodeEdit &security);
    ~TRegistrarPage4Parts();
    TRegistrarPage4Parts(const TRegistrarPage4Parts &) = delete;
    TRegistrarPage4Parts &operator=(const TRegistrarPage4Parts &) = delete;

    // The receiver whose documents the page keeps (deliver pages), before OpenLists.
    void KeepDocumentsOf(TframeClientRequisitionsEx &receiver) { m_receiver = &receiver; }
    // The bases (and documents) of the document on the thread's main connection. Throws the
    // database's errors.
    void OpenLists(int docId, bool readOnly);
    // Binds the receiver kept by KeepDocumentsOf to the body row and its documents list to the
    // documents read by OpenLists, new rows keyed from the counter "person_reg_doc_id".
    void BindReceiver(TDataSet *body, int docId, bool readOnly);
    // The securities of the settlement place in force, and of every place chosen later;
    // extraCondition a fragment of the caller's code.
    void SetupSecurities(const QString &extraCondition = {});
    void SetSecuritiesOfPlace(const QString &extraCondition);

    void WritePending();
    void AcceptWritten();
    void Cancel();
    bool IsModified() const;
    void Close();

    // The receiver's identity documents; null on the receive pages.
    TOrderBodyTable *Documents() const { return m_documents; }
    // The texts of the settlement place's code and BIC.
    QString SettlementCode() const;
    QString SettlementBic() const;

    // The bridge orders' warning for a security not settled over the bridge (settled at the
    // bridge registrar only); the run's level after it.
    quint8 CheckBridgeSecurity(QWidget *securityEdit) const;

private:
    TfrmBaseOrderView &m_page;
    TfrmOrderDocBases &m_bases;
    TFrameRegistratorCode &m_place;
    TCustomCodeEdit &m_security;
    TframeClientRequisitionsEx *m_receiver = nullptr;
    TOrderBodyTable *m_documents = nullptr; // child of the page
    QString m_extraCondition;
    bool m_placeHooked = false;
};

// Replaces every line break of a label's caption by a blank, for a check's caption.
QString CaptionOfLabel(const QString &text);

} // namespace tarn
