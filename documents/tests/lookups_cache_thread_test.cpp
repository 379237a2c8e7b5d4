#include <documents/lookups/name_cache.h>

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarn::test {

using namespace Qt::Literals::StringLiterals;

// The GUI thread fills a cache while the exchange thread reads it. Run under ThreadSanitizer
// or helgrind to see races; here it checks that a reader only ever sees whole entries.
TEST(LookupsNameCache, ReaderAndFillerRunAtOnce)
{
    TNameCache &cache = IssuerNameCache();
    constexpr int kCount = 2000;
    std::atomic<bool> filled{false};
    int seenWrong = 0;
    int seen = 0;

    std::thread reader([&] {
        while (!filled.load()) {
            for (int i = 0; i < kCount; i += 7) {
                const auto name = cache.Find(u"thr%1"_s.arg(i));
                if (!name)
                    continue;
                ++seen;
                if (*name != u"Эмитент %1"_s.arg(i))
                    ++seenWrong;
            }
        }
    });
    for (int i = 0; i < kCount; ++i)
        cache.Add(u"THR%1"_s.arg(i), u"Эмитент %1"_s.arg(i));
    filled.store(true);
    reader.join();

    EXPECT_EQ(seenWrong, 0);
    EXPECT_GE(cache.Count(), kCount);
    EXPECT_EQ(cache.Find(u"thr1999"_s), u"Эмитент 1999"_s);
    // A second name for a known code does not replace the first.
    cache.Add(u"Thr5"_s, u"другое"_s);
    EXPECT_EQ(cache.Find(u"THR5"_s), u"Эмитент 5"_s);
    (void)seen;
}

} // namespace tarn::test
