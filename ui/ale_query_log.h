#pragma once

#include <QString>

namespace tarn {

class TLogFile;

// Per-thread settings of the query log of TAleQuery and TAleTable. The switch is off in every
// thread; the name is empty in every thread until set (the program entry sets
// kAleQueryLogFileName for the GUI thread). A name without a folder lies in the program folder.
bool AleQueryLogOn();
void SetAleQueryLogOn(bool value);
QString AleQueryLogName();
void SetAleQueryLogName(const QString &fileName);

inline constexpr char16_t kAleQueryLogFileName[] = u"AleQuerylog.txt";

// Seconds the calling thread's last opening of a TAleQuery took.
double AleQueryLastOpenSeconds();
void SetAleQueryLastOpenSeconds(double seconds);

// The calling thread's default log, ready for an entry of these components: a log without a
// name gets the query-log name; with renameAlways it takes that name whatever it had. Null
// when it would stay without a name (the thread has no query-log name): nothing is written.
TLogFile *AleQueryLog(bool renameAlways);

} // namespace tarn
