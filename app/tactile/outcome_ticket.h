// The pre-decided outcome of one tactile run. The value is drawn before anything moves; the
// presentation seed only varies the animation that shows it.
#pragma once

#include <cstdint>
#include <string>

namespace vaylo {

template <class T>
struct OutcomeTicket {
    // "<issue time in µs since the epoch>-<issuer's counter>-<presentation seed>"
    std::string id;
    T value;
    // Uniform in [0, 2147483646]; never 2147483647.
    std::int64_t presentationSeed = 0;

    bool operator==(const OutcomeTicket&) const = default;
};

}  // namespace vaylo
