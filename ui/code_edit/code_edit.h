#pragma once

#include "code_edit_columns.h"
#include "query_proxy.h"

#include <ui/controls/lookup_code_control.h>
#include <ui/edits/required_edit.h>

#include <foundation/widgets/data/field_control.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <exception>

class QAction;
class QTimer;

namespace tarn {

class TDataSet;
class TSqlDataSet;

// The behaviour both code edits share: a one-line edit of a directory code (upper case, at most
// 12 characters) with an ellipsis button, tied to a lookup query over the directory. Every text
// change looks the code up and shows the directory's name in the linked name edit or memo
// (NameNotFoundStr when it is not there), then tells the form (codeChanged, ccDueToFastFind;
// ChangedByUser tells the user's own change from one made by program code);
// FastFind looks the text up again 100 ms after a typed character; Up and Down step through
// the directory; the button or Alt+Down opens the selection dialog (not with TableReadOnly);
// leaving the edit looks the code up, tells the form (ccOnExit) and closes the lookup.
//
// The lookup SQL takes values as bound ":name" parameters (SetSQLText's args), never pasted
// into its text. A lookup that cannot open leaves the code not found; the failure goes to the
// program log, except that an unreachable database is raised with a prefix telling the user to
// try again later. Owned by its form; GUI thread only.
class TCustomCodeEdit : public TRequiredEdit, public ILookupCodeControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCustomCodeEdit)
    Q_PROPERTY(QString Connection READ Connection WRITE SetConnection)
    Q_PROPERTY(QString DatabaseName READ Connection WRITE SetConnection)
    Q_PROPERTY(bool FastFind READ FastFind WRITE SetFastFind)
    Q_PROPERTY(QString NameNotFoundStr READ NameNotFoundStr WRITE SetNameNotFoundStr)
    Q_PROPERTY(bool TableReadOnly READ TableReadOnly WRITE SetTableReadOnly)
    Q_PROPERTY(QString CaptionDialog READ CaptionDialog WRITE SetCaptionDialog)
    Q_PROPERTY(QString FieldCode READ FieldCode WRITE SetFieldCode)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString CaptionCode READ CaptionCode WRITE SetCaptionCode)
    Q_PROPERTY(QString CaptionName READ CaptionName WRITE SetCaptionName)

public:
    ~TCustomCodeEdit() override;

    // The lookup's kind; fixed at the first SetSQLText or polish when still undefined.
    TCodeEditDatasetType DataSetType() const { return m_proxy.DatasetType(); }
    void SetDataSetType(TCodeEditDatasetType type);
    // The QtSql connection of the lookup; empty: the thread's data module connection.
    QString Connection() const { return m_proxy.Connection(); }
    void SetConnection(const QString &connectionName) { m_proxy.SetConnection(connectionName); }

    // The edit and memo that show the looked-up name: made read-only, button-faced, out of the
    // Tab order and empty. Not owned; one that goes away is unlinked.
    QLineEdit *NameEdit() const { return m_nameEdit; }
    void SetNameEdit(QLineEdit *edit);
    QPlainTextEdit *NameMemo() const { return m_nameMemo; }
    void SetNameMemo(QPlainTextEdit *memo);

    bool FastFind() const { return m_fastFind; }
    void SetFastFind(bool value) { m_fastFind = value; }
    const QString &NameNotFoundStr() const { return m_nameNotFound; }
    void SetNameNotFoundStr(const QString &text) { m_nameNotFound = text; }
    bool TableReadOnly() const { return m_tableReadOnly; }
    // True hides the button; the selection dialog no longer opens.
    void SetTableReadOnly(bool value);
    const QString &CaptionDialog() const { return m_captionDialog; }
    void SetCaptionDialog(const QString &caption) { m_captionDialog = caption; }

    TCodeEditColumns &Columns() { return m_columns; }
    // The indexed views of the first two columns (see TCodeEditColumns::ColumnProp).
    QString GetColumnProp(int index) { return m_columns.ColumnProp(index); }
    void SetColumnProp(int index, const QString &value) { m_columns.SetColumnProp(index, value); }
    QString FieldCode() { return GetColumnProp(0); }
    void SetFieldCode(const QString &value) { SetColumnProp(0, value); }
    QString FieldName() { return GetColumnProp(1); }
    void SetFieldName(const QString &value) { SetColumnProp(1, value); }
    QString CaptionCode() { return GetColumnProp(2); }
    void SetCaptionCode(const QString &value) { SetColumnProp(2, value); }
    QString CaptionName() { return GetColumnProp(3); }
    void SetCaptionName(const QString &value) { SetColumnProp(3, value); }

    // Replaces the lookup SQL and the values bound to its ":name" parameters, closes the lookup
    // and looks the current text up again.
    void SetSQLText(const QString &text, const QVariantMap &args = {});
    QString GetSQLText() const { return m_proxy.SQLText(); }
    QStringList GetSQL() const;
    const QVariantMap &GetSQLArgs() const { return m_proxy.SQLArgs(); }
    // The lookup query; throws "Must define DatasetType" while the kind is undefined.
    TSqlDataSet &GetLookupDataSet() const { return m_proxy.DataSet(); }
    // Opens the lookup when it can; true when it is open. Throws only for an unreachable
    // database (see the class comment).
    bool OpenLookup();

    void LookupCode(const QString &code) override;
    bool Found() const override { return m_found; }
    // The name the last lookup showed.
    const QString &NameText() const { return m_name; }

    // Looks the current text up.
    void UpdateName() { LookupCode(text()); }
    // Closes the lookup, looks the text up again and tells the form
    // (ccOnAfterRefreshDictionary).
    void RefreshDictionary();
    // Takes the lookup's first row as the code, when it has rows; closes the lookup.
    void SelectFirstRecord();
    // Opens the selection dialog on the lookup.
    void ShowSelectDialog();

    bool CheckExit() override;

    // While the form hears of a change: the user made it (typed, pasted, stepped with Up or
    // Down, chose in the dialog); false for a text set by program code (a field shown, SetCode).
    bool ChangedByUser() const { return m_userInput > 0; }

