/*
 * Answers questions about the program's switches by searching the argument list anew on each call;
 * nothing is parsed ahead. Every lookup goes through IndexOfSwitch: the yes/no questions and the
 * log level test only whether a position was found, while the switches that carry arguments read
 * on from that position with argAfter. GetTarnCommandLine hands out the one instance filled from
 * the running application.
 */
#include "command_line.h"

#include <foundation/services/message_service.h>

#include <QCoreApplication>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

static bool isSwitchPrefix(QChar c)
{
    return c == u'-' || c == u'/' || c == u'\\';
}

TTARNCommandLine::TTARNCommandLine(QStringList args)
    : m_args(std::move(args))
{}

int TTARNCommandLine::IndexOfSwitch(const QString &longName, const QString &shortName) const
{
    for (int i = 1; i < m_args.size(); ++i) {
        QStringView arg = m_args.at(i);
        // front() needs a non-empty view, and an argument may be an empty quoted string.
        if (arg.isEmpty())
            continue;
        // Only one prefix character is dropped: "--log" is not the switch "log".
        if (isSwitchPrefix(arg.front()))
            arg = arg.mid(1);
        // The whole argument must match, so "logext" does not count as "log".
        if (arg.compare(longName, Qt::CaseInsensitive) == 0 ||
            arg.compare(shortName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TTARNCommandLine::hasSwitch(const QString &longName, const QString &shortName) const
{
    return IndexOfSwitch(longName, shortName) >= 0;
}

QString TTARNCommandLine::argAfter(int index) const
{
    return index + 1 < m_args.size() ? m_args.at(index + 1) : QString();
}

void TTARNCommandLine::GetDictUpdate(TComplexParamRec &rec) const
{
    const int index = IndexOfSwitch(u"dictupdate"_s, u"du"_s);
    // Given is written even when the switch is absent; only the two texts then keep the caller's
    // values.
    rec.Given = index >= 0;
    if (!rec.Given)
        return;
    if (index + 1 < m_args.size()) {
        rec.FileName = argAfter(index);
        rec.DistrCenter = u"QVT"_s;
        // With the switch at 1 and the file at 2, argAfter(2) reads position 3. For "du d.xml
        // /log" that text starts with a switch prefix, so the centre stays "QVT".
        const QString centre = argAfter(index + 1);
        if (!centre.isEmpty() && !isSwitchPrefix(centre.front()))
            rec.DistrCenter = centre;
    }
    if (rec.FileName.isEmpty())
        LogWarningMsg(u"Не указан файл, содержащий обновление справочников"_s);
}

void TTARNCommandLine::GetScriptFile(QString &fileName) const
{
    const int index = IndexOfSwitch(u"executescript"_s, u"es"_s);
    if (index < 0)
        return;
    if (index + 1 < m_args.size())
        fileName = argAfter(index);
    if (fileName.isEmpty())
        LogWarningMsg(u"Не указан файл, содержащий исполняемый скрипт"_s);
}

bool TTARNCommandLine::HasLastUpdate() const
{
    return hasSwitch(u"lastupdate"_s, u"lu"_s);
}
bool TTARNCommandLine::HasLockIgnore() const
{
    return hasSwitch(u"lockignore"_s, u"li"_s);
}
bool TTARNCommandLine::HasDepositoryUpdate() const
{
    return hasSwitch(u"qvtupdate"_s, u"nu"_s);
}
bool TTARNCommandLine::HasAutomation() const
{
    return hasSwitch(u"automation"_s, u"automation"_s);
}
bool TTARNCommandLine::HasRegServer() const
{
    return hasSwitch(u"regserver"_s, u"regserver"_s);
}
bool TTARNCommandLine::HasUnregServer() const
{
    return hasSwitch(u"unregserver"_s, u"unregserver"_s);
}

int TTARNCommandLine::GetLogLevel() const
{
    if (hasSwitch(u"log"_s, u"log"_s))
        return 1;
    if (hasSwitch(u"logext"_s, u"logext"_s))
        return 2;
    return 0;
}

const TTARNCommandLine &GetTarnCommandLine()
{
    // The arguments are copied once, so the first call must come after the QCoreApplication is
    // constructed.
    static const TTARNCommandLine commandLine(QCoreApplication::arguments());
    return commandLine;
}

} // namespace tarn
