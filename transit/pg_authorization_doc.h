#pragma once

#include <ui/forms/frame_base.h>

#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class TfrmPg_AuthorizationDoc;
}

namespace tarn {

class TCustomCodeEdit;
class TDBCodeEdit;
class TDataSet;
class TQVTADOClientDataSet;
enum class TChangeCircumstances;

// Which party a frame of the first page version shows: the registered person a request is
// about (looked up only under its own code) or a counterparty of an instruction.
enum class TAuthorizationMode { RegisteredPerson, Counterparty };

// A party of a registrar instruction or request in its first page version: one row of
// pg_person_dtl_info of a transit document version with the person's code, account and
// account type; the registration or identity requisites come from the contragents directory
// and are shown read-only. Rows are written as soon as they are posted. The code and the
// account type are read under the person type's prefix ("S_person_code", "S_owner_type"),
// which the page's required-field rules tell apart. Owned by its page; GUI thread.
class TfrmPg_AuthorizationDoc final : public TFrameBaseTypeF
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmPg_AuthorizationDoc)

public:
    explicit TfrmPg_AuthorizationDoc(QWidget *parent = nullptr);
    ~TfrmPg_AuthorizationDoc() override;

    // Reads the party of personType ("S", "R", "D" or "C"; another throws Exception) of the
    // transit document version; an editable frame of a version without it starts its row.
    void Open(int tranzitDocId, const QString &securityCode, const QString &personType,
              bool readOnly, TAuthorizationMode mode);
    // Captions and person lookup by the mode (personCode: the registered person's code), then
    // RefreshRequisites. Pages call it when they become active.
    void ApplyMode(const QString &personCode);
    // Copies the directory's requisites of the code into the row (editable frames) and shows
    // them.
    void RefreshRequisites();
    // Posts the row, which writes it; database errors pass through.
    void Save();
    bool IsModified() const;
    // The row is being edited, the frame is editable and the field's text is empty.
    bool IsFieldEmptyAndEditable(const QString &fieldName) const;
    // The person code box changed (any reason; ccDueToFastFind is a change of its text).
    void cePersonCodeCodeChange(TChangeCircumstances circumstances);

    QLabel *lbType() const;
    QGroupBox *rgbType() const;
    TDBCodeEdit *cePersonCode() const;
    QPlainTextEdit *DBMemo1() const;
    QLineEdit *edAccNumber() const;
    TDBCodeEdit *edOwnerType() const;
    QLineEdit *Edit5() const;
    QGroupBox *rgbRekvName() const;
    QPlainTextEdit *mmRekv() const;
    TQVTADOClientDataSet &qPersonDtl() const { return *m_personDtl; }

    const QString &SecurityCode() const { return m_securityCode; }
    bool ReadOnly() const { return m_readOnly; }
    TAuthorizationMode Mode() const { return m_mode; }
    const QString &PersonType() const { return m_personType; }

private:
    QString field(const char16_t *suffix) const;
    void showRequisites();

    std::unique_ptr<Ui::TfrmPg_AuthorizationDoc> ui;
    TQVTADOClientDataSet *m_personDtl; // child
    QString m_securityCode;
    QString m_personType;
    bool m_readOnly = false;
    TAuthorizationMode m_mode = TAuthorizationMode::Counterparty;
};

// Writes the name the code edit found into the dataset's field when it differs, or "Код не
// найден в справочнике" for a code the directory does not have; nothing while the code edit is
// not showing. The dataset is put into edit state for the write.
void SyncNameFromLookup(TCustomCodeEdit &codeEdit, TDataSet &dataSet, const QString &fieldName);

} // namespace tarn
