#pragma once

// Whether this test was built with AddressSanitizer, which reserves more
// address space than any limit of memory leaves room for.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLACKSQUARES_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BLACKSQUARES_ASAN)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
