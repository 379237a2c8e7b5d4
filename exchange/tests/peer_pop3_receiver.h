#pragma once

#include <exchange/incoming/mail_order_receivers.h>

namespace tarn::test {

// The POP3 receiver with the test server's password as it is: the test password has a letter
// the settings file's code page lacks, which the scramble turns into "?".
class TPeerPop3Receiver final : public TPOP3OrderReceiver
{
public:
    explicit TPeerPop3Receiver(QString password)
        : m_password(std::move(password))
    {}
    void LoadParams() override
    {
        TPOP3OrderReceiver::LoadParams();
        Password = m_password;
    }

private:
    QString m_password;
};

} // namespace tarn::test
