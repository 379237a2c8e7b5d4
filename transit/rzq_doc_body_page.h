#pragma once

#include "rzq_base_order_view.h"
#include "rzq_block_height.h"
#include "rzq_body_frame.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QLineEdit;
class QPlainTextEdit;

namespace tarn {

class TAccountDtlsFrame;
class TBaseInfoFrame;
class TCustomCodeEdit;
class TDBCodeEdit;
class TPartyDtlsFrame;
class TPlaceOfSettlementFrame;
class TRZQDocLinkFrame;
class TSecurityInfoFrame;
class TTradeInfoFrame;

// A frame a body page placed, in the order the page sets its frames up and saves them.
struct TRZQPlacedFrame
{
    QString Column;        // the header column that keeps the frame's key; empty: none
    IRZQBodyFrame *Frame;  // a child of the page's panel
};

// The boxes every body page has, with the names shown beside the codes.
struct TRZQCommonControls
{
    TDBCodeEdit *FormCode;
    QLineEdit *FormName;
    TDBCodeEdit *SettlementType;
    QLineEdit *SettlementName;
    TCustomCodeEdit *MessageFunction; // bound by the pages that store it
    QLineEdit *MessageName;
    TDBCodeEdit *InitiatorRole;
    QLineEdit *RoleName;
    QPlainTextEdit *AddInfo;
};

// What the body pages of the RZQ bank's documents share: the header row of the document's
// version in depo_order_adm or depo_order_inv (keyed by its tranzit_doc_id), the document's
// distribution centre, the paper form code with the settlement transaction types it allows,
// and the save that writes the header and its detail rows with SQL of their own inside the
// editor's transaction. A failing save raises, so the editor rolls the whole document back
// and the page keeps its edits. GUI thread.
class TRZQDocBody_page : public TfrmRZQBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRZQDocBody_page)

public:
    ~TRZQDocBody_page() override;

    static bool AppliesToDocType(TDocType docKind);

    void Open(int docId) override;
    void Save() override;
    void SaveCommitted() override;
    // The frames' rows were written under keys the rollback took back: the header keeps the
    // keys it had, and the frames open the stored rows again.
    void SaveRolledBack() override;
    bool IsModified() const override;
    // The page's checks, then those of the party frames and the basis frame: 2 when one fails.
    quint8 SyntaxCheck(int docId) override;
    // The form code is always required: it chooses the template of the other fields.
    void PrepareChecks() override;

    int TranzitDocId() const { return m_tranzitDocId; }
    const QString &DC() const { return m_dc; }
    // A new centre: written to the header row and handed to the frames.
    void SetDC(const QString &dc);
    void SetDCByPerson(const QString &personCode) override;
    // The form code box changed: a settlement transaction type the form no longer allows is
    // cleared from a stored row, and "FormCode" names the form whose template applies next.
    void FormCodeChanged();

protected:
    TRZQDocBody_page(const QString &headerTable, QWidget *parent);

    // Sets up and binds the boxes every body page has.
    void SetCommonControls(const TRZQCommonControls &controls);
    // The header's columns that hold keys of detail rows: emptied before the frames save.
    virtual QStringList ReferenceColumns() const = 0;
    // The inventory pages also restrict the transaction types by the row's transaction_type.
    virtual bool FiltersByTransactionType() const { return false; }
    // Defaults of a new header row beyond its key, centre and form code.
    virtual void InitNewRow() {}
    // The frames write their rows; the page stores their keys in the header row.
    virtual void SaveFrames();
    // After the header row was written under its key: the bases are stored linked to it.
    virtual void HeaderPosted(const QVariant &key);
    // The frames take the new centre.
    virtual void DCChanged();
    // The person-code boxes of the party frames re-evaluate the rules on leaving.
    void AfterRulesBound() override;

    // The frames, created into panel and registered in the order they are set up and saved.
    TPartyDtlsFrame *AddPartyFrame(QWidget *panel, const QString &column, const QString &caption);
    // folding: the account unfolds while its party frame is open.
    TAccountDtlsFrame *AddAccountFrame(QWidget *panel, const QString &column,
                                       TPartyDtlsFrame *party, bool folding);
    TRZQDocLinkFrame *AddDocLinkFrame(QWidget *panel);
    TSecurityInfoFrame *AddSecurityFrame(QWidget *panel);
    TTradeInfoFrame *AddTradeFrame(QWidget *panel);
    TPlaceOfSettlementFrame *AddPlaceFrame(QWidget *panel);
    TBaseInfoFrame *AddBasesFrame(QWidget *panel);
    // The frame named column (its header column), or null.
    template <class Frame> Frame *FrameNamed(const QString &column) const
    {
        return findChild<Frame *>(column);
    }
    const QList<TPartyDtlsFrame *> &PartyFrames() const { return m_parties; }
    // The header row is open and editable.
    bool HeaderEditable() const;
    // Writes the column of the header row when its text differs.
    void SetHeaderValue(const QString &column, const QVariant &value);

private:
    void setLookups();
    void setupFrames();
    TRZQFramePlace framePlace();
    // Puts frame into panel's layout under name and registers it with the header column
    // that keeps its key.
    template <class Frame> Frame *placeFrame(QWidget *panel, const QString &name,
                                             const QString &column = {});
    TRZQHeightChanged heightHandler();
    void frameHeightChanged(QWidget *frame, int delta);
    bool readOnly() const;

    QString m_headerTable;
    TDBCodeEdit *m_formCode = nullptr;       // not owned (the page's layout)
    TDBCodeEdit *m_settlementType = nullptr; // not owned
    int m_tranzitDocId = 0;
    QString m_dc;
    QList<TRZQPlacedFrame> m_frames;
    QList<TPartyDtlsFrame *> m_parties;                       // children of their panels
    QList<QPair<TPartyDtlsFrame *, TAccountDtlsFrame *>> m_folding; // not owned
    TBaseInfoFrame *m_bases = nullptr;                        // not owned
    QVariantMap m_keysBeforeSave; // the header's detail keys as stored, while a save runs
};

} // namespace tarn
