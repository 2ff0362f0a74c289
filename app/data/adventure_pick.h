// The location- and preference-weighted pick of catalogue names that the city scout loads onto
// the wheel.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/seeded_random.h"

#include "app/data/adventure_catalog.h"

namespace vaylo {

// Up to 24 names for a destination (trimmed, non-empty), no two equal case-insensitively: at most
// 8 drawn from the entries that match the location, then the rest from the whole catalogue.
// Every draw comes from `random`.
std::vector<std::string> pickActivitiesForLocation(std::string_view location,
                                                   const std::vector<std::string>& preferredTags,
                                                   SeededRandom& random);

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
