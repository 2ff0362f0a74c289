// The built-in catalogue of things to do, and the location- and preference-weighted pick that the
// city scout loads onto the wheel. The catalogue is a process-wide constant built on first use.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vaylo/seeded_random.h>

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

// Up to 24 names for a destination (trimmed, non-empty), no two equal case-insensitively: at most
// 8 drawn from the entries that match the location, then the rest from the whole catalogue.
// Every draw comes from `random`.
std::vector<std::string> pickActivitiesForLocation(std::string_view location,
                                                   const std::vector<std::string>& preferredTags,
                                                   SeededRandom& random);

// The wheel's default options: 4, 5 or 6 distinct catalogue names in draw order.
std::vector<std::string> randomActivityOptions(SeededRandom& random);

// Building blocks of the pick.

// Lower case, runs of anything outside a-z and 0-9 become one "_", one leading and one trailing
// "_" dropped: "San Francisco, CA" -> "san_francisco_ca".
std::string normalizeLocation(std::string_view location);

// Sum of the city and region boosts whose key equals or occurs inside the normalised location.
int locationBoostFor(const AdventureActivity& activity, std::string_view normalizedLocation);

// 18 for every preferred tag (counted as often as listed) that the entry carries or whose
// keywords its name holds.
int preferenceBoostFor(const AdventureActivity& activity,
                       const std::vector<std::string>& preferredTags);

// Whether the lower-case name holds one of the keywords of the tag.
bool labelMatchesTag(std::string_view lowerCaseName, std::string_view tag);

}  // namespace vaylo
