/*
 * Tracks which id pairs overlap now and which did in the previous step. set keeps current
 * ascending and free of duplicates, tick turns current into previous and starts current empty, and
 * getDiff compares the two sorted lists in linear passes to report pairs that began or ended.
 */
#include "app/physics/collision/overlap_keeper.h"

#include <algorithm>

namespace vaylo::physics {

namespace {
// Splits a key back into its two ids, smaller first, since getKey puts the smaller id in the high
// 32 bits.
void unpackKey(OverlapKeeper::Key key, std::vector<int>& out) {
    out.push_back(static_cast<int>(static_cast<std::uint32_t>(key >> 32)));
    out.push_back(static_cast<int>(static_cast<std::uint32_t>(key & 0xffffffffu)));
}

// Appends the keys of a that are not in b; both ascending, one linear pass.
void difference(const std::vector<OverlapKeeper::Key>& a, const std::vector<OverlapKeeper::Key>& b,
                std::vector<int>& out) {
    std::size_t cursor = 0;
    for (const auto key : a) {
        // The cursor only moves forward because both lists ascend; a = {1, 3, 5} and b = {3, 4}
        // append the pairs of 1 and 5.
        while (cursor < b.size() && b[cursor] < key) {
            ++cursor;
        }
        if (cursor >= b.size() || b[cursor] != key) {
            unpackKey(key, out);
        }
    }
}
}  // namespace

OverlapKeeper::Key OverlapKeeper::getKey(int i, int j) {
    // Ordering by min and max makes getKey(5, 2) equal getKey(2, 5): both give (2 << 32) | 5.
    const auto lo = static_cast<std::uint32_t>(std::min(i, j));
    const auto hi = static_cast<std::uint32_t>(std::max(i, j));
    return (static_cast<Key>(lo) << 32) | hi;
}

void OverlapKeeper::set(int i, int j) {
    const Key key = getKey(i, j);
    const auto it = std::lower_bound(current.begin(), current.end(), key);
    if (it != current.end() && *it == key) {
        return;
    }
    current.insert(it, key);
}

void OverlapKeeper::tick() {
    std::swap(current, previous);
    current.clear();
}

void OverlapKeeper::getDiff(std::vector<int>& additions, std::vector<int>& removals) const {
    difference(current, previous, additions);
    difference(previous, current, removals);
}

std::string OverlapKeeper::toString() const {
    auto list = [](const std::vector<Key>& keys) {
        std::string s = "[";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            s += (i ? ", " : "") + std::to_string(keys[i]);
        }
        return s + "]";
    };
    return "{current: " + list(current) + ", previous: " + list(previous) + "}";
}

}  // namespace vaylo::physics
