/*
 * Holds the query log's settings for each thread and chooses the file that entries go to. The log
 * itself is the thread's general one, which AleQueryLog renames when needed.
 */
#include "ale_query_log.h"

#include <foundation/core/program_dir.h>
#include <foundation/log/tarn_log.h>

namespace tarn {

namespace {
struct TAleQueryLogState
{
    bool logOn = false;
    QString logName;
    double lastOpenSeconds = 0;
};
} // namespace

static TAleQueryLogState &aleQueryLogState()
{
    // One instance per thread, so no locking is needed and a setting made in one thread does not
    // show in another.
    thread_local TAleQueryLogState state;
    return state;
}

bool AleQueryLogOn()
{
    return aleQueryLogState().logOn;
}
void SetAleQueryLogOn(bool value)
{
    aleQueryLogState().logOn = value;
}
QString AleQueryLogName()
{
    return aleQueryLogState().logName;
}
void SetAleQueryLogName(const QString &fileName)
{
    aleQueryLogState().logName = fileName;
}
double AleQueryLastOpenSeconds()
{
    return aleQueryLogState().lastOpenSeconds;
}
void SetAleQueryLastOpenSeconds(double seconds)
{
    aleQueryLogState().lastOpenSeconds = seconds;
}

// A bare name is kept beside the program, never in whatever the current folder happens to be.
static QString aleQueryLogPath()
{
    const QString name = AleQueryLogName();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return name;
    return ProgramDir() + u'/' + name;
}

TLogFile *AleQueryLog(bool renameAlways)
{
    TLogFile &log = GetThreadLog();
    if (!renameAlways && !log.FileName().isEmpty())
        return &log;
    const QString path = aleQueryLogPath();
    // Without a query-log name, a log that already has a name keeps it, even with renameAlways.
    if (path.isEmpty())
        return log.FileName().isEmpty() ? nullptr : &log;
    if (log.FileName() != path)
        log.SetFileName(path);
    return &log;
}

} // namespace tarn
