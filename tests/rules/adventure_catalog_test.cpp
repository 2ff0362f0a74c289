/*
 * Checks the activity catalogue and the weighted picker built on it. The catalogue starts with 28
 * curated entries that carry weights 1–9, tags and optional city and region boosts, followed by
 * generic entries at weight 10 with none of these. Location text is normalised into a key that
 * boosts are matched against, and preference tags add a boost per match. Picks take a
 * SeededRandom, so single draws are repeatable; the statistical tests loop over thousands of seeds
 * and compare frequencies with loose tolerances.
 */
#include "app/data/adventure_catalog.h"
#include "app/data/adventure_pick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

namespace vaylo {
namespace {

// Lower-cases byte by byte through unsigned char so std::tolower never gets a negative value for
// non-ASCII bytes. This lets uniqueness be checked regardless of case.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return text;
}

// Exact-name linear search. It throws instead of returning, so a missing entry fails the test
// instead of yielding a bad reference.
const AdventureActivity& byName(const std::string& name) {
    for (const AdventureActivity& activity : adventureCatalog()) {
        if (activity.name == name) {
            return activity;
        }
    }
    throw std::runtime_error("no catalogue entry " + name);
}

TEST(AdventureCatalog, CountsOrderAndWeights) {
    const auto& catalog = adventureCatalog();
    // ASSERT stops the test here, so the later indexing up to 275 stays in range.
    ASSERT_EQ(catalog.size(), 276u);
    ASSERT_EQ(allActivities().size(), 276u);
    // allActivities lists the catalogue's names in the same order.
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        EXPECT_EQ(allActivities()[i], catalog[i].name);
    }
    struct Position {
        std::size_t index;
        const char* name;
    };
    for (const Position& p : {
             Position{0, "Japanese Tea Garden"},
             Position{12, "National Mall monument walk"},
             Position{27, "Dessert crawl"},
             Position{28, "Pottery throwing/Wheel throwing class"},
             Position{56, "Visit a board game caf\u00e9"},
             Position{108, "Farmer\u2019s Market"},
             Position{115, "Cat Caf\u00e9"},
             Position{153, "Whale watching tour"},
             Position{267, "Go to a oxygen bar"},
             Position{275, "Visit a Turkish Bath (Hammam)"},
         }) {
        EXPECT_EQ(catalog[p.index].name, p.name) << p.index;
    }

    std::set<std::string> seen;
    int baseSum = 0;
    for (std::size_t i = 0; i < catalog.size(); ++i) {
        // Names must be unique even when case is ignored.
        EXPECT_TRUE(seen.insert(lower(catalog[i].name)).second) << catalog[i].name;
        // Only the first 28 entries are curated: each has a weight from 1 to 9 and at least one
        // tag, and their weights add up to the total checked below.
        if (i < 28) {
            EXPECT_GE(catalog[i].baseWeight, 1);
            EXPECT_LE(catalog[i].baseWeight, 9);
            EXPECT_FALSE(catalog[i].tags.empty());
            baseSum += catalog[i].baseWeight;
        } else {
            // Every later entry weighs 10 and has no city, region or tag data.
            EXPECT_EQ(catalog[i].baseWeight, 10);
            EXPECT_TRUE(catalog[i].cityWeights.empty());
            EXPECT_TRUE(catalog[i].regionWeights.empty());
            EXPECT_TRUE(catalog[i].tags.empty());
        }
    }
    // 2+1+1+1 +1+1+1 +2+3+2 +1+1+1+1 +4+7+2+7+8+2+4+3+8+8+9+9+7+8
    EXPECT_EQ(baseSum, 105);

    // Index 21 is "Whale watching". This is a different entry from "Whale watching tour" at 153.
    const AdventureActivity& whales = catalog[21];
    EXPECT_EQ(whales.name, "Whale watching");
    EXPECT_EQ(whales.cityWeights, (std::vector<std::pair<std::string, int>>{
                                      {"monterey", 24}, {"vancouver", 18}, {"seattle", 12}}));
    EXPECT_EQ(whales.regionWeights, (std::vector<std::pair<std::string, int>>{
                                        {"california", 6}, {"alaska", 16}, {"hawaii", 12}}));
    EXPECT_EQ(whales.tags, (std::vector<std::string>{"water", "animals", "outdoors"}));
    // Entry 20 carries four region weights, and the last of them is arkansas at 12.
    EXPECT_EQ(catalog[20].regionWeights.size(), 4u);
    EXPECT_EQ(catalog[20].regionWeights[3], (std::pair<std::string, int>{"arkansas", 12}));
}

