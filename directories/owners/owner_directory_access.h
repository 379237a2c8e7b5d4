#pragma once

namespace tarn {

class TDBOwnerList;

// The one owner-directory data object the running directory window holds, which the owner's
// item editors work on; null while no owner directory is open. GUI thread.
TDBOwnerList *OpenOwnerDirectory();

// Makes owners the open owner directory for the scope's life (the directory window, tests).
class TOwnerDirectoryScope final
{
public:
    explicit TOwnerDirectoryScope(TDBOwnerList &owners);
    ~TOwnerDirectoryScope();
    TOwnerDirectoryScope(const TOwnerDirectoryScope &) = delete;
    TOwnerDirectoryScope &operator=(const TOwnerDirectoryScope &) = delete;

private:
    TDBOwnerList *m_previous;
};

} // namespace tarn
