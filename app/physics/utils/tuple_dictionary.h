// A map keyed by an unordered pair of ints ("3-7" for (7, 3) and (3, 7)).
#pragma once

#include <algorithm>
#include <map>
#include <string>

namespace vaylo::physics {

template <typename T>
class TupleDictionary {
public:
    static std::string getKey(int i, int j) {
        return std::to_string(std::min(i, j)) + "-" + std::to_string(std::max(i, j));
    }
    // The value stored for the pair, or null.
    T* get(int i, int j) {
        const auto it = entries.find(getKey(i, j));
        return it == entries.end() ? nullptr : &it->second;
    }
    void set(int i, int j, T value) { entries[getKey(i, j)] = std::move(value); }

    std::map<std::string, T> entries;
};

}  // namespace vaylo::physics
