#pragma once

#include <QApplication>

namespace tarn {

// The workstation's application object: every failure that escapes an event handler ends in
// aeEventHandlerException instead of ending the program; EAbort (the user was told already)
// ends the event silently. Made once by main; GUI thread.
class TTarnApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TTarnApplication)

public:
    TTarnApplication(int &argc, char **argv);
    ~TTarnApplication() override;

    // Delivers event; false when it failed (the failure has been handled).
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace tarn
