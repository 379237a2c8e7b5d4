/*
 * Keeps a receive run's log and its record of moved files, so that a package or the whole run can
 * be undone. Each move goes into a list in memory and, once a journal is set, into a file on disk:
 * the list serves an undo within the process, the file lets a later run repair what a dead one
 * left. Undoing shortens the list and rewrites the file from it. The journal must be dropped only
 * after the database commit, since until then it is the only lasting record of the moves.
 */
#include "receive_context.h"

#include "import_journal.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/log_viewer.h>
#include <foundation/log/tarn_log.h>
#include <foundation/services/message_service.h>
#include <foundation/settings/param_store.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <unistd.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

// A folder setting as a path with "/" and a trailing "/", below the program folder when
// relative (the settings keep the Windows form), made when missing.
static QString receiveFolderSetting(const QString &name, const QString &fallback)
{
    QString folder = SettingsStore()->GetStr(name).trimmed();
    if (folder.isEmpty())
        folder = fallback;
    // Done before the relative test and the trailing "/" check, which go by "/": "Import\Bad"
    // becomes the program folder plus "/Import/Bad/".
    folder.replace(u'\\', u'/');
    if (QDir::isRelativePath(folder))
        folder = ProgramDir() + u'/' + folder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    QDir().mkpath(folder);
    return folder;
}

TReceiveFolders ReceiveFolders()
{
    TReceiveFolders folders;
    folders.BadDocuments = receiveFolderSetting(u"BadDocumentsDir"_s, u"Import/Ошибочные файлы"_s);
    folders.UnknownFiles =
        receiveFolderSetting(u"UnknownFilesDir"_s, u"Import/Неизвестные файлы"_s);
    folders.TempRoot = receiveFolderSetting(u"TempDir"_s, u"Tmp"_s);
    return folders;
}

TReceiveContext::TReceiveContext(TReceiveFolders folders, bool showLogWindow)
    : m_folders(std::move(folders))
    , m_showLogWindow(showLogWindow)
{}

void TReceiveContext::LogLine(const QString &text)
{
    // Kept whichever way the line is shown, because the run's stored log and result are built from
    // this list.
    m_logLines << text;
    if (!m_showLogWindow || LogViewerSilent() || !IsGuiThread())
        WriteLog(text);
    else
        ShowLogLine(text);
}

void TReceiveContext::LogError(const QString &text)
{
    LogLine(u"[Ошибка] "_s + text);
    m_messageType = 0;
}

void TReceiveContext::LogWarning(const QString &text)
{
    LogLine(u"[Предупреждение] "_s + text);
    m_messageType = 1;
}

void TReceiveContext::AddImportAction(qint64 objectId, bool isPackage, const QString &errorText,
                                      bool success, const QString &actionName)
{
    InsertImportAction(m_importId, objectId, isPackage, errorText, success, actionName);
}

static QByteArray journalLine(qint64 importId, const QString &source, const QString &target)
{
    // Compact JSON escapes line breaks inside strings, so a record is exactly one line, such as
    // [42,"/in/a.zip","/bad/a.zip"], whatever the file names hold.
    return QJsonDocument(QJsonArray{importId, source, target}).toJson(QJsonDocument::Compact)
         + '\n';
}

std::vector<TJournaledMove> ReadMovesJournal(const QString &file)
{
    std::vector<TJournaledMove> moves;
    QFile journal(file);
    if (!journal.open(QIODevice::ReadOnly))
        return moves;
    while (!journal.atEnd()) {
        const QByteArray line = journal.readLine();
        // The line break is written last, so a line without one was cut off in the middle of
        // writing.
        if (!line.endsWith('\n'))
            break;
        const QJsonArray fields = QJsonDocument::fromJson(line).array();
        if (fields.size() != 3 || !fields[1].isString() || !fields[2].isString())
            break;
        moves.push_back({fields[0].toInteger(), fields[1].toString(), fields[2].toString()});
    }
    return moves;
}

void TReceiveContext::RecordMovedFile(const QString &source, const QString &target)
{
    // Recorded in memory first, so the move can still be undone in this process when the journal
    // cannot be written.
    m_movedFiles.emplace_back(source, target);
    if (m_journal.isEmpty())
        return;
    // On the disk before the run goes on: the process may die at any step after this one.
    QFile journal(m_journal);
    // flush() hands Qt's buffer to the system and fsync() then forces it to the disk; fsync()
    // alone would miss what is still buffered.
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append)
        || journal.write(journalLine(m_importId, source, target)) < 0 || !journal.flush()
        || ::fsync(journal.handle()) != 0)
        WriteLog(u"Не удалось записать перемещение файла «%1» в журнал «%2»"_s.arg(target,
                                                                                 m_journal));
}

void TReceiveContext::writeMovesJournal()
{
    if (m_journal.isEmpty())
        return;
    // Replaced whole: a process that dies meanwhile leaves the old journal or the new one.
    QSaveFile journal(m_journal);
    if (journal.open(QIODevice::WriteOnly)) {
        for (const auto &[source, target] : m_movedFiles)
            journal.write(journalLine(m_importId, source, target));
        // commit() also fails after an earlier failed write, which is why the writes above are not
        // checked one by one.
        if (journal.commit())
            return;
    }
    WriteLog(u"Не удалось переписать журнал перемещений «%1»"_s.arg(m_journal));
}

void TReceiveContext::DropMovesJournal()
{
    if (!m_journal.isEmpty() && QFile::exists(m_journal) && !QFile::remove(m_journal))
        WriteLog(u"Не удалось удалить журнал перемещений «%1»"_s.arg(m_journal));
    // From here on moves are no longer journaled, and an undo leaves the disk file alone.
    m_journal.clear();
}

void TReceiveContext::UndoMovesSince(size_t mark)
{
    if (m_movedFiles.size() <= mark)
        return;
    // Newest first, because moves can build on each other: after a to b and b to c, c must return
    // to b before b can return to a.
    while (m_movedFiles.size() > mark) {
        // A copy, not a reference: pop_back() destroys the element while both names are still
        // needed.
        const auto [source, target] = m_movedFiles.back();
        m_movedFiles.pop_back();
        const bool undone =
            source.isEmpty() ? QFile::remove(target) : QFile::rename(target, source);
        if (!undone)
            WriteLog(u"Не удалось вернуть файл «%1» на место «%2»"_s.arg(target, source));
    }
    writeMovesJournal();
}

} // namespace tarn
