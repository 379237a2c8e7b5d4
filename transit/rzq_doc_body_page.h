#pragma once

#include "rzq_base_order_view.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
#include <QStringList>
#include <QVariant>

namespace tarn {

class TCustomCodeEdit;
class TDBCodeEdit;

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
    virtual void SaveFrames() {}
    // After the header row was written under its key.
    virtual void HeaderPosted(const QVariant &key) { Q_UNUSED(key); }
    // The frames take the new centre.
    virtual void DCChanged() {}
    // The header row is open and editable.
    bool HeaderEditable() const;
    // Writes the column of the header row when its text differs.
    void SetHeaderValue(const QString &column, const QVariant &value);

private:
    void setLookups();

    QString m_headerTable;
    TDBCodeEdit *m_formCode = nullptr;       // not owned (the page's layout)
    TDBCodeEdit *m_settlementType = nullptr; // not owned
    int m_tranzitDocId = 0;
    QString m_dc;
};

} // namespace tarn
