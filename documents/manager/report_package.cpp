#include "report_package.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/zip/zip_archive.h>
#include <platform/core/exceptions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A received report package is unpacked under these caps.
static constexpr TUnzipLimits kReportUnzipLimits{512LL * 1024 * 1024, 10000};

QStringList UnpackStoredReport(qint64 fileId, const QString &workDir, const QString &targetDir)
{
    bool compressed = false;
    QString storedName;
    {
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select compressed, file_name from files where file_id = :file_id"_s,
            {{u"file_id"_s, fileId}});
        if (query.IsEmpty())
            throw Exception(u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId));
        compressed = query.GetStr(u"compressed"_s) == u"Y";
        storedName = QFileInfo(query.GetStr(u"file_name"_s)).fileName();
    }
    QString package = QDir(workDir).filePath(u"~~rep%1.zip"_s.arg(fileId));
    ExtractStoredFile(fileId, package, true, false);
    if (compressed) {
        const QString outer = QDir(workDir).filePath(u"outer%1"_s.arg(fileId));
        UnzipAllLimited(package, outer, {}, kReportUnzipLimits);
        package = QDir(outer).filePath(storedName);
    }
    QStringList entries;
    ListZipFileNames(package, entries);
    UnzipAllLimited(package, targetDir, {}, kReportUnzipLimits);
    return entries;
}

QString ReportLayoutFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const bool match = name.isEmpty() ? file.endsWith(u".rpt"_s, Qt::CaseInsensitive)
                                          : file.compare(name, Qt::CaseInsensitive) == 0;
        if (match && file != u"~tables.rpt"_s)
            return dir.filePath(file);
    }
    const QString standIn = dir.filePath(u"~tables.rpt"_s);
    QFile file(standIn);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(u"Не удалось записать файл «%1»"_s.arg(standIn));
    return standIn;
}

} // namespace tarn
