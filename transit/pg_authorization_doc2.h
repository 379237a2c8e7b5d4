#pragma once

#include <foundation/dm/index_list.h>
#include <ui/forms/frame_base.h>

#include <QString>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace Ui {
class TfrmPg_AuthorizationDoc2;
}

namespace tarn {

class TCollapsibleHeader;
class TDBCodeEdit;
class TQVTADOClientDataSet;
class TfrmPersonRegDocs;

// A party of a registrar instruction or request in its later page version: one row of
// pg_person_dtl_info of a transit document version (person type "S" handing over, "R"
// receiving, "D" the registered person of a request, "C" its counterparty) with the person's
// own name, account, kind (legal entity or individual), country, address, postal index, OGRN
// and identity documents (person_reg_docs with person_id = person_dtl_id). A code picked from
// the contragents directory can bring the directory's data along. The frame starts closed: the
// header opens the details. Everything waits in batch until Save. The columns the page's
// required-field rules tell apart are read under the person type's prefix ("S_person_code",
// "S_account_type", "S_person_name", "S_country", "S_address"). Owned by its page; GUI thread.
class TfrmPg_AuthorizationDoc2 final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPg_AuthorizationDoc2)

public:
    explicit TfrmPg_AuthorizationDoc2(QWidget *parent = nullptr);
    ~TfrmPg_AuthorizationDoc2() override;

    // Reads (or starts) the party of personType ("S", "R", "D" or "C"; another throws
    // Exception) of the transit document version. A read-only frame starts no row.
    void Open(int tranzitDocId, bool readOnly, const QString &personType);
    // The party block's caption.
    void SetCaption(const QString &text);
    QString Caption() const;
    // Required name and account type; country and address required once any of postal
    // index, country and address is filled.
    void RebuildChecks();
    // Writes the party row and its documents (inside the page's transaction); database
    // errors pass through.
    void Save();
    bool IsModified() const;
    // The document list's checks, then the frame's own; both always run.
    bool CheckData() override;
    // Opens a closed frame as the user's click on the header does.
    void ExpandBlock() override;

    // The header's click: opens or closes the details; OpenChanged tells the page.
    void pnlHideShowClick();
    bool IsOpen() const;
    // A code changed in the person code box (reason: typed or shown).
    void PersonCodeChanged();
    // The account lookup for the person, account type and security in force.
    void edAccNumberEnter();
    // A click on a kind of person: refused (kind restored) when the document list declines.
    void rgPersonTypeClick(const QString &kind);
    // Applies the row's kind to the document list and the OGRN box.
    void rgPersonTypeChange();
    // A typed character the postal index refuses.
    static bool edIndexKeyPress(QChar key);

    TCollapsibleHeader *pnlHideShow() const;
    QWidget *pnlAll() const;
    QGroupBox *rgbType() const;
    TDBCodeEdit *edPersonCode() const;
    QPlainTextEdit *mName() const;
    TDBCodeEdit *edAccountType() const;
    TDBCodeEdit *edAccNumber() const;
    QGroupBox *rgPersonType() const;
    QRadioButton *rbLegal() const;
    QRadioButton *rbIndividual() const;
    TfrmPersonRegDocs *frmPersonRegDocs() const;
    TDBCodeEdit *edCountry() const;
    QLineEdit *edAddress() const;
    QLineEdit *edIndex() const;
    QLineEdit *edOGRN() const;
    TQVTADOClientDataSet &qPersonDtl() const { return *m_personDtl; }
    TQVTADOClientDataSet &qPersonRegDocs() const { return *m_personRegDocs; }

    bool ReadOnly() const { return m_readOnly; }
    const QString &PersonType() const { return m_personType; }
    const QString &RememberedPersonCode() const { return m_rememberedPersonCode; }
    // "person_dtl_id" of the party, shared with the document list.
    TIndexList &IndexList() { return m_indexList; }
    // The height with the details open.
    int FullHeight() const;

    // Set by the page: narrows the account lookup to accounts of this security (or none).
    QString SecurityCode;
    // Swallows the change event of a person code restored after a declined take-over.
    bool SkipNextCodeChange = false;

Q_SIGNALS:
    // After the header opened or closed the details: the page fixes its heights.
    void OpenChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString field(const char16_t *suffix) const;
    QString kind() const;
    void showKind();
    void lockOgrn();
    bool rowEditing() const;
    void takeDirectoryData(const QString &code);
    void edPersonCodeCodeChange();
    void edAccNumberCodeChange();
    void edCountryChange();
    void mNameChange();

    std::unique_ptr<Ui::TfrmPg_AuthorizationDoc2> ui;
    TQVTADOClientDataSet *m_personDtl;     // child
    TQVTADOClientDataSet *m_personRegDocs; // child
    QButtonGroup *m_kinds;                 // child
    TIndexList m_indexList;
    QString m_personType;
    QString m_rememberedPersonCode;
    bool m_readOnly = false;
};

} // namespace tarn
