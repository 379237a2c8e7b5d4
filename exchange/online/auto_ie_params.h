#pragma once

#include <QString>

namespace tarn {

// The automatic export/import's system parameters of group "SYS", read by its window when the
// mode starts, by the import (the covering letters made for the depository) and by the settings
// page. A missing row is made with its default and description. Calling thread's data module.
enum class TAutoIEParam {
    Root,          // AUTOIEROOT: the folder of OUTBOX, INBOX, SENT, ERRORS and the logs
    Period,        // AUTOIEPERIOD: seconds between two turns
    LockSemaphore, // AUTOIELOCKSEMAPHORE: "YES" enables the semaphore file
    SemaphoreFile, // AUTOIESEMAPHOREFILE
    AutoSendQvt,   // AUTOIEAUTOSENDQVT: a single XML file without winf.xml goes to the depository
    StopOnError,   // AUTOIMPORTSTOPONERROR
    NotifyExtSys,  // AUTOEXPORTNOTIFYEXTSYS: "YES" enables the plug-in library
    PluginName,    // AUTOEXPORTPLUGINNAME
};

// Which description a row made by the read gets: the settings page's own wording for its
// reads and saves, the window's for the mode's start.
enum class TAutoIEParamUse { PageRead, PageWrite, Mode };

// The value; with useDefault an empty value gives the default (paths below the program folder).
QString ReadAutoIEParam(TAutoIEParam param, TAutoIEParamUse use = TAutoIEParamUse::Mode,
                        bool useDefault = true);
void WriteAutoIEParam(TAutoIEParam param, const QString &value);
// Exactly "YES" (upper case) is on.
bool ReadAutoIEFlag(TAutoIEParam param, TAutoIEParamUse use = TAutoIEParamUse::Mode);
void WriteAutoIEFlag(TAutoIEParam param, bool value);

} // namespace tarn