TEST(AdventureCatalog, NormalizeLocation) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // The expected keys are lower case, with each run of other characters turned into one
    // underscore and trimmed at both ends. "__a__b__" gives "a_b", and "!!!" or non-Latin text
    // gives an empty key. In "Zürich" the ü acts as a separator. The Kelvin sign lower-cases to k.
    // İ gives i followed by a separator. Invalid bytes also act as separators.
    for (const Case& c : {
             Case{"San Francisco, CA", "san_francisco_ca"},
             Case{"  New-York!!  ", "new_york"},
             Case{"Omaha", "omaha"},
             Case{"Washington, DC", "washington_dc"},
             Case{"__a__b__", "a_b"},
             Case{"!!!", ""},
             Case{"\u6771\u4eac", ""},
             Case{"Z\u00fcrich 8001", "z_rich_8001"},
             Case{"\u212Aansas", "kansas"},
             Case{"\u0130stanbul", "i_stanbul"},
             Case{"a\xff\xfe b", "a_b"},
         }) {
        EXPECT_EQ(normalizeLocation(c.input), c.expected) << c.input;
    }
}

TEST(AdventureCatalog, LocationBoostsAddEveryMatchingKey) {
    // Each city or region key found in the key adds its weight. For the zoo, "omaha" alone gives
    // 34, and adding "nebraska" raises it by 16 to 50.
    const std::string dc = normalizeLocation("Washington, DC");
    EXPECT_EQ(locationBoostFor(adventureCatalog()[12], dc), 56);
    EXPECT_EQ(locationBoostFor(adventureCatalog()[13], dc), 52);
    EXPECT_EQ(locationBoostFor(byName("Henry Doorly Zoo"), "omaha"), 34);
    EXPECT_EQ(locationBoostFor(byName("Henry Doorly Zoo"), "omaha_nebraska"), 50);
    EXPECT_EQ(locationBoostFor(byName("Japanese Tea Garden"), "san_francisco_ca_usa"), 32);
    // Short keys match inside other words.
    EXPECT_EQ(locationBoostFor(byName("Cable car ride"), normalizeLocation("Transfer Station")),
              20);
    EXPECT_EQ(locationBoostFor(byName("Staten Island Ferry"), "bunnycafe"), 24);
    EXPECT_EQ(locationBoostFor(byName("Tea ceremony"), "kyoto_japan"), 54);
    // No matching key, or an empty location, gives 0.
    EXPECT_EQ(locationBoostFor(byName("Dessert crawl"), "omaha"), 0);
    EXPECT_EQ(locationBoostFor(byName("Henry Doorly Zoo"), ""), 0);
}

TEST(AdventureCatalog, PreferenceBoostsCountTagsAndKeywords) {
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        int expected;
    };
    // Each requested tag that matches adds 18, and a tag given twice counts twice (36). Matches
    // come from the entry's tags or from keywords in its name, such as "tea" inside "Steakhouse"
    // for calm. Tags match case-sensitively, so "Rainy_day" gives 0.
    for (const Case& c : std::vector<Case>{
             {"Brazilian Steakhouse", {"calm"}, 18},
             {"Argentine Steakhouse", {"calm"}, 18},
             {"Raw Bar/Oyster House", {"night"}, 18},
             {"Bar trivia", {"night"}, 18},
             {"Go to a oxygen bar", {"night"}, 18},
             {"Mocktail bar", {"night"}, 18},
             {"Mocktail bar", {"night", "night"}, 36},
             {"Japanese Tea Garden", {"calm", "culture", "outdoors"}, 54},
             {"Durham Museum", {"rainy_day"}, 18},
             {"Museum of the Moving Image", {"Rainy_day"}, 0},
             {"Go bird watching", {"food", "night"}, 0},
             {"Attend a Murder Mystery Dinner", {"food"}, 18},
             {"Go to a cat cafe", {"food"}, 18},
             {"Visit a board game caf\u00e9", {"game"}, 18},
             {"Visit a toy store", {"kid_friendly"}, 18},
             {"Attend a drive-in movie", {"drive_in"}, 0},
             {"Henry Doorly Zoo", {}, 0},
         }) {
        EXPECT_EQ(preferenceBoostFor(byName(c.name), c.tags), c.expected) << c.name;
    }
    // An underscore in the tag matches a space in the label. Separators in the label matter:
    // "mini-golfing" matches game while "minigolf" does not.
    EXPECT_TRUE(labelMatchesTag("rainy day fun", "rainy_day"));
    EXPECT_TRUE(labelMatchesTag("mini-golfing", "game"));
    EXPECT_FALSE(labelMatchesTag("minigolf", "game"));
    EXPECT_TRUE(labelMatchesTag("escape room challenge", "game"));
    EXPECT_FALSE(labelMatchesTag("museum", "Culture"));
}

