#pragma once

#include <foundation/db/server_wait_bound.h>

#include <chrono>

namespace tarn::test {

// While it lives, the bound on the window's waits for the server is limit (and the bound on row
// waits half of it), so that a test meets it within its patience; the bound before comes back
// with the object.
class TWaitBound final
{
public:
    explicit TWaitBound(std::chrono::milliseconds limit)
        : m_before(TServerWaitBound::Limit())
    {
        TServerWaitBound::SetLimit(limit);
    }
    ~TWaitBound() { TServerWaitBound::SetLimit(m_before); }
    Q_DISABLE_COPY_MOVE(TWaitBound)

private:
    std::chrono::milliseconds m_before;
};

} // namespace tarn::test
