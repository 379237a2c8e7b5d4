#pragma once

#include <documents/codes/doc_types_ext.h>

#include <functional>
#include <map>
#include <memory>

namespace tarn {

// A dialog that creates a new document: shown modally, on OK it has inserted the document's
// rows in its own transaction, numbered from the kind's counter. Made for one showing by the
// document manager, which owns it. GUI thread.
class INewDocDialog
{
public:
    virtual ~INewDocDialog() = default;
    // Shows the dialog; true on OK.
    virtual bool Execute() = 0;
    // The document inserted on OK.
    virtual int NewDocId() const = 0;
    // Undoes what the dialog did once the new document is abandoned: gives its number back to
    // the counter; the file-document dialog also deletes the rows it inserted.
    virtual void UndoCreation() = 0;
};

// The dialogs by what they create.
enum class TNewDocDialogKind {
    Order,    // orders, patterns, directions and advices (by the extended kind)
    Tranzit,  // transit documents of every group but the RZQ bank's
    RZQDoc,   // the RZQ bank's depository documents (transit group 4)
    FilesDoc, // plain file documents
};

// What the dialog is made for: the extended kind and, for transit documents, the group.
struct TNewDocRequest
{
    TDocTypeExt Kind = TDocTypeExt::dteUnknown;
    int TranzitKind = 0;
};

using TNewDocDialogFactory = std::function<std::unique_ptr<INewDocDialog>(const TNewDocRequest &)>;

// The factories of the new-document dialogs, registered by the subsystems that own the
// dialogs at start-up; tests register fakes. GUI thread.
class TNewDocDialogs final
{
public:
    // A kind registered twice is a program error (EArgumentError).
    void Register(TNewDocDialogKind kind, TNewDocDialogFactory factory);
    // Null when none is registered for the kind.
    const TNewDocDialogFactory *Find(TNewDocDialogKind kind) const;
    // Forgets every factory (tests).
    void Clear() { m_factories.clear(); }

private:
    std::map<TNewDocDialogKind, TNewDocDialogFactory> m_factories;
};

// The program's registry.
TNewDocDialogs &NewDocDialogs();

} // namespace tarn
