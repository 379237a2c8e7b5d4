/*
 * Keeps file names and their database ids together in one vector, so an index is only a position:
 * Delete and Sort change it, while an item's ids travel with its name.
 */
#include "file_list.h"

#include <platform/core/exceptions.h>

#include <QFileInfo>

#include <algorithm>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

QStringList TFileList::Names() const
{
    QStringList names;
    names.reserve(qsizetype(m_items.size()));
    for (const TItem &item : m_items)
        names << item.Name;
    return names;
}

int TFileList::Add(const QString &name)
{
    m_items.push_back(TItem{name, std::nullopt});
    return Count() - 1;
}

void TFileList::Delete(int index)
{
    m_items.erase(m_items.begin() + qsizetype(index));
}

void TFileList::SetFileID(int index, qint64 fileId)
{
    // Whichever id is recorded first creates the pair with the other at 0, so after SetFileID
    // alone GetImpFileID returns 0 and does not throw.
    TItem &item = m_items.at(size_t(index));
    if (!item.Ids)
        item.Ids = TIDs{};
    item.Ids->FileId = fileId;
}

void TFileList::SetImpFileID(int index, qint64 impFileId)
{
    TItem &item = m_items.at(size_t(index));
    if (!item.Ids)
        item.Ids = TIDs{};
    item.Ids->ImpFileId = impFileId;
}

const TFileList::TIDs &TFileList::IdsOf(int index) const
{
    const TItem &item = m_items.at(size_t(index));
    if (!item.Ids)
        throw Exception(u"FileList.GetFileID"_s);
    return *item.Ids;
}

qint64 TFileList::GetFileID(int index) const
{
    return IdsOf(index).FileId;
}

qint64 TFileList::GetImpFileID(int index) const
{
    return IdsOf(index).ImpFileId;
}

void TFileList::Sort()
{
    const bool byFileName = ByFileName;
    // The stable sort leaves files that compare equal in the order they had. With ByFileName
    // "/b/A.xml" comes before "/a/b.xml"; by the whole text it comes after.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [byFileName](const TItem &a, const TItem &b) {
                         if (byFileName) {
                             return QFileInfo(a.Name).fileName().compare(
                                        QFileInfo(b.Name).fileName(), Qt::CaseInsensitive)
                                 < 0;
                         }
                         return a.Name < b.Name;
                     });
}

} // namespace tarn
