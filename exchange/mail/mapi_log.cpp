/*
 * Appends timestamped lines to the mail log, first moving a log that has grown too large into a
 * zip file. WriteMAPILog does all of it under one lock, which mapiLogRotate relies on.
 */
#include "mapi_log.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>
#include <foundation/zip/zip_archive.h>
#include <platform/codec/text_codec.h>
#include <platform/core/exceptions.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// 0x2FFFF4: a log of exactly this size is still appended to.
static constexpr qint64 kMapiLogLimit = 3145716;

QString MAPILogFileName()
{
    const QString folder = QCoreApplication::instance() ? ProgramDir() : QDir::tempPath();
    return folder + u"/MAPIlog.txt"_s;
}

static void mapiLogRotate(const QString &fileName)
{
    const QFileInfo info(fileName);
    // The size is checked before the write: at 3145716 bytes the line is still appended, at
    // 3145717 the log is zipped first.
    if (!info.exists() || info.size() <= kMapiLogLimit)
        return;
    const QString zipName = info.absolutePath() + u"/MAPIlog"_s +
                            QDateTime::currentDateTime().toString(u"ddMMyy-hhmmss"_s) + u".zip"_s;
    // Zipping comes before removal, so an exception from ZipFile leaves the log in place.
    ZipFile(fileName, zipName);
    QFile::remove(fileName);
}

void WriteMAPILog(const QString &text)
{
    static QMutex lock;
    const QMutexLocker locker(&lock);
    const QString fileName = MAPILogFileName();
    try {
        mapiLogRotate(fileName);
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw EFileError(
                u"Не удалось открыть файл «%1»: %2"_s.arg(fileName, file.errorString()));
        const QString line =
            QDateTime::currentDateTime().toString(u"dd.MM.yyyy hh:mm:ss"_s) + u'\t' + text;
        // The file is opened without QIODevice::Text, so the CR LF has to be written out.
        file.write(ToWin1251(line) + "\r\n");
    } catch (const Exception &e) {
        // RaiseMapiError logs just before it throws; an exception leaving here would take the
        // place of the error being reported.
        WriteLog(e.Message());
    }
}

} // namespace tarn
