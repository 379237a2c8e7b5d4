/*
 * Looks for a file already lying in a folder under a given name or a numbered form of it. Both
 * lookups first narrow the folder by name pattern and exact size, then confirm the candidates in
 * name order by content, and the first match wins. One compares bytes with a file at hand, the
 * other compares a hash the caller computes for each candidate.
 */
#include "parked_packages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// The files of folder named name or name made unique, of size bytes.
static QStringList parkedCandidates(const QString &folder, const QString &name, qint64 size)
{
    const QString plain = QFileInfo(name).fileName();
    if (plain.isEmpty())
        return {};
    const qsizetype dot = plain.lastIndexOf(u'.');
    // A leading dot starts no extension: ".zip" is all base, so its numbered form is ".zip-1",
    // while "a.b.zip" gives "a.b-1.zip".
    const bool hasExt = dot > 0;
    const QString base = hasExt ? plain.left(dot) : plain;
    const QString ext = hasExt ? plain.mid(dot) : QString();
    const QRegularExpression unique(u"^"_s + QRegularExpression::escape(base) + u"(-\\d+)?"_s +
                                    QRegularExpression::escape(ext) + u"$"_s);
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!entry.isSymLink() && entry.size() == size && unique.match(entry.fileName()).hasMatch())
            found << entry.filePath();
    }
    return found;
}

static bool parkedSameBytes(const QString &a, const QString &b)
{
    if (QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath())
        return true;
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 piece = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(piece);
        // An empty read before the end is a read error; without this check the loop could go on
        // forever.
        if (left.isEmpty() || left != second.read(piece))
            return false;
    }
    // Catches a second file that only begins with the first one's bytes.
    return second.atEnd();
}

QString FindParkedCopy(const QString &folder, const QString &name, const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    for (const QString &candidate : parkedCandidates(folder, name, info.size())) {
        if (parkedSameBytes(candidate, file))
            return candidate;
    }
    return {};
}

QString FindParkedPackage(const QString &folder, const QString &name, qint64 size,
                          const QString &hash,
                          const std::function<QString(const QString &)> &hashOf)
{
    const QString wanted = hash.trimmed();
    // A blank hash would otherwise match a candidate whose own hash comes back blank.
    if (wanted.isEmpty() || !hashOf)
        return {};
    for (const QString &candidate : parkedCandidates(folder, name, size)) {
        if (hashOf(candidate).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return {};
}

} // namespace tarn
