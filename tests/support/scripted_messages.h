#pragma once

#include <foundation/services/message_service.h>

#include <memory>

namespace tarn::test {

// Installs a scripted message service for the lifetime of the object and puts the previous
// one back afterwards, so a test can queue answers and read what was shown.
class ScopedScriptedMessages
{
public:
    ScopedScriptedMessages()
    {
        auto scripted = std::make_unique<TScriptedMessageService>();
        m_service = scripted.get();
        m_previous = SetMessageService(std::move(scripted));
    }
    ~ScopedScriptedMessages() { SetMessageService(std::move(m_previous)); }
    Q_DISABLE_COPY_MOVE(ScopedScriptedMessages)

    TScriptedMessageService *operator->() const { return m_service; }

private:
    TScriptedMessageService *m_service = nullptr; // owned by the installed service
    std::unique_ptr<TMessageService> m_previous;
};

} // namespace tarn::test
