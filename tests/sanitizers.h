// MIRK_UNDER_ASAN is defined in a build with AddressSanitizer, whose
// allocator reports a refused allocation itself: the tests of running out
// of memory have nothing to test there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MIRK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRK_UNDER_ASAN 1
#endif
#endif
