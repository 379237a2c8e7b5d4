#pragma once

#include <orders/tests/order_page_fixture.h>
#include <transit/tranzit_pages.h>

namespace tarn::test {

// A page test on the program's order pages and its transit pages, registered as the program
// registers them.
class TranzitPageTest : public OrderPageTest
{
protected:
    void SetUp() override
    {
        OrderPageTest::SetUp();
        if (!m_ready)
            return;
        ProgramOrderPages();
        RegisterTranzitPages();
    }
};

} // namespace tarn::test
