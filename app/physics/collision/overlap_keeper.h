// Sorted pair keys of the current and the previous step, from which begin and end events are
// derived. A key packs two 32-bit ids into 64 bits: (min << 32) | max.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vaylo::physics {

class OverlapKeeper {
public:
    using Key = std::uint64_t;

    static Key getKey(int i, int j);

    void set(int i, int j);
    void tick();
    // Appends id pairs (flattened: i0, j0, i1, j1, ...) new in current to additions and gone
    // from previous to removals.
    void getDiff(std::vector<int>& additions, std::vector<int>& removals) const;
    std::string toString() const;

    std::vector<Key> current;
    std::vector<Key> previous;
};

}  // namespace vaylo::physics
