#pragma once

#include <QString>

#include <foundation/services/hook_table.h>

#include <memory>

class QWidget;

namespace tarn {

// What the document manager, the workflow and the pages need of order editing,
// which implements these interfaces and installs them at start-up. Everything here belongs to
// the GUI thread.

// The one order editor window of the program and the syntax check that runs in it.
class IEditOrderRuler
{
public:
    virtual ~IEditOrderRuler() = default;
    // Syntax check of the document (in a hidden editor when none is open; shown modally when
    // the user wants to fix errors); with reportSuccess tells "Ошибок не обнаружено." when
    // clean. False when the user goes on to fix errors.
    virtual bool CheckDocument(int docId, bool reportSuccess) = 0;
    // Opens the document in a new editor window, modally. True when it was saved or not
    // cancelled; false when the editor could not be opened or was cancelled. Afterwards the
    // document is the current one.
    virtual bool EditDocument(int docId, bool isNew) = 0;
    // Saves the open editor's document (true without an editor, false when saving failed);
    // with close also ends the editor with the answer Yes unless it has one already.
    virtual bool EditDone(bool close) = 0;
    virtual bool HasEditor() const = 0;
    // The document of the open editor; 0 without one.
    virtual int EditedDocID() const = 0;
    // The open editor window, or null; not owned.
    virtual QWidget *GetEditor() const = 0;
    virtual void CloseEditor() = 0;
};

// At most one document waiting to be opened once the editor has closed. isNew marks a
// document the editor created, which is deleted when its editing is cancelled.
class TAfterItOpenDoc final
{
public:
    void SetDocument(int docId, bool isNew);
    // Hands the document out and clears the pending mark; false (outputs untouched) when
    // nothing is pending.
    bool TakeDocument(int &docId, bool &isNew);
    bool IsPending() const { return m_pending; }

private:
    int m_docId = 0;
    bool m_isNew = false;
    bool m_pending = false;
};

// Hooks: the document manager and the workflow, below order editing, open the editor and run
// its check at run time. One editor window for the whole program, which the order pages and
// the workflow share with the manager: a hook rather than a part of each.
struct TOrderServices
{
    std::unique_ptr<IEditOrderRuler> EditOrderRuler;

    static constexpr auto Hooks()
    {
        return std::tuple{THookMember{"EditOrderRuler", &TOrderServices::EditOrderRuler}};
    }
};
static_assert(ListsEveryHook<TOrderServices>());

// The process's order-editing services; empty until order editing installs them. An unset
// member means there is no order editor (tests, the migration wizard).
TOrderServices &OrderServices();
// The program's one pending document.
TAfterItOpenDoc &AfterItOpenDoc();

} // namespace tarn
