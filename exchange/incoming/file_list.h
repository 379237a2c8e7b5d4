#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarn {

// The files of one received package as full paths, in package order, each with the ids the
// receive run stored it under once it did (files.file_id and imp_files.imp_file_id). The
// receive run also keeps a message's (saved name, received name) pairs in one. A value owned
// by its user; one thread.
class TFileList final
{
public:
    struct TIDs
    {
        qint64 FileId = 0;
        qint64 ImpFileId = 0;
    };

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const QString &Strings(int index) const { return m_items.at(size_t(index)).Name; }
    const QString &operator[](int index) const { return Strings(index); }
    void SetString(int index, const QString &name) { m_items.at(size_t(index)).Name = name; }
    QStringList Names() const;

    int Add(const QString &name);
    void Delete(int index);
    void Clear() { m_items.clear(); }

    void SetFileID(int index, qint64 fileId);
    void SetImpFileID(int index, qint64 impFileId);
    // The recorded ids; throws Exception "FileList.GetFileID" when none were recorded for the
    // item.
    qint64 GetFileID(int index) const;
    qint64 GetImpFileID(int index) const;

    // By file name without folder, case ignored, while ByFileName is set (as made); else by
    // the whole text.
    void Sort();
    bool ByFileName = true;

    // imp_packages.package_id of the package.
    qint64 PackageId = 0;

private:
    struct TItem
    {
        QString Name;
        std::optional<TIDs> Ids;
    };
    const TIDs &IdsOf(int index) const;

    std::vector<TItem> m_items;
};

} // namespace tarn
