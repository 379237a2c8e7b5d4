#pragma once

#include <QString>

namespace tarn {

// The mail log "MAPIlog.txt" beside the program (the system's temporary folder without an
// application object): one line "dd.MM.yyyy hh:mm:ss<TAB>text" per call, Windows-1251, CR LF;
// line breaks inside text are written as they stand. A log grown past 3,145,716 bytes is
// first zipped beside it into "MAPIlog<ddMMyy-hhmmss>.zip" and removed. The GUI thread and
// the exchange thread both write it: every call holds one lock from the size check to the
// end of the line. A log that cannot be written loses the line (the program log says why):
// logging never ends the operation it reports on.
void WriteMAPILog(const QString &text);

// The mail log's file.
QString MAPILogFileName();

} // namespace tarn
