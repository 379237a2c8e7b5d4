/*
 * Turns a stored report package into plain files in a folder, then works out from those files what
 * to show and under which heading. UnpackStoredReport comes first, since the functions after it
 * see nothing but the unpacked folder or its list of names. ReceivedReportTitle picks the heading
 * and hands account forms to AccountReportTitle, which reads the header table. File names are
 * compared without regard to case throughout, because packages may spell them differently from the
 * code.
 */
#include "report_package.h"

#include <documents/filestore/file_store.h>
#include <foundation/data/qvt_query.h>
#include <foundation/dm/data_module.h>
#include <foundation/zip/zip_archive.h>
#include <foundation/text/rus_dates.h>
#include <platform/core/exceptions.h>
#include <platform/dbf/dbf_reader.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A received report package is unpacked under these caps.
static constexpr TUnzipLimits kReportUnzipLimits{512LL * 1024 * 1024, 10000};

QStringList UnpackStoredReport(qint64 fileId, const QString &workDir, const QString &targetDir,
                               const std::function<bool()> &cancelled)
{
    bool compressed = false;
    QString storedName;
    {
        // The two values are copied into locals so that the slot can end with this block, before
        // the extraction starts.
        TQuerySlot slot;
        TQVTQuery &query = slot.Open(
            u"select compressed, file_name from files where file_id = :file_id"_s,
            {{u"file_id"_s, fileId}});
        if (query.IsEmpty())
            throw Exception(u"Нет записи о сохраненном файле (file_id = %1)"_s.arg(fileId));
        compressed = query.GetStr(u"compressed"_s) == u"Y";
        // Only the last part of the path is kept, because the name is joined to the outer folder
        // below: "out/rep.zip" gives "rep.zip".
        storedName = QFileInfo(query.GetStr(u"file_name"_s)).fileName();
    }
    // The id in the name keeps packages with different ids apart when they share workDir.
    QString package = QDir(workDir).filePath(u"~~rep%1.zip"_s.arg(fileId));
    ExtractStoredFile(fileId, package, true, false, cancelled);
    if (compressed) {
        // With file 57, "~~rep57.zip" is unpacked into "outer57", and the archive named by the
        // store row is then taken from there as the real package.
        const QString outer = QDir(workDir).filePath(u"outer%1"_s.arg(fileId));
        UnzipAllLimited(package, outer, {}, kReportUnzipLimits, cancelled);
        package = QDir(outer).filePath(storedName);
    }
    QStringList entries;
    // The names come from the archive and not from targetDir, so files that were already in that
    // folder do not get into the result.
    ListZipFileNames(package, entries);
    UnzipAllLimited(package, targetDir, {}, kReportUnzipLimits, cancelled);
    return entries;
}

QString FindFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Subfolders are not searched. If two names differ only in case, the first one listed wins.
    for (const QString &entry : dir.entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

bool IsEDListPackage(const QStringList &entryNames)
{
    for (const QString &name : {u"table1.dbf"_s, u"table2.dbf"_s, u"table3.dbf"_s,
                                u"ReportP.dbf"_s}) {
        if (!entryNames.contains(name, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

static QString reportDateText(const QVariant &value)
{
    return DateToRusText(value.toDate(), u"г."_s, QString(), false);
}

QString AccountReportTitle(const QString &folder, bool holdings)
{
    const QString header = FindFileIgnoringCase(folder, u"hdsttds.dbf"_s);
    if (header.isEmpty())
        throw EFileError(u"В пакете отчета нет таблицы hdsttds.dbf"_s);
    TDbfReader reader(header);
    reader.SetCodePage(TDbfCodePage::Windows1251);
    // An empty title is not an error here: ReceivedReportTitle takes it as a sign to go on to its
    // other names.
    if (!reader.Next())
        return {};
    const QString account = reader.Value(u"depo_acc_c"_s).toString().trimmed();
    // Both values go through one arg call, which replaces the markers in a single pass, so a "%2"
    // inside the account text would stay as it is.
    return holdings ? u"Отчет/Выписка по счету %1 на %2"_s.arg(
                          account, reportDateText(reader.Value(u"end_date"_s)))
                    : u"Отчет об операциях по счету %1 с %2 по %3"_s.arg(
                          account, reportDateText(reader.Value(u"start_date"_s)),
                          reportDateText(reader.Value(u"end_date"_s)));
}

QString ReceivedReportTitle(const QString &folder, const QString &outForm)
{
    const QString form = outForm.trimmed();
    // The contents are tested before the form, so a list of electronic documents gets its title
    // whatever outForm says.
    if (IsEDListPackage(QDir(folder).entryList(QDir::Files)))
        return u"Опись электронных документов"_s;
    // Looking for the table first keeps AccountReportTitle from throwing when it is absent. Form
    // IS411 without the table, or with an empty one, ends with the default title at the bottom.
    if ((form == u"IS401" || form == u"IS411") &&
        !FindFileIgnoringCase(folder, u"hdsttds.dbf"_s).isEmpty()) {
        const QString title = AccountReportTitle(folder, form == u"IS401");
        if (!title.isEmpty())
            return title;
    }
    if (form == u"MS140")
        return u"Перевод по результатам торговой сессии"_s;
    if (form == u"IS4A1")
        return u"Отчет об остатках ценных бумаг на счетах депо доверительных управляющих"_s;
    return u"Отчет об исполнении/неисполнении поручения депо"_s;
}

QString ReportLayoutFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Sorting by name makes the choice among several ".rpt" files repeatable.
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
