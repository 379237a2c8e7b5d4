#pragma once

#include <documents/services/order_services.h>
#include <shell/editor_host.h>

#include <QPointer>

#include <functional>
#include <memory>

namespace tarn {

class TfrmEditOrder;
class TOrderEditorFactory;
class TParamStore;

// The one order editor of the program: the document manager edits, checks, saves and closes
// documents through it (installed as OrderServices().EditOrderRuler). It makes the editor for
// each call and frees it when its modal run ends, so at most one exists. GUI thread.
class TEditOrderRuler final : public IEditOrderRuler
{
public:
    // factory: the page registry of the editors it makes; not owned. host: asked for the main
    // window's parts as each editor is made (the window comes after the ruler); unset, the
    // editors get none.
    explicit TEditOrderRuler(const TOrderEditorFactory &factory,
                             std::function<TOrderEditorHost()> host);
    ~TEditOrderRuler() override;
    Q_DISABLE_COPY_MOVE(TEditOrderRuler)

    // Checks in the open editor, or in a hidden one made for the call (shown modally when the
    // user wants to fix the errors); false when the user stopped to fix them or the editor
    // could not be opened. With reportSuccess a clean check says "Ошибок не обнаружено.".
    bool CheckDocument(int docId, bool reportSuccess) override;
    // Opens the document in a new editor, modally, forceModified making it count as modified
    // (a document just created). True when it saved or was not cancelled; an aborted opening
    // answers false, any other failure is thrown. The document then becomes the current one.
    bool EditDocument(int docId, bool forceModified) override;
    // Saves the open editor silently (true without one, false when the save failed or was
    // refused); with close ends its modal run with the answer Yes unless it has one.
    bool EditDone(bool close) override;
    bool HasEditor() const override { return !m_editor.isNull(); }
    int EditedDocID() const override;
    QWidget *GetEditor() const override;
    // Closes the open editor as its close button does (it may ask to save).
    void CloseEditor() override;

    // The open editor's parameter store; null without an editor.
    TParamStore *GetEditedOrderParams() const;

private:
    // A new editor holding the document; null when its opening was aborted.
    std::unique_ptr<TfrmEditOrder> openEditor(int docId, bool setDefaultValue);

    const TOrderEditorFactory &m_factory;
    std::function<TOrderEditorHost()> m_host;
    QPointer<TfrmEditOrder> m_editor; // owned by the call that made it
};

// The parameter store of the program's open editor, for the dialogs and frames used inside
// pages; null when no editor is open or order editing is not installed.
TParamStore *GetEditedOrderParams();

} // namespace tarn
