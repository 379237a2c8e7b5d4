/*
 * Runs order editors modally and answers questions about the open one. EditDocument and
 * CheckDocument both get their window from openEditor and own it through a local unique_ptr, while
 * m_editor only watches it and turns null when it is destroyed. EditDone, CloseEditor and the
 * getters work through that pointer, so they can be called while the modal run is still going on.
 */
#include "edit_order_ruler.h"

#include "edit_order.h"

#include <documents/manager/doc_manager.h>
#include <foundation/services/message_service.h>
#include <platform/core/exceptions.h>
#include <ui/checks/order_syntax_checker.h>
#include <ui/forms/wait_cursor.h>

#include <optional>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TEditOrderRuler::TEditOrderRuler(const TOrderEditorFactory &factory,
                                 std::function<TOrderEditorHost()> host)
    : m_factory(factory)
    , m_host(std::move(host))
{}

TEditOrderRuler::~TEditOrderRuler() = default;

QWidget *TEditOrderRuler::GetEditor() const
{
    return m_editor.data();
}

int TEditOrderRuler::EditedDocID() const
{
    return m_editor ? m_editor->DocID() : 0;
}

TParamStore *TEditOrderRuler::GetEditedOrderParams() const
{
    return m_editor ? &m_editor->Params() : nullptr;
}

std::unique_ptr<TfrmEditOrder> TEditOrderRuler::openEditor(int docId, bool setDefaultValue)
{
    auto editor =
        std::make_unique<TfrmEditOrder>(m_factory, m_host ? m_host() : TOrderEditorHost{});
    editor->SetSetDefaultValue(setDefaultValue);
    // Set before the document opens, so code running during OpenDocument already finds this editor
    // and its parameters. On an abort the unique_ptr destroys the window and the QPointer clears
    // itself.
    m_editor = editor.get();
    try {
        editor->OpenDocument(docId);
    } catch (const EAbort &) {
        return nullptr;
    }
    return editor;
}

bool TEditOrderRuler::EditDocument(int docId, bool forceModified)
{
    std::unique_ptr<TfrmEditOrder> editor = openEditor(docId, true);
    if (!editor)
        return false;
    editor->SetForceModified(forceModified);
    const int result = editor->exec();
    const bool saved = editor->Saved();
    // Saved() has been read by now; the window goes before the current document is set.
    editor.reset();
    SetCurrentDocID(docId);
    return saved || result != QDialog::Rejected;
}

bool TEditOrderRuler::CheckDocument(int docId, bool reportSuccess)
{
    TOrderSyntaxChecker &checker = SyntaxChecker();
    std::optional<TWaitCursor> wait(std::in_place);
    checker.BeginCheck(nullptr);
    std::unique_ptr<TfrmEditOrder> created;
    // An open editor is checked as it stands; docId serves only to open a hidden one.
    TfrmEditOrder *editor = m_editor;
    if (!editor) {
        created = openEditor(docId, false);
        if (!created)
            return false;
        editor = created.get();
    }
    bool hadErrors = false;
    bool stopToFix = false;
    editor->CheckPages(hadErrors, stopToFix);
    // Taken before the window may run modally below, since a check started there would change the
    // level.
    const bool clean = checker.HighestLevel() == 0;
    if (created && stopToFix) {
        // The window made for the check stays for the user to fix the document.
        wait.reset();
        // CheckPages may have shown the window modelessly; it has to be hidden for exec() to show
        // it as modal.
        created->hide();
        created->SetShowErrorsOnActivate(true);
        created->exec();
    }
    created.reset();
    wait.reset();
    if (reportSuccess && clean)
        ShowInfo(u"Ошибок не обнаружено."_s);
    // Errors the user chose to pass over still count as success.
    return !(hadErrors && stopToFix);
}

bool TEditOrderRuler::EditDone(bool close)
{
    if (!m_editor)
        return true;
    if (!m_editor->Save(true))
        return false;
    // A result already set is kept; otherwise exec() in EditDocument returns mrYes.
    if (close && !m_editor->HasModalResult())
        m_editor->done(mrYes);
    return true;
}

void TEditOrderRuler::CloseEditor()
{
    if (m_editor)
        m_editor->close();
}

TParamStore *GetEditedOrderParams()
{
    // The cast gives null both when no ruler is installed and when it is of another class.
    const auto *ruler = dynamic_cast<const TEditOrderRuler *>(OrderServices().EditOrderRuler.get());
    return ruler ? ruler->GetEditedOrderParams() : nullptr;
}

} // namespace tarn
