#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace tarn {

// One package the service has prepared for download.
struct TPackageItem
{
    qint64 Size = 0; // bytes
    QString PackageId;
    QString FileName;
    QString Hash; // the file's digest as the crypto manager's HashFile gives it
};

// The packages of one list, in the list's order.
class TPackageCollection
{
public:
    TPackageItem &Add() { return m_items.emplaceBack(); }
    int Count() const { return int(m_items.size()); }
    const TPackageItem &operator[](int index) const { return m_items.at(index); }
    QList<TPackageItem>::const_iterator begin() const { return m_items.cbegin(); }
    QList<TPackageItem>::const_iterator end() const { return m_items.cend(); }

private:
    QList<TPackageItem> m_items;
};

// Reads the service's package list: the first "package" element below the root (a child, else
// a grandchild) and its following siblings while they are "package" elements, each with the
// children id, name, size and hash. The list is outside input: a text that does not parse, a
// package lacking one of its children or a size that is no non-negative integer throws.
std::unique_ptr<TPackageCollection> ParsePackageList(const QString &listXml);

} // namespace tarn
