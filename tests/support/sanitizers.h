#pragma once

namespace tarn::test {

// Built with AddressSanitizer (scripts/sanitize): freed memory waits in the sanitizer's
// quarantine and every allocation carries redzones, so figures of the process's memory say
// nothing about what the code holds. Tests that measure memory skip then.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

} // namespace tarn::test