// A valid pick has exactly 24 names, all distinct ignoring case and all taken from the catalogue.
void expectValidPick(const std::vector<std::string>& picked) {
    ASSERT_EQ(picked.size(), 24u);
    std::set<std::string> distinct;
    const auto& names = allActivities();
    for (const std::string& name : picked) {
        EXPECT_TRUE(distinct.insert(lower(name)).second) << name;
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(AdventureCatalog, PickForOmahaDrawsTheLocalEntriesFirst) {
    // For Omaha, the three local entries must fill the first three places on every seed. Only
    // their order varies.
    const std::set<std::string> omaha = {"Henry Doorly Zoo", "Old Market wander", "Durham Museum"};
    std::map<std::string, int> firstDraws;
    constexpr int kRuns = 3000;
    for (int seed = 0; seed < kRuns; ++seed) {
        SeededRandom random(static_cast<std::uint64_t>(seed));
        const std::vector<std::string> picked = pickActivitiesForLocation("Omaha", {}, random);
        expectValidPick(picked);
        EXPECT_EQ(std::set<std::string>(picked.begin(), picked.begin() + 3), omaha);
        ++firstDraws[picked.front()];
        // Stops at the first failing seed so one bug does not report thousands of failures.
        if (HasFailure()) {
            return;
        }
    }
    // Local weights 1 + 34, 1 + 24 and 1 + 16 out of 77.
    EXPECT_NEAR(firstDraws["Henry Doorly Zoo"] / double(kRuns), 35.0 / 77, 0.03);
    EXPECT_NEAR(firstDraws["Old Market wander"] / double(kRuns), 25.0 / 77, 0.03);
    EXPECT_NEAR(firstDraws["Durham Museum"] / double(kRuns), 17.0 / 77, 0.03);
}

TEST(AdventureCatalog, FillFollowsWeightsAndPreferences) {
    // Without a location match, every generic name weighs 10 and "Cable car ride" weighs 1: over
    // many picks the curated low-weight names appear far less often than generic ones.
    constexpr int kRuns = 2000;
    int cableCar = 0;
    int generic = 0;
    int steak = 0;
    int steakPlain = 0;
    for (int seed = 0; seed < kRuns; ++seed) {
        // Seeds are offset by 77. The same generator serves the plain draw and then the calm draw,
        // so the two are chained.
        SeededRandom random(static_cast<std::uint64_t>(seed) + 77);
        const auto plain = pickActivitiesForLocation("???", {}, random);
        expectValidPick(plain);
        cableCar += std::count(plain.begin(), plain.end(), "Cable car ride");
        generic += std::count(plain.begin(), plain.end(), "Axe throwing");
        steakPlain += std::count(plain.begin(), plain.end(), "Argentine Steakhouse");
        const auto calm = pickActivitiesForLocation("???", {"calm"}, random);
        expectValidPick(calm);
        steak += std::count(calm.begin(), calm.end(), "Argentine Steakhouse");
        if (HasFailure()) {
            return;
        }
    }
    // The low-weight cable car must appear less than a quarter as often as one generic name.
    EXPECT_LT(cableCar * 4, generic);
    // The calm boost ("tea" in its name: 28 against 10) draws the steakhouse far more often.
    EXPECT_GT(steak, steakPlain * 3 / 2);

    // Two generators with the same seed must produce identical picks.
    SeededRandom a(5);
    SeededRandom b(5);
    EXPECT_EQ(pickActivitiesForLocation("Kyoto", {"food"}, a),
              pickActivitiesForLocation("Kyoto", {"food"}, b));
}

TEST(AdventureCatalog, RandomWheelOptions) {
    std::set<std::size_t> counts;
    // Across 200 seeds, each option list holds 4–6 distinct catalogue names, and all three sizes
    // must occur.
    for (int seed = 0; seed < 200; ++seed) {
        SeededRandom random(static_cast<std::uint64_t>(seed));
        const std::vector<std::string> options = randomActivityOptions(random);
        counts.insert(options.size());
        ASSERT_GE(options.size(), 4u);
        ASSERT_LE(options.size(), 6u);
        EXPECT_EQ(std::set<std::string>(options.begin(), options.end()).size(), options.size());
        for (const std::string& name : options) {
            EXPECT_NE(std::find(allActivities().begin(), allActivities().end(), name),
                      allActivities().end());
        }
    }
    EXPECT_EQ(counts, (std::set<std::size_t>{4, 5, 6}));
}

}  // namespace
}  // namespace vaylo
