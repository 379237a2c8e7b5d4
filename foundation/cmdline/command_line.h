#pragma once

#include <QString>
#include <QStringList>

namespace tarn {

// A switch that carries arguments: the dictionary update file and its distribution centre.
struct TComplexParamRec
{
    bool Given = false;
    QString FileName;
    QString DistrCenter;
};

// The workstation's command-line switches. Each may be written with one leading "-", "/" or
// "\" or bare, in any case; Args[0] is the program and is never a switch. Read-only after
// construction, so any thread may ask it.
class TTARNCommandLine final
{
public:
    explicit TTARNCommandLine(QStringList args);

    const QStringList &Args() const { return m_args; }

    // Position of the first argument after the program that names the switch, or -1.
    int IndexOfSwitch(const QString &longName, const QString &shortName) const;

    // "dictupdate"/"du" file [centre]: leaves rec untouched when the switch is absent; warns
    // (logged message box) when it is given without a file.
    void GetDictUpdate(TComplexParamRec &rec) const;
    // "executescript"/"es" file: warns when the switch is given without a file.
    void GetScriptFile(QString &fileName) const;
    bool HasLastUpdate() const;
    bool HasLockIgnore() const;
    bool HasDepositoryUpdate() const;
    // "automation": the session bus started the program to serve the automation service.
    bool HasAutomation() const;
    // "regserver" / "unregserver": write or remove the bus's activation file, then end.
    bool HasRegServer() const;
    bool HasUnregServer() const;
    // 1 for "log", else 2 for "logext", else 0.
    int GetLogLevel() const;

private:
    bool hasSwitch(const QString &longName, const QString &shortName) const;
    // The argument after position index, or an empty text past the end.
    QString argAfter(int index) const;

    QStringList m_args;
};

// The program's instance, made on first use from the process's arguments.
const TTARNCommandLine &GetTarnCommandLine();

} // namespace tarn
