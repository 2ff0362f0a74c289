// Whether this build runs under AddressSanitizer, where the engine and the physics run several
// times slower: long tables run in smaller cases there so that shards can share them out.
#pragma once

namespace vaylo::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace vaylo::test
