/*
 * Swaps the program's message service for one that records each text and answers at once, and
 * hands the earlier service back on destruction.
 */
#include "quiet_messages.h"

#include <foundation/log/tarn_log.h>

namespace tarn {

using namespace Qt::Literals::StringLiterals;

class TQuietMessages::TLoggingService final : public TMessageService
{
public:
    int Show(const QString &text, unsigned flags) override
    {
        note(text);
        return ClosedBoxAnswer(flags);
    }
    int ShowYesNoToAll(const QString &text) override
    {
        note(text);
        return mrCancel;
    }

    QStringList texts;

private:
    void note(const QString &text)
    {
        texts.append(text);
        WriteLog(u"Сообщение не показано (работа по вызову другой программы): "_s + text);
    }
};

TQuietMessages::TQuietMessages()
{
    auto service = std::make_unique<TLoggingService>();
    // Taken before the move below empties the unique_ptr; Texts() later reads the recorded list
    // through this raw pointer.
    m_service = service.get();
    m_previous = SetMessageService(std::move(service));
}

TQuietMessages::~TQuietMessages()
{
    SetMessageService(std::move(m_previous));
}

QStringList TQuietMessages::Texts() const
{
    return m_service->texts;
}

} // namespace tarn
