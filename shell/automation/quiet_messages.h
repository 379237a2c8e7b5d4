#pragma once

#include <foundation/services/message_service.h>

#include <QStringList>

#include <memory>

namespace tarn {

// While it lives, boxes and questions are written to the program log instead of being shown
// (nobody sits at a program the automation bus started); a box answers as closed. Puts the
// previous message service back when destroyed. GUI thread; one at a time.
class TQuietMessages final
{
public:
    TQuietMessages();
    ~TQuietMessages();
    Q_DISABLE_COPY_MOVE(TQuietMessages)

    // What would have been shown, in order.
    QStringList Texts() const;

private:
    class TLoggingService;

    TLoggingService *m_service = nullptr; // owned by the message service slot
    std::unique_ptr<TMessageService> m_previous;
};

} // namespace tarn
