/*
 * Keeps the connection settings given at construction and compares later ones with them; for the
 * server the last-write time of its connection file stands in for the contents, which are not
 * read.
 */
#include "connection_remember.h"

#include <foundation/connection/dm.h>

#include <QDir>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

TConnectionRemember::TConnectionRemember(QString kind, QString fileName)
    : m_kind(std::move(kind))
    , m_fileName(std::move(fileName))
    , m_udlWriteTime(udlWriteTime())
{}

qint64 TConnectionRemember::udlWriteTime()
{
    const QFileInfo udl(GetUDLFileName());
    return udl.exists() ? udl.lastModified().toMSecsSinceEpoch() : 0;
}

bool TConnectionRemember::Changed(const QString &kind, const QString &fileName) const
{
    if (kind.compare(m_kind, Qt::CaseInsensitive) != 0)
        return true;
    // Both paths are normalised first: "data/./a.db" and "data/a.db" count as one file, while a
    // difference in letter case counts as a change.
    if (kind.compare(u"ACCESS"_s, Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(QDir::fromNativeSeparators(fileName)) !=
               QDir::cleanPath(QDir::fromNativeSeparators(m_fileName));
    return udlWriteTime() != m_udlWriteTime;
}

} // namespace tarn
