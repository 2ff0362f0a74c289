/*
 * Picks catalogue names for a location in two phases, each drawing by weight without replacement
 * from the caller's SeededRandom. Entries whose city or region keys occur in the normalised
 * location form a local pool for up to eight pulls. Every entry whose name is not yet taken then
 * forms a fill pool, drawn until 24 names are held or the pool runs out. Weights add the base
 * weight, the location boost and 18 per matching preferred tag. A set of lower-cased names keeps
 * the result free of case-insensitive repeats.
 */
#include "app/data/adventure_pick.h"

#include "toolkit/core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace vaylo {

namespace {

// ASCII lower case; the names' only non-ASCII characters (é, ’) have no case to fold.
std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return lower;
}

// Points into the catalogue returned by adventureCatalog(); the weight is 64-bit so a pool's total
// is summed in 64 bits.
struct WeightedActivity {
    const AdventureActivity* activity;
    std::int64_t weight;
};

// Removes and returns one entry, each drawn with probability weight / total.
const AdventureActivity* pullWeighted(std::vector<WeightedActivity>& pool, SeededRandom& random) {
    std::int64_t total = 0;
    for (const WeightedActivity& entry : pool) {
        total += entry.weight;
    }
    // The max with 1 keeps the bound passed to nextBelow above zero even when the weights sum to
    // zero or less.
    auto r = static_cast<std::int64_t>(
        random.nextBelow(static_cast<std::uint64_t>(std::max<std::int64_t>(1, total))));
    // Walks the pool subtracting weights until r goes negative. Weights 3, 5, 2 give a total of
    // 10, and r = 4 passes the first (4 - 3 = 1) and stops at the second (1 - 5 = -4). If no entry
    // drives r below zero, the first entry is taken, so the pool must not be empty.
    auto chosen = pool.begin();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        r -= it->weight;
        if (r < 0) {
            chosen = it;
            break;
        }
    }
    const AdventureActivity* activity = chosen->activity;
    // Erasing keeps the remaining entries in catalogue order for the next pull.
    pool.erase(chosen);
    return activity;
}

// Appends the name unless a name equal to it case-insensitively was picked before.
void takeName(const AdventureActivity& activity, std::unordered_set<std::string>& picked,
              std::vector<std::string>& result) {
    // insert reports false for a name already seen, so a pull can add nothing and the result may
    // fall short of the pull count.
    if (picked.insert(toLowerAscii(activity.name)).second) {
        result.push_back(activity.name);
    }
}

}  // namespace

std::string normalizeLocation(std::string_view location) {
    // Lower-casing is Unicode-aware only where it yields a letter a-z: the Kelvin sign becomes
    // "k" and the dotted capital I becomes "i" plus a combining dot. Every other non-ASCII
    // character stays outside a-z and 0-9 whatever its case.
    std::string out;
    bool inSeparator = false;
    // Emits at most one '_' per run of dropped characters, so "  New York!!" becomes "_new_york_"
    // and, after trimming, "new_york".
    const auto separator = [&] {
        if (!inSeparator) {
            out.push_back('_');
            inSeparator = true;
        }
    };
    std::size_t i = 0;
    while (i < location.size()) {
        // The loop relies on this call moving i past the decoded character.
        const char32_t cp = nextUtf8CodePoint(location, i);
        char letter = 0;
        if (cp >= 'A' && cp <= 'Z') {
            letter = static_cast<char>(cp - 'A' + 'a');
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
            letter = static_cast<char>(cp);
        } else if (cp == 0x212A) {
            letter = 'k';
        } else if (cp == 0x0130) {
            // The dot becomes a separator after the i, so "İzmir" normalises to "i_zmir".
            out.push_back('i');
            inSeparator = false;
            separator();  // the combining dot
            continue;
        }
        if (letter != 0) {
            out.push_back(letter);
            inSeparator = false;
        } else {
            separator();
        }
    }
    // Runs are collapsed, so at most one leading and one trailing '_' can exist.
    if (!out.empty() && out.front() == '_') {
        out.erase(out.begin());
    }
    if (!out.empty() && out.back() == '_') {
        out.pop_back();
    }
    return out;
}

