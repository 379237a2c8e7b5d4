#pragma once

#include <documents/codes/doc_codes.h>
#include <shell/editor_host.h>
#include <ui/forms/page_switcher.h>

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;
class QToolButton;

namespace Ui {
class TfrmEditOrder;
}

namespace tarn {

class TfrmBaseOrderView;
class TOrderEditorFactory;
class TOrderViewList;
class TParamStore;

// The modal window in which one document is edited, checked and saved: the document's pages
// from the page registry on the tabs of PageControl1, the open, check, save, cancel and close
// sequences over all of them, the main window's document actions (from the host it is made
// with), and the corporate-action and agreement buttons. Saving writes every page, the documents
// updates of the pages and the change-log row in one transaction. Made and freed by
// TEditOrderRuler; GUI thread.
class TfrmEditOrder final : public QDialog, public IPageSwitcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmEditOrder)

public:
    // factory: the page registry the document's pages come from; not owned. host: the main
    // window's parent, actions and directory menu; empty, the editor shows none of them.
    explicit TfrmEditOrder(const TOrderEditorFactory &factory, TOrderEditorHost host = {});
    // Closes and frees every page, ends the syntax checker's run.
    ~TfrmEditOrder() override;

    // Fills the window with the document's parameters, pages, toolbars and caption; a document
    // whose descriptor lists no page leaves the window empty. Throws the database's errors
    // and what the pages' Open throws.
    void OpenDocument(int docId);
    // Saves the document: see the implementation. False when the user cancelled or a page
    // refused; throws "Попытка сохранить документ только для чтения" and the database's
    // errors (then nothing of the save is kept and every page keeps its changes).
    bool Save(bool silent);
    // Runs the syntax check of every page with a visible tab. hadErrors: a warning or an error
    // was found; stopToFix: the user wants to fix them.
    void CheckPages(bool &hadErrors, bool &stopToFix);
    // ForceModified or any page modified.
    bool IsModified() const;

    // Makes tab pageIndex active and activates its page (the error list's way to a result).
    void ShowPage(int pageIndex) override;

    // Runs the close sequence for the modal result; the window stays open when a save failed
    // or was refused.
    void done(int result) override;

    TParamStore &Params() const { return *m_params; }
    TOrderViewList *Views() const { return m_views.get(); }
    int DocID() const { return m_docId; }
    bool ForceModified() const { return m_forceModified; }
    void SetForceModified(bool value) { m_forceModified = value; }
    // Copied into Params() by OpenDocument: "no" when the window only checks the document.
    void SetSetDefaultValue(bool value) { m_setDefaultValue = value; }
    bool ShowErrorsOnActivate() const { return m_showErrorsOnActivate; }
    void SetShowErrorsOnActivate(bool value) { m_showErrorsOnActivate = value; }
    // A save has succeeded in this window.
    bool Saved() const { return m_saved; }
    // Whether done() has given the window a modal result.
    bool HasModalResult() const { return m_hasModalResult; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void PageControl1Change(int index);
    void btnDirectoriesClick();
    void miFakeItemClick(QAction *action);
    // Corporate-action and agreement buttons (edit_order_buttons.cpp).
    void btnNewOrder62Click();
    void btnOrder62FromRegisteredClick();
    void btnCreateOrder62FromErrorsClick();
    void btnCreateOrder63Click();
    void btnAsAdviceClick();
    void btnNoListClick(bool pressed);
    void btnCreateAgrRelatedOrderClick();

    // Steps of OpenDocument.
    void readDocumentParams(int docId);
    void setupToolbars(TDocType kind);
    void placePages();
    void fillDirectoriesMenu();
    void setupActionButtons();
    void wrapToolbars();
    // A button of the host's action id on toolbar, before the toolbar's widget at position (or
    // at the end); none when the host has no such action.
    void addActionButton(QWidget *toolbar, TEditorActionId id, int position = -1);
    QString layoutSection() const;
    // The page of tab index; null for another widget.
    TfrmBaseOrderView *pageOfTab(int index) const;
    // Switches tabs without the pages' Activate and Deactivate.
    void setCurrentTabQuietly(int index);
    // Hands the focused control's text to its field; false when the control refused.
    bool leaveActiveControl();
    void closeAndFreePages();
    // The steps of Save after the question: checks, CanSave, the transaction.
    bool saveChecked();
    // Writes every page in one transaction; nothing, with the reason, when the user was deleted
    // meanwhile, the document's lock no longer stands or the document is gone.
    std::optional<QString> writeDocument();
    void saveEnded(bool committed);
    // The corporate action's id, or 0 after telling the user it cannot be had.
    int corpActionId();
    // Records a document a button created and closes the window; a refusal is shown.
    void openCreatedDocument(int newDocId);
    bool corpActionListNotRequired();

    const TOrderEditorFactory &m_factory;
    const TOrderEditorHost m_host;
    std::unique_ptr<Ui::TfrmEditOrder> ui;
    std::unique_ptr<TParamStore> m_params;
    std::unique_ptr<TOrderViewList> m_views;
    int m_docId = 0;
    // The document lock this thread held when the document was opened; empty: none.
    QString m_lockId;
    TDocType m_docKind = TDocType::dtUnknown;
    TDocStatus m_corpActionStatus = TDocStatus::dsUnknown;
    TDocStatus m_corpActionNewStatus = TDocStatus::dsUnknown;
    bool m_showErrorsOnActivate = false;
    bool m_forceModified = false;
    bool m_setDefaultValue = true;
    bool m_saved = false;
    bool m_hasModalResult = false;
    bool m_quietTabs = false;
    int m_activeTab = -1;
};

} // namespace tarn
