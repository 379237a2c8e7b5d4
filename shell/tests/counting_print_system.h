#pragma once

#include <shell/viewers/print_spool.h>

namespace tarn::test {

// A printing system that counts the jobs it is handed and knows every printer.
class TCountingPrintSystem final : public IPrintSystem
{
public:
    void RequirePrinter(const QString &) const override {}
    void Submit(const TPrintJob &, const TPrintCancelled &) const override { ++m_jobs; }
    int Jobs() const { return m_jobs; }

private:
    mutable int m_jobs = 0;
};

} // namespace tarn::test
