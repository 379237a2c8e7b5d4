/*
 * Keeps one pointer to the open owner directory; each scope saves the previous pointer and puts it
 * back, so scopes nest.
 */
#include "owner_directory_access.h"

namespace tarn {

namespace {
TDBOwnerList *g_openOwnerDirectory = nullptr;
}

TDBOwnerList *OpenOwnerDirectory()
{
    return g_openOwnerDirectory;
}

TOwnerDirectoryScope::TOwnerDirectoryScope(TDBOwnerList &owners)
    : m_previous(g_openOwnerDirectory)
{
    g_openOwnerDirectory = &owners;
}

TOwnerDirectoryScope::~TOwnerDirectoryScope()
{
    g_openOwnerDirectory = m_previous;
}

} // namespace tarn
