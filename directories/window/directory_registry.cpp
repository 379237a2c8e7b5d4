/*
 * Keeps the factories of directory editors in two maps by kind, one for item forms and one for
 * plug-ins. Both Register methods go through checkFree first, which looks in both maps, so a kind
 * cannot end up with two editors.
 */
#include "directory_registry.h"

#include <platform/core/exceptions.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

void TDirectoryRegistry::checkFree(TDirectoryType kind) const
{
    if (HasEditor(kind))
        throw EArgumentError(u"TDirectoryRegistry: справочник %1 уже зарегистрирован"_s.arg(
            DirectoryTypeName(kind)));
}

void TDirectoryRegistry::RegisterItemForm(TDirectoryType kind, TItemFormFactory factory)
{
    // For a taken kind emplace would quietly keep the old factory, so the check has to come first
    // and throw.
    checkFree(kind);
    m_itemForms.emplace(kind, std::move(factory));
}

void TDirectoryRegistry::RegisterPlugin(TDirectoryType kind, TPluginFactory factory)
{
    checkFree(kind);
    m_plugins.emplace(kind, std::move(factory));
}

void TDirectoryRegistry::Unregister(TDirectoryType kind)
{
    m_itemForms.erase(kind);
    m_plugins.erase(kind);
}

const TDirectoryRegistry::TItemFormFactory *
TDirectoryRegistry::FindItemForm(TDirectoryType kind) const
{
    const auto found = m_itemForms.find(kind);
    // The pointer leads into the map's own node: it stays valid until the kind is unregistered,
    // and other registrations do not move it.
    return found == m_itemForms.end() ? nullptr : &found->second;
}

const TDirectoryRegistry::TPluginFactory *TDirectoryRegistry::FindPlugin(TDirectoryType kind) const
{
    const auto found = m_plugins.find(kind);
    return found == m_plugins.end() ? nullptr : &found->second;
}

bool TDirectoryRegistry::HasEditor(TDirectoryType kind) const
{
    return m_itemForms.contains(kind) || m_plugins.contains(kind);
}

TDirectoryRegistry &DirectoryRegistry()
{
    static TDirectoryRegistry registry;
    return registry;
}

} // namespace tarn
