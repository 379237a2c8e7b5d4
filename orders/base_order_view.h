#pragma once

#include <documents/codes/doc_codes.h>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QLineEdit;

namespace Ui {
class TfrmBaseOrderView;
}

namespace tarn {

class TCheckCollection;
class TFieldBinder;
class TListError;
class TOrderBodyTable;
class TOrderViewList;
class TParamStore;

// One page (a tab of the order editor, or the quick view's page) of a document: a frame bound
// to the document's rows of its body table (tblOrder, "orders" unless the page names another),
// with the editor's parameter store, the page's field checks and the rules of order_checks.
// The editor drives it through the virtual operations below, in this order of declaration;
// pages override them and call the base. Pages put their controls on RzPanel1() and bind
// them to ds().
//
// Page state: 0 made or opening, 1 shown (the editor placed it), 2 closed. Change handlers of
// pages act only in state 1, since Qt's signals also fire while Open writes values.
//
// Made by the page registry as a child of its owner (the editor or the quick view); GUI thread.
class TfrmBaseOrderView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmBaseOrderView)

public:
    explicit TfrmBaseOrderView(QWidget *parent = nullptr);
    // Runs this class's Close; a page that closes more calls its own Close before it dies (the
    // editor closes every page before freeing it).
    ~TfrmBaseOrderView() override;

    // The documents a page class applies to, asked by the registry before it makes the page;
    // kept by the class's registry entry. Pages hide it with their own static.
    static bool AppliesToDocType(TDocType docKind);

    // ---- The page operations, in order.

    // End of SyntaxCheck with the syntax checker's results: pages check their detail lists.
    // The base checks nothing and answers false; the answer is not used.
    virtual bool CheckDetails(const TListError &errors);
    // Refreshes the directory lookup of every code edit inside control.
    virtual void RefreshCodeEdits(QWidget *control);
    // Near the end of Open, before PrepareChecks.
    virtual void AfterOpen();
    // Opens the page's rows of the document: see the implementation. Throws the database's
    // errors.
    virtual void Open(int docId);
    // Drops every pending change of tblOrder.
    virtual void Cancel();
    // Writes every pending change of tblOrder, inside the editor's transaction; the changes
    // stay pending until SaveCommitted. Throws the database's errors.
    virtual void Save();
    // Runs the page's checks and the order_checks rules into the syntax checker's run; the
    // run's highest level (0, lvWarning, lvError).
    virtual quint8 SyntaxCheck(int docId);
    // End of Open: the base empties Checks(); pages add their field checks.
    virtual void PrepareChecks();
    // Asked of every page before any page saves; false with a reason stops the whole save.
    virtual bool CanSave(QString &reason);
    // tblOrder holds a change not yet saved, or Modified() is set. Pages add their datasets.
    virtual bool IsModified() const;
    // State 2; closes tblOrder. Pages close their other datasets and call the base.
    virtual void Close();
    // The page is about to stop being the active tab.
    virtual void Deactivate();
    // The page has become the active tab (also the first tab when the editor opens).
    virtual void Activate();
    // A directory action ran from the editor's directory menu: the base refreshes the page's
    // code edits.
    virtual void DirectoryChanged(QAction *action);
    // After the editor's save transaction committed: the pending changes are now stored, so
    // they are forgotten (tblOrder is read again) and Modified() is cleared. Pages with
    // datasets of their own accept them too.
    virtual void SaveCommitted();
    // After the editor's save transaction was rolled back: pages whose helpers took keys or
    // states from the failed writes open them again from the stored rows. Nothing here.
    virtual void SaveRolledBack() {}

    // ---- What the editor and the registry set and read.

    quint8 State() const { return m_state; }
    // State 1, and shows the page (after the editor placed it).
    static void ShowOrderView(TfrmBaseOrderView &page);
    TCheckCollection &Checks() const { return *m_checks; }
    int DocID() const { return m_docId; }
    const QString &CheckVariant() const { return m_checkVariant; }
    // The editor's store, shared by the document's pages; not owned.
    TParamStore *Params() const { return m_params; }
    void SetParams(TParamStore *params) { m_params = params; }
    // A store of the page's own, which lives as long as the page (the quick view's page).
    void SetOwnParams(std::unique_ptr<TParamStore> params);
    bool Modified() const { return m_modified; }
    // The published change handler: controls that are not bound to tblOrder call it. Only a
    // shown page counts a change (state 1): values written while it opens are none.
    void SetModified()
    {
        if (m_state == 1)
            m_modified = true;
    }
    const QString &EditorUID() const { return m_editorUid; }
    void SetEditorUID(const QString &uid) { m_editorUid = uid; }
    const QString &Caption() const { return m_caption; }
    int PageIndex() const { return m_pageIndex; }
    void SetPageIndex(int index) { m_pageIndex = index; }
    // The document's pages, through which a page finds a sibling; not owned.
    TOrderViewList *Views() const { return m_views; }
    void SetViews(TOrderViewList *views) { m_views = views; }

    // ---- Helpers for pages (all act on tblOrder and Params()).

    // tblOrder is open and being edited, the field's text is empty, the document is not read
    // only and the editor was opened to edit it.
    bool NeedsDefaultValue(const QString &fieldName) const;
    // Writes text when NeedsDefaultValue says so.
    void SetDefaultValue(const QString &fieldName, const QString &text);
    // SetDefaultValue when there is a text to write: an empty one would only mark the stored row
    // changed.
    void SetDefaultIfKnown(const QString &fieldName, const QString &text);
    // The text of a field of the body row; empty while tblOrder is closed.
    QString FieldText(const QString &fieldName) const;
    // The order's participants as the registration form publishes them (empty without a store).
    QString Initiator() const;
    QString Receiver() const;
    // Writes text when the field is null, whatever the mode.
    void SetValueIfNull(const QString &fieldName, const QString &text);
    void ClearFields(const QStringList &fieldNames);
    // tblOrder is open, being edited and the document is not read only.
    bool IsEditable() const;
    // Puts a browsing tblOrder into edit state unless the document is read only; IsEditable.
    bool EnsureEditMode();
    // The field's text differs from the text of its old value (false when read only).
    bool IsFieldChanged(const QString &fieldName) const;
    // Makes variant the rule variant in force and paints the controls of the fields its rules
    // mark required. Earlier marks stay: pages that switch variants ClearRequiredMarks first.
    void MarkRequiredFields(const QString &variant);
    // Every data-entry control of the page gets the normal colour again.
    void ClearRequiredMarks();

protected:
    // The panel on which the page's controls lie.
    QWidget *RzPanel1() const;
    void SetCaption(const QString &caption) { m_caption = caption; }
    // For pages without a body table, whose Open does not run the base's.
    void SetDocID(int docId) { m_docId = docId; }
    void SetState(quint8 state) { m_state = state; }
    void ClearModified() { m_modified = false; }
    // Whether the editor's store says so ("yes").
    bool ParamIsYes(const QString &name) const;

    TOrderBodyTable *tblOrder = nullptr; // child
    TFieldBinder *ds = nullptr;          // child

private:
    // The order_checks rules of CheckVariant() against the page's controls.
    void checkOrderRules(int docId);

    std::unique_ptr<Ui::TfrmBaseOrderView> ui;
    std::unique_ptr<TCheckCollection> m_checks;
    std::unique_ptr<TParamStore> m_ownParams;
    quint8 m_state = 0;
    int m_docId = 0;
    QString m_checkVariant;
    TParamStore *m_params = nullptr; // not owned, or m_ownParams
    bool m_modified = false;
    QString m_editorUid;
    QString m_caption;
    int m_pageIndex = -1;
    TOrderViewList *m_views = nullptr; // not owned
};

} // namespace tarn