Q_SIGNALS:
    void codeChanged(TChangeCircumstances circumstances);
    // After the ellipsis button was handled.
    void buttonClicked();

protected:
    explicit TCustomCodeEdit(QWidget *parent);

    // Tells the form that the code changed.
    virtual void DoCodeChange(TChangeCircumstances circumstances);
    // Whether the form is told of changes now.
    virtual bool mayNotify() const { return true; }
    // What stands between the unreachable-database prefix and the error's own text.
    virtual QString connectionErrorSeparator() const = 0;
    // The button was clicked (or Alt+Down pressed).
    virtual void buttonClick() = 0;
    // The user changed the text (ChangedByUser), before the change is looked up and told.
    virtual void userChangedCode() {}
    // SelectFirstRecord's code, which the edit shows.
    virtual void takeFirstCode(const QString &code) { showCode(code); }
    // Sets the text as program code does, which looks it up and tells the form. An error of
    // either comes out here, after Qt's line edit has finished the change (see throughLineEdit).
    void showCode(const QString &code);

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void editableChanged() override;

private:
    // A lookup that cannot reach the database, or the form's handler of a change, may throw
    // while the line edit announces new text. Qt's code is not made to be unwound through (its
    // locals would not be destroyed), so during one of our own calls into the edit the error is
    // held and thrown again once the call has returned. Outside such a call it goes on as ever.
    template <typename TCall> void throughLineEdit(TCall &&call);
    // The same for the line edit's handling of the user's input: the changes it makes are the
    // user's (ChangedByUser).
    template <typename TCall> void asUserInput(TCall &&call);
    // A code the user chose from the lookup (Up, Down, the dialog) becomes the text.
    void takeChosenCode(const QString &code);
    void codeTextChanged();
    void showName(const QString &name);
    void stepLookup(bool forward);
    void notify(TChangeCircumstances circumstances);

    TQueryProxy m_proxy;
    QTimer *m_fastFindTimer = nullptr;   // child
    QAction *m_button = nullptr;         // child
    QPointer<QLineEdit> m_nameEdit;      // not owned
    QPointer<QPlainTextEdit> m_nameMemo; // not owned
    TCodeEditColumns m_columns;
    QString m_name;
    QString m_savedName;
    bool m_found = false;
    bool m_fastFind = true;
    bool m_tableReadOnly = false;
    QString m_nameNotFound;
    QString m_captionDialog;
    std::exception_ptr m_heldError;
    int m_holdingErrors = 0;
    int m_userInput = 0;
};

// The code edit of a plain entry.
class TCodeEdit final : public TCustomCodeEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TCodeEdit)

public:
    explicit TCodeEdit(QWidget *parent = nullptr);

    // Sets the text, which looks it up.
    void SetCode(const QString &code) { showCode(code); }

protected:
    QString connectionErrorSeparator() const override;
    void buttonClick() override;
};

// The code edit bound to a dataset field through TFieldBinder::BindControl: it shows the
// field's text and writes the code the user typed or picked. The user's change goes into the
// field at once, before the form hears of it: a form that shows the row again while it handles
// the change (a name filled in from the lookup) then shows the user's code, not the field's old
// value, which on a row being inserted is empty. Text that program code inserts as the user
// would (QLineEdit::insert) is written on leaving or Enter. The form is told of changes only
// while the bound dataset is open.
class TDBCodeEdit final : public TCustomCodeEdit, public IFieldControl
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDBCodeEdit)

public:
    explicit TDBCodeEdit(QWidget *parent = nullptr);

    QWidget *ControlWidget() override { return this; }
    void ShowField(const TField *field) override;
    QVariant FieldValue(const TField &field) const override;
    void SetFieldReadOnly(bool readOnly) override { setFieldReadOnly(readOnly); }

    bool CheckExit() override;

protected:
    bool mayNotify() const override;
    QString connectionErrorSeparator() const override;
    void buttonClick() override;
    void userChangedCode() override;
    void takeFirstCode(const QString &code) override;

private:
    TDataSet *boundDataSet() const;
};

} // namespace tarn
