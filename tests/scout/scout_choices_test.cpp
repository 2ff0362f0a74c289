/*
 * Checks the pure helpers behind the adventure wheel: blending curated ideas with nearby places,
 * refining curated ideas by destination evidence, reading and writing place JSON, building maps
 * addresses, and ranking places by tag words. The place service is also checked to answer blank
 * input with nothing and to throw for anything else. Each table test runs every row through the
 * same call and labels a failure with the row's name, so one bad row does not hide the others.
 */
#include "app/screens/adventure/adventure_maps.h"
#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_scout_controller.h"
#include "tests/toolkit_base/coro_harness.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// Builds one place per label with id "id-" plus the label and every other field at its default, so
// only label and id can affect the helpers under test.
std::vector<NearbyAdventurePlace> places(const QStringList& labels) {
    std::vector<NearbyAdventurePlace> out;
    for (const QString& label : labels) {
        NearbyAdventurePlace p;
        p.placeId = "id-" + label;
        p.label = label;
        out.push_back(p);
    }
    return out;
}

// Returns prefix plus 1..count, e.g. ("C", 3) gives C1, C2, C3, so the order of a result is
// visible in the expectations.
QStringList numbered(const char* prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString("%1%2").arg(prefix).arg(i);
    return out;
}

// The wheel holds at most eight choices. The local share times eight, with a half rounding up,
// sets how many places lead, and curated names fill the rest: 0.75 gives 6 places then 2 curated,
// and 0.0625 gives 0.5, which becomes 1. Shares are clamped to 0..1, names are deduplicated
// case-insensitively after trimming, and blanks are skipped. When one side runs short the other
// fills the free slots, so below zero gives 3 curated and then 5 places.
TEST(ScoutChoices, BlendLeadsWithTheLocalShareOfPlaces) {
    struct Row {
        const char* name;
        QStringList curated;
        QStringList nearby;
        double share;
        QStringList expected;
    };
    const Row rows[] = {
        {"mix",
         numbered("C", 20),
         numbered("P", 10),
         0.75,
         {"P1", "P2", "P3", "P4", "P5", "P6", "C1", "C2"}},
        {"local", numbered("C", 20), numbered("P", 10), 1.0, numbered("P", 8)},
        {"wild",
         numbered("C", 20),
         numbered("P", 10),
         0.5,
         {"P1", "P2", "P3", "P4", "C1", "C2", "C3", "C4"}},
        {"duplicates", {"Park", "Zoo"}, {"Cafe", "cafe ", "Park"}, 0.5, {"Cafe", "Park", "Zoo"}},
        {"blank curated", {" ", ""}, {"A", "B"}, 1.0, {"A", "B"}},
        {"share above one", numbered("C", 3), numbered("P", 10), 1.7, numbered("P", 8)},
        {"share below zero",
         numbered("C", 3),
         numbered("P", 10),
         -1,
         {"C1", "C2", "C3", "P1", "P2", "P3", "P4", "P5"}},
        {"no places",
         {"A", " a ", "B", "C", "D", "E", "F", "G", "H", "I"},
         {},
         0.75,
         {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"half rounds up",
         numbered("C", 8),
         numbered("P", 8),
         0.0625,
         {"P1", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
    };
    // In the duplicates row "cafe " repeats Cafe and the curated Park repeats a place, so only
    // three names remain although eight slots are free.
    for (const Row& row : rows)
        EXPECT_EQ(blendAdventureChoices(row.curated, places(row.nearby), row.share), row.expected)
            << row.name;
}

// Curated names tied to a setting survive only when the destination's words or a nearby label give
// matching evidence. "Denver" alone keeps just the two names every row keeps, while "Denver,
// Colorado" also keeps the snow and hot-spring ideas. The result follows curated order.
TEST(ScoutChoices, RefinementKeepsOnlyNamesWithLocalEvidence) {
    const QStringList curated{"Whale watching",
                              "Snowshoeing",
                              "Hot springs soak",
                              "Wax museum tour",
                              "Museum of Flight",
                              "Tea ceremony",
                              "Turkish Bath (Hammam) visit",
                              "Cross-country skiing"};
    struct Row {
        QString destination;
        QStringList nearbyLabels;
        QStringList expected;
    };
    const Row rows[] = {
        {"Denver", {}, {"Museum of Flight", "Tea ceremony"}},
        {"Denver, Colorado",
         {},
         {"Snowshoeing", "Hot springs soak", "Museum of Flight", "Tea ceremony",
          "Cross-country skiing"}},
        {"Seattle", {}, {"Whale watching", "Museum of Flight", "Tea ceremony"}},
        {"Paris", {"Musée de Cire WAX"}, {"Wax museum tour", "Museum of Flight", "Tea ceremony"}},
        {"Istanbul", {}, {"Museum of Flight", "Tea ceremony", "Turkish Bath (Hammam) visit"}},
    };
    // In the Paris row the evidence comes only from the nearby label, whose normalised text still
    // contains "wax".
    for (const Row& row : rows)
        EXPECT_EQ(refineCuratedAdventureChoices(curated, row.destination, places(row.nearbyLabels)),
                  row.expected)
            << row.destination.toStdString();
    // Normalisation lowercases, drops punctuation and outer spaces, and removes non-ASCII letters
    // entirely, so "Café" becomes "caf" and not "cafe".
    EXPECT_EQ(normalizeAdventureEvidence("  Kyoto, Japan!  "), "kyoto japan");
    EXPECT_EQ(normalizeAdventureEvidence("Café"), "caf");
}

// For this place toJson writes its keys in a fixed order and leaves out review_count and
// price_level, so the dump is compared as exact text. fromJson must read that text back to an
// equal place.
TEST(ScoutChoices, PlaceJsonIsExactAndReadsAnyTypes) {
    NearbyAdventurePlace p;
    p.placeId = "a";
    p.label = "Bakery";
    p.rating = 4.5;
    p.openNow = false;
    EXPECT_EQ(p.toJson().dump(),
              R"({"place_id":"a","label":"Bakery","google_maps_uri":"","category":"",)"
              R"("address":"","rating":4.5,"open_now":false})");
    EXPECT_EQ(NearbyAdventurePlace::fromJson(p.toJson()), p);

    // fromJson converts values instead of rejecting them: a numeric id becomes its text, null
    // becomes empty, numeric strings are parsed, and 3.9 is truncated to 3.
    const auto read = NearbyAdventurePlace::fromJson(Json::parse(
        R"({"place_id":12,"label":null,"rating":"4.5","review_count":3.9,"open_now":"yes",)"
        R"("price_level":"2"})"));
    EXPECT_EQ(read.placeId, "12");
    EXPECT_EQ(read.label, "");
    EXPECT_EQ(read.rating, 4.5);
    EXPECT_EQ(read.reviewCount, 3);
    EXPECT_EQ(read.priceLevel, 2);
    // "yes" is not a JSON boolean, so openNow does not read as true.
    EXPECT_FALSE(read.openNow);

    // Out-of-range numbers are clamped to the int range before conversion, which would otherwise
    // be undefined for 1e300. The text "nan" yields no rating at all.
    const auto huge = NearbyAdventurePlace::fromJson(
        Json::parse(R"({"review_count":1e300,"price_level":-99999999999999,"rating":"nan"})"));
    EXPECT_EQ(huge.reviewCount, INT_MAX) << "clamped before conversion";
    EXPECT_EQ(huge.priceLevel, INT_MIN);
    EXPECT_FALSE(huge.rating);
}

// Only trivial input gets an answer. autocomplete trims "  ky  " to two characters and returns
// nothing, while "Kyo" reaches the disabled live path and throws. nearbyAdventures answers an
// empty id with nothing, but " " is not empty, so it throws.
TEST(ScoutChoices, PlaceServiceIsOfflineBeyondTrivialInput) {
    AdventurePlaceService service;
    EXPECT_TRUE(test::runTask(service.autocomplete("  ky  ", "t")).empty());
    try {
        test::runTask(service.autocomplete("Kyo", "t"));
        ADD_FAILURE();
    } catch (const AdventurePlaceException& e) {
        EXPECT_EQ(e.message(), "Live place suggestions are not enabled in this build");
    }
    EXPECT_TRUE(test::runTask(service.nearbyAdventures("", "t", {})).empty());
    try {
        test::runTask(service.nearbyAdventures(" ", "t", {}));
        ADD_FAILURE();
    } catch (const AdventurePlaceException& e) {
        EXPECT_EQ(e.message(), "Nearby place scouting is not enabled in this build");
    }
}

// A stored link is opened as it stands only if it is https (the scheme in any case) to exactly the
// maps host, with no user part, port or space. Any other link, including look-alike hosts and
// other schemes, falls back to a search for "name in destination".
TEST(ScoutMaps, OnlyHttpsLinksToTheMapsHostAreOpenedAsStored) {
    const QString search =
        "https://www.google.com/maps/search/?api=1&query=Ramen%20alley%20in%20Kyoto";
    struct Row {
        QString link;
        bool trusted;
    };
    const Row rows[] = {
        {"https://www.google.com/maps/place/?q=place_id:abc", true},
        {"HTTPS://WWW.GOOGLE.COM/maps", true},
        {"", false},
        {"http://www.google.com/maps", false},
        {"https://evil.example/maps", false},
        {"https://www.google.com.evil.example/maps", false},
        {"https://user@www.google.com/maps", false},
        {"https://www.google.com:8443/maps", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://www.google.com/maps search", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(isTrustedMapsLink(row.link), row.trusted) << row.link.toStdString();
        // The fallback query is percent-encoded, with spaces as %20.
        EXPECT_EQ(adventureMapsAddress("Ramen alley", "Kyoto", row.link),
                  row.trusted ? row.link : search)
            << row.link.toStdString();
    }
    // With an empty destination the " in " joiner is left out. The &, # and é are encoded, é as
    // its UTF-8 bytes, so none of them can end the query parameter.
    EXPECT_EQ(adventureMapsAddress("Café & Bar #1", "", ""),
              "https://www.google.com/maps/search/?api=1&query=Caf%C3%A9%20%26%20Bar%20%231")
        << "no dangling ' in ' and nothing that ends the parameter";
}

// Places matching more of the tags come first, with underscores in a tag read as spaces: "Kid
// friendly food" matches both tags, and the zoo and the food hall match one each. Equal matches
// keep input order, so the zoo stays before the food hall. "Quiet corner" matches none even with a
// category set, and with no tags the list comes back unchanged.
TEST(ScoutRanking, PlacesWithMoreTagWordsComeFirstKeepingOrder) {
    auto list = places({"Quiet corner", "Kid friendly zoo", "Food hall", "Kid friendly food"});
    list[0].category = "cafe";
    const auto ranked = AdventureScoutController::rankNearby(list, {"food", "kid_friendly"});
    QStringList labels;
    for (const auto& p : ranked)
        labels << p.label;
    EXPECT_EQ(labels,
              (QStringList{"Kid friendly food", "Kid friendly zoo", "Food hall", "Quiet corner"}));
    EXPECT_EQ(AdventureScoutController::rankNearby(list, {}), list);

    // feelsGardenish ignores case but not spaces, and matches whole names: "sf" counts, while "
    // sf" and "sfo" do not.
    for (const char* d : {"Kyoto", "sf", "San Francisco, CA", "TOKYO"})
        EXPECT_TRUE(AdventureScoutController::feelsGardenish(d)) << d;
    for (const char* d : {"Paris", "sfo", " sf"})
        EXPECT_FALSE(AdventureScoutController::feelsGardenish(d)) << d;
}

}  // namespace
}  // namespace vaylo
