#pragma once

#include <foundation/system/file_version.h>

#include <QString>
#include <QtGlobal>

#include <functional>

namespace tarn {

class Exception;

// What the program does with a failure that no code handled: it is shown, logged and kept in
// the system message journal. GUI thread.

// The message with every "'" turned into "\"", explained when it holds a known pattern ("is not
// a valid date" and the web-service answers): then the explanation, the message and the
// exception's class name, each on its own line (CR between).
QString DecorateExceptionMessage(const Exception &error);
// False only for a refusal the user can mend (Exception::IsRefusal), which explains itself;
// every other error is shown with the version block.
bool ErrorNeedsVersionInfo(const Exception &error);
// text followed by the separator line, the program's version, the database's schema version and
// its server kind, CR between; the last two are empty lines without an open connection on the
// calling thread, and the schema version one when it cannot be read (inside a transaction, a
// login whose access was taken).
QString AppendVersionInfo(const QString &text);

// Handles error: shown (a refusal as a warning with its message alone, an EInfoException as
// information, a lost connection or a lost access to the database in words, the latter with the
// question whether to close the program ("Да" leaves the application's event loop), others as an
// internal error), logged, written as a system message (W for a
// refusal or information, E otherwise), then the main window's refresh hook runs with
// (true, true). Never throws.
void aeEventHandlerException(const Exception &error) noexcept;

// What an action the clerk started leaves undone when a lost connection ends it (a sentence,
// "Документы не получены: ..."): while the object stands, a loss said in the general words
// ("Действие не выполнено.") is said in these, also one met in a window the action opened (a
// dialog's button, whose failure is handled while the action still runs). Words a failure
// brings of its own (a run that says what it did not do) stand. GUI thread; nested, the
// innermost counts.
class TLostConnectionWords final
{
public:
    explicit TLostConnectionWords(const QString &notDone);
    ~TLostConnectionWords();
    Q_DISABLE_COPY_MOVE(TLostConnectionWords)
};

// Runs action under TLostConnectionWords(notDone); a loss it throws in the general words leaves
// it as EDatabaseError in these (the driver's detail kept for the log).
void RunSayingLoss(const QString &notDone, const std::function<void()> &action);

// The main window's refresh after an action (success, reload), run after every unhandled
// error; its own errors are ignored. Unset: nothing runs. Set by the main window.
std::function<void(bool success, bool reload)> &RefreshAfterActionHook();

} // namespace tarn
