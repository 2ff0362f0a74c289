// The built-in catalogue of things to do, and the wheel's draw of default options from it. The
// catalogue is a process-wide constant built on first use; the city scout's weighted pick is in
// adventure_pick.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/core/seeded_random.h"

namespace vaylo {

// One catalogue entry. Map keys are already in normalised location form (lower case, words
// joined by "_") and keep their listed order; tags are lower case and matched exactly.
struct AdventureActivity {
    std::string name;
    int baseWeight = 10;
    std::vector<std::pair<std::string, int>> cityWeights;
    std::vector<std::pair<std::string, int>> regionWeights;
    std::vector<std::string> tags;

    bool operator==(const AdventureActivity&) const = default;
};

// The 276 entries: 28 curated ones, then the generic list.
const std::vector<AdventureActivity>& adventureCatalog();

// The catalogue's names in catalogue order.
const std::vector<std::string>& allActivities();

// The wheel's default options: 4, 5 or 6 distinct catalogue names in draw order.
std::vector<std::string> randomActivityOptions(SeededRandom& random);

}  // namespace vaylo
