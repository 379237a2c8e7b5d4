/*
 * Keeps one process-wide registry that maps a kind of new document to the factory making its
 * dialog.
 */
#include "new_doc_dialogs.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TNewDocDialogs::Register(TNewDocDialogKind kind, TNewDocDialogFactory factory)
{
    // emplace leaves an existing entry alone, so the first factory stays registered after the
    // throw.
    if (!m_factories.emplace(kind, std::move(factory)).second)
        throw EArgumentError(u"Диалог создания документа уже зарегистрирован (%1)"_s
                                 .arg(static_cast<int>(kind)));
}

const TNewDocDialogFactory *TNewDocDialogs::Find(TNewDocDialogKind kind) const
{
    const auto it = m_factories.find(kind);
    // The pointer leads into the map and ends with Clear.
    return it == m_factories.end() ? nullptr : &it->second;
}

TNewDocDialogs &NewDocDialogs()
{
    static TNewDocDialogs dialogs;
    return dialogs;
}

} // namespace tarn
