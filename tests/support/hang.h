// How long a wait may last before the run counts as hung: far above any machine's time, so a slow
// or busy machine (a sanitizer build under load) only makes a wait longer, never fails it.
#pragma once

namespace vaylo::test {

inline constexpr int kHangMs = 300'000;

}  // namespace vaylo::test
