#pragma once

#include <orders/base_order_view.h>

#include <QString>

#include <memory>

class QLineEdit;

namespace tarn {

class IAnketaForm;
class TOrderBodyTable;
class TRecordSnapshot;

// The base page of orders that carry a questionnaire of a legal entity or an individual: besides
// its own body row it keeps the document's questionnaire rows (table ankets, pending until the
// editor saves), edits one of them in the directories' questionnaire form, copies a
// questionnaire between the document and the persons directory on request, and empties the
// fields that do not belong to the person kind before saving. Copying into the directory is
// offered only to a user who holds the right EDITDIRECTORY. GUI thread.
class TfrmOrderAnketBaseView : public TfrmBaseOrderView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmOrderAnketBaseView)

public:
    explicit TfrmOrderAnketBaseView(QWidget *parent = nullptr);
    ~TfrmOrderAnketBaseView() override;

    void Open(int docId) override;
    void Cancel() override;
    void Save() override;
    bool IsModified() const override;
    void Close() override;
    void SaveCommitted() override;

    // The page's embedded questionnaire form (the page keeps it); none here.
    virtual IAnketaForm *QuestionnaireForm();

    // Edits the questionnaire of the person in the form (a new row with addNew or when the
    // document has none, else the current row); answers its ANKET_ID, 0 when no form could be
    // shown or a new questionnaire's form was cancelled (the new row is then dropped). The
    // form mode is 2 for an order to another receiver than the depository.
    int EditAnketa(const QString &personCode, int kind, int mode, bool addNew);
    // Prepares the row as EditAnketa does and runs the form's checks into the syntax
    // checker's run without showing it; the form's answer.
    bool CheckAnketa(const QString &personCode, int kind, int mode, bool addNew);
    // The form of the kind in FormVersion, bound to the current questionnaire row, its person
    // code edit bound to PERSON_C. Throws Exception when the directories' forms are missing.
    std::unique_ptr<IAnketaForm> NewAnketaForm(int kind, int mode);
    // Offers the directory's questionnaire of the person for the current row (or, without
    // one, an empty questionnaire under no code).
    void CopyAnketaFromDirectory(const QString &personCode, int kind);
    // Whether the edit's text is a valid questionnaire code; else warns on the edit.
    static bool CheckAnketaCode(QLineEdit *edit);

    // 0 (legal entity) for "J", 1 (individual) otherwise; and back.
    static int AnketaPersonKind(const QString &fOrP);
    static QString AnketaPersonKindCode(int kind);

    TOrderBodyTable &Ankets() const { return *dsAnkets; }
    int LastAnketID() const { return m_lastAnketId; }
    // Raises LastAnketID for a questionnaire row about to be added and answers it: a number no
    // row of the document had while the page is open, deleted ones included.
    int NextAnketID() { return ++m_lastAnketId; }
    int FormVersion() const { return m_formVersion; }
    void SetFormVersion(int version) { m_formVersion = version; }

protected:
    // Checks the current questionnaire without showing it (CheckAnketa, not new) and puts the
    // single error "В анкете есть ошибки." on control in place of whatever that check added to
    // the syntax checker's run; the results before it stay.
    void CheckAnketaAsOneError(const QString &personCode, int kind, int mode, QWidget *control);

    TOrderBodyTable *dsAnkets = nullptr; // child

private:
    // Steps 1 to 4 of EditAnketa: the row to edit, its values before the person's
    // questionnaire came in (former), and the form mode; the row's ANKET_ID, 0 when a read-only
    // document has no row to show.
    int prepareAnketa(const QString &personCode, int kind, int mode, bool addNew,
                      TRecordSnapshot &former, int &formMode);
    // Offers each questionnaire whose person the directory holds to the directory.
    void offerToDirectory();
    // Empties the fields that do not belong to each row's person kind.
    void cleanByKind();
    bool ankEditing() const;

    int m_lastAnketId = 0;
    int m_formVersion = 1;
};

} // namespace tarn