int locationBoostFor(const AdventureActivity& activity, std::string_view normalizedLocation) {
    int boost = 0;
    for (const auto* weights : {&activity.cityWeights, &activity.regionWeights}) {
        for (const auto& [key, value] : *weights) {
            // Keys are normalised again and matched as substrings, so a key "york" also matches
            // "new_york". Each matching key adds its value, and a city key and a region key can
            // both match.
            const std::string normalizedKey = normalizeLocation(key);
            if (normalizedLocation.find(normalizedKey) != std::string_view::npos) {
                boost += value;
            }
        }
    }
    return boost;
}

bool labelMatchesTag(std::string_view lowerCaseName, std::string_view tag) {
    // Built on the first call. A tag listed here matches only by its keywords, as substrings, so
    // "bar" also matches inside "barbecue"; "garden" serves three tags.
    static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> keywords =
        {
            {"food", {"food", "restaurant", "cafe", "market", "tasting", "dinner"}},
            {"culture", {"museum", "gallery", "historic", "theater", "garden"}},
            {"outdoors", {"park", "walk", "hike", "beach", "kayak", "garden"}},
            {"game", {"game", "arcade", "bowling", "mini-golf", "escape room"}},
            {"night", {"night", "club", "bar", "comedy", "karaoke", "music"}},
            {"calm", {"tea", "garden", "library", "stroll", "spa"}},
            {"kid_friendly", {"zoo", "aquarium", "science", "toy", "park"}},
        };
    for (const auto& [rowTag, words] : keywords) {
        if (rowTag == tag) {
            return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
                return lowerCaseName.find(word) != std::string_view::npos;
            });
        }
    }
    // Any other tag is looked for as a phrase with '_' read as a space: "escape_room" looks for
    // "escape room".
    std::string phrase(tag);
    std::replace(phrase.begin(), phrase.end(), '_', ' ');
    return lowerCaseName.find(phrase) != std::string_view::npos;
}

int preferenceBoostFor(const AdventureActivity& activity,
                       const std::vector<std::string>& preferredTags) {
    // With no preferences, the name is not lower-cased at all.
    if (preferredTags.empty()) {
        return 0;
    }
    const std::string lowerName = toLowerAscii(activity.name);
    int count = 0;
    for (const std::string& tag : preferredTags) {
        // Each listed tag counts once, whether it is carried, matched by keyword, or both. For
        // example, preferences {"food", "calm"} and the name "Tea Garden Tasting" match "tasting"
        // and "tea", giving 2 * 18 = 36.
        const bool carries =
            std::find(activity.tags.begin(), activity.tags.end(), tag) != activity.tags.end();
        if (carries || labelMatchesTag(lowerName, tag)) {
            ++count;
        }
    }
    return count * 18;
}

std::vector<std::string> pickActivitiesForLocation(std::string_view location,
                                                   const std::vector<std::string>& preferredTags,
                                                   SeededRandom& random) {
    constexpr std::size_t kLocalPulls = 8;
    constexpr std::size_t kPickCount = 24;
    const std::string normalized = normalizeLocation(location);
    const std::vector<AdventureActivity>& catalog = adventureCatalog();

    std::vector<std::string> result;
    std::unordered_set<std::string> picked;

    // Only entries with a positive location boost enter the local pool, so a location that matches
    // no key goes straight to the fill phase.
    std::vector<WeightedActivity> local;
    for (const AdventureActivity& activity : catalog) {
        const int boost = locationBoostFor(activity, normalized);
        if (boost > 0) {
            local.push_back({&activity, activity.baseWeight + boost +
                                            preferenceBoostFor(activity, preferredTags)});
        }
    }
    for (std::size_t pull = 0; pull < kLocalPulls && !local.empty(); ++pull) {
        takeName(*pullWeighted(local, random), picked, result);
    }

    // The fill pool holds local entries that were not pulled and skips any entry whose name was
    // already taken. The max(1, ...) keeps every fill weight at least 1, so each entry stays
    // drawable. For example, base 10, no boost and one matching tag weigh 28.
    std::vector<WeightedActivity> fill;
    for (const AdventureActivity& activity : catalog) {
        if (picked.contains(toLowerAscii(activity.name))) {
            continue;
        }
        const std::int64_t base =
            std::max<std::int64_t>(1, activity.baseWeight + locationBoostFor(activity, normalized));
        fill.push_back({&activity, base + preferenceBoostFor(activity, preferredTags)});
    }
    // A pull of a duplicate name adds nothing but still shrinks the pool, so the loop always ends.
    while (result.size() < kPickCount && !fill.empty()) {
        takeName(*pullWeighted(fill, random), picked, result);
    }
    return result;
}

}  // namespace vaylo
