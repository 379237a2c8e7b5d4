#pragma once

// The orders' batch envelope, shared by the XML writer's tests and the road tests without the
// rest of the writer's fixture.

namespace tarn::test {

// The batch envelope of orders as an installation has it: the format version and the order.
inline constexpr char16_t kBatchEnvelope[] =
    u"<?xml version=\"1.0\" encoding=\"Windows-1251\"?><Batch><Documents_amount>1"
    u"</Documents_amount><Document version=\"%d\">%s</Document></Batch>";

} // namespace tarn::test
