/*
 * Checks the two store-backed services. AdventurePreferenceService reads and saves vibe, company
 * and wildness under versioned keys. AdventureLibraryService keeps recent destinations and
 * favorite places as JSON text. Both must normalise what they read and surface store failures as
 * PreferencesError. The library must also repair damaged stored lists and run overlapping changes
 * one after another on the fixture's serial queue, so no change is lost. Tag derivation from vibe
 * and company is checked alongside.
 */
#include "app/screens/adventure/adventure_library_service.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "tests/scout/scout_fixture.h"

namespace vaylo {
namespace {

using test::runTask;

// Runs the preference service over the fixture's memory store.
class TuningStoreTest : public test::ScoutStoreFixture {
protected:
    AdventurePreferenceService service{&store};
};

// Nothing stored reads as surprise, anyone, wildness 1. Names must match exactly, so "Crew" fails.
// Wildness is clamped to 0..2 while still a 64-bit value, so huge numbers cannot wrap. Any wrong
// type, or a non-integer such as 1.5, falls back to that field's default.
TEST_F(TuningStoreTest, ReadsDefaultsNormalisesAndClampsStoredValues) {
    EXPECT_EQ(runTask(service.read()), (AdventureScoutPreferences{"surprise", "anyone", 1}));

    struct Row {
        Json vibe, company, wildness;
        AdventureScoutPreferences expected;
    };
    const Row rows[] = {
        {"chill", "solo", 0, {"chill", "solo", 0}},
        {"party", "Crew", 7, {"surprise", "anyone", 2}},  // exact names only
        {"night", "family", -3, {"night", "family", 0}},
        {"food",
         "date",
         Json(9223372036854775807LL),
         {"food", "date", 2}},  // clamped before narrowing
        {"food", "date", Json(-9223372036854775807LL), {"food", "date", 0}},
        {"food", "date", 1.5, {"food", "date", 1}},                 // not an integer: the default
        {Json(12), Json(nullptr), "2", {"surprise", "anyone", 1}},  // wrong types: defaults
    };
    for (const Row& row : rows) {
        seed("adventure_scout_vibe_v1", row.vibe);
        seed("adventure_scout_company_v1", row.company);
        seed("adventure_scout_wildness_v1", row.wildness);
        // Each row overwrites all three keys, so no row leaks into the next.
        EXPECT_EQ(runTask(service.read()), row.expected) << row.vibe << row.company << row.wildness;
    }
}

// save normalises the same way read does: "party" becomes surprise, 9 becomes 2, and "crew" is
// kept. toJson on its own only clamps wildness and keeps unknown names, as "x" and "y" show.
TEST_F(TuningStoreTest, SaveWritesTheNormalisedValue) {
    runTask(service.save({"party", "crew", 9}));
    EXPECT_EQ(text("adventure_scout_vibe_v1"), "surprise");
    EXPECT_EQ(text("adventure_scout_company_v1"), "crew");
    EXPECT_EQ(*raw("adventure_scout_wildness_v1"), 2);
    EXPECT_EQ(AdventureScoutPreferences({"x", "y", -4}).toJson().dump(),
              R"({"vibe":"x","company":"y","wildness":0})");
}

// Both read and save pass PreferencesError from the store on to the caller.
TEST_F(TuningStoreTest, StoreFailuresReachTheCaller) {
    store.setFailReads(true);
    EXPECT_THROW(runTask(service.read()), PreferencesError);
    store.setFailReads(false);
    store.setFailWrites(true);
    EXPECT_THROW(runTask(service.save({})), PreferencesError);
}

// Vibe tags come before company tags. Surprise and anyone add none, and chill with solo gives only
// calm.
TEST(ScoutTuning, PreferredTagsJoinVibeAndCompanyWithoutRepeats) {
    EXPECT_TRUE(preferredTags(AdventureVibe::surprise, AdventureCompany::anyone).isEmpty());
    EXPECT_EQ(preferredTags(AdventureVibe::chill, AdventureCompany::solo), QStringList{"calm"});
    EXPECT_EQ(preferredTags(AdventureVibe::food, AdventureCompany::family),
              (QStringList{"food", "kid_friendly"}));
}

// Reads the library back through its own API. recentNames adds "#id" when a destination has a
// place id, so entries with the same name stay apart.
class LibraryStoreTest : public test::ScoutStoreFixture {
protected:
    // Store keys the library writes its two lists under.
    static constexpr const char* kRecents = "adventure_recent_destinations_v1";
    static constexpr const char* kFavorites = "adventure_favorite_places_v1";

    QStringList recentNames() {
        QStringList names;
        for (const auto& d : runTask(library.recentDestinations()))
            names << d.name + (d.placeId.isEmpty() ? QString() : "#" + d.placeId);
        return names;
    }
    QStringList favoriteIds() {
        QStringList ids;
        for (const auto& p : runTask(library.favorites()))
            ids << p.placeId;
        return ids;
    }
    // Makes a minimal place with only id and label, which is all a favorite needs to be kept.
    static NearbyAdventurePlace place(const QString& id, const QString& label = "Cafe") {
        NearbyAdventurePlace p;
        p.placeId = id;
        p.label = label;
        return p;
    }

    AdventureLibraryService library{&store, &clock, &queue};
};

// Destinations are stored newest first, with the clock's time in UTC ISO form. The key is the
// place id when there is one, otherwise the trimmed name compared case-insensitively. So "  kyoto
// " replaces Kyoto and stores the new spelling, while Lisbon with p2 and Kyoto with p9 become new
// entries. A blank name writes nothing.
TEST_F(LibraryStoreTest, RememberedDestinationGoesFirstReplacingItsKeyAndKeepsSix) {
    runTask(library.rememberDestination("Rome", ""));
    runTask(library.rememberDestination("Lisbon", "p1"));
    runTask(library.rememberDestination("Kyoto", ""));
    EXPECT_EQ(text(kRecents),
              R"([{"place_id":"","name":"Kyoto","visited_at":"2026-05-01T18:30:00.000Z"},)"
              R"({"place_id":"p1","name":"Lisbon","visited_at":"2026-05-01T18:30:00.000Z"},)"
              R"({"place_id":"","name":"Rome","visited_at":"2026-05-01T18:30:00.000Z"}])");

    runTask(library.rememberDestination("  kyoto ", ""));
    EXPECT_EQ(recentNames(), (QStringList{"kyoto", "Lisbon#p1", "Rome"}));
    runTask(library.rememberDestination("Lisbon", "p2"));  // another place id: another key
    runTask(library.rememberDestination("Kyoto", "p9"));   // place:p9 is not name:kyoto
    EXPECT_EQ(recentNames(), (QStringList{"Kyoto#p9", "Lisbon#p2", "kyoto", "Lisbon#p1", "Rome"}));

    const std::string before = text(kRecents);
    runTask(library.rememberDestination("   ", ""));
    EXPECT_EQ(text(kRecents), before) << "a blank name writes nothing";

    // Five entries are held, so Oslo makes six and Bergen a seventh, which pushes out Rome, the
    // oldest.
    runTask(library.rememberDestination("Oslo", ""));
    runTask(library.rememberDestination("Bergen", ""));
    EXPECT_EQ(recentNames().size(), 6);
    EXPECT_EQ(recentNames().front(), "Bergen");
    EXPECT_FALSE(recentNames().contains("Rome")) << "the oldest falls off";
}

// toggleFavorite returns true when it adds the place at the front and false when it removes it,
// and re-adding moves the place back to the front. An empty id or a blank label is refused without
// a write. The list keeps fifty: a new favorite on a full list drops the last one, id49, leaving
// id48 at the end.
TEST_F(LibraryStoreTest, ToggleSavesFirstRemovesAgainAndRefusesUnusablePlaces) {
    EXPECT_TRUE(runTask(library.toggleFavorite(place("a"))));
    EXPECT_TRUE(runTask(library.toggleFavorite(place("b", "Park"))));
    EXPECT_EQ(favoriteIds(), (QStringList{"b", "a"}));
    EXPECT_FALSE(runTask(library.toggleFavorite(place("a"))));
    EXPECT_EQ(favoriteIds(), QStringList{"b"});
    EXPECT_TRUE(runTask(library.toggleFavorite(place("a"))));
    EXPECT_EQ(favoriteIds(), (QStringList{"a", "b"}));

    const std::string before = text(kFavorites);
    EXPECT_FALSE(runTask(library.toggleFavorite(place(""))));
    EXPECT_FALSE(runTask(library.toggleFavorite(place("c", "  "))))
        << "a place without a label could never be read back";
    EXPECT_EQ(text(kFavorites), before);

    Json full = Json::array();
    for (int i = 0; i < 50; ++i)
        full.push_back(place(QString("id%1").arg(i)).toJson());
    // The list is seeded as JSON text inside a string value, the form the library itself writes.
    seed(kFavorites, full.dump());
    EXPECT_TRUE(runTask(library.toggleFavorite(place("new"))));
    const QStringList ids = favoriteIds();
    EXPECT_EQ(ids.size(), 50);
    EXPECT_EQ(ids.front(), "new");
    EXPECT_EQ(ids.back(), "id48") << "the last one is dropped";
}

// Each element is read on its own. Non-objects and entries with an empty id are skipped, and
// numeric ids and labels become text. Text cut off mid-list keeps the complete elements before the
// cut, and a broken element in the middle is skipped while later ones survive. A value that is not
// a list, or not stored as text, reads as empty.
TEST_F(LibraryStoreTest, CorruptTruncatedAndWrongTypedListsKeepWhatCanBeRead) {
    struct Row {
        const char* name;
        Json stored;
        QStringList expected;
    };
    const Row rows[] = {
        {"not json", "{{nope", {}},
        {"not a list", R"({"place_id":"a","label":"Cafe"})", {}},
        {"mixed elements",
         R"([1,{"place_id":"a","label":"Cafe"},{"place_id":"","label":"X"},"s",null])",
         {"a"}},
        {"cut short",
         R"([{"place_id":"a","label":"Cafe"},{"place_id":"b","label":"Bar"},{"place_id":"c","la)",
         {"a", "b"}},
        {"damaged middle",
         R"([{"place_id":"a","label":"Cafe"},{"place_id":"b" "label":"Bar"},{"place_id":"c","label":"Zoo"}])",
         {"a", "c"}},
        {"numbers as ids", R"([{"place_id":12,"label":5}])", {"12"}},
        {"wrong stored type", Json(42), {}},
    };
    for (const Row& row : rows) {
        seed(kFavorites, row.stored);
        EXPECT_EQ(favoriteIds(), row.expected) << row.name;
    }

    // The next change writes back only the readable places, repaired.
    seed(kFavorites, R"([{"place_id":"a","label":"Cafe"},7,{"place_id":"b","label":"Ba)");
    // The write after a toggle stores only the readable entries, and leaves unset rating and open
    // state out of the JSON.
    EXPECT_TRUE(runTask(library.toggleFavorite(place("n", "New"))));
    EXPECT_EQ(favoriteIds(), (QStringList{"n", "a"}));
    EXPECT_EQ(
        text(kFavorites),
        R"([{"place_id":"n","label":"New","google_maps_uri":"","category":"","address":""},)"
        R"({"place_id":"a","label":"Cafe","google_maps_uri":"","category":"","address":""}])");

    // Recents are read the same way: a null id reads as none, a bad time reads as the epoch, and
    // the blank and the truncated entries are dropped.
    seed(kRecents,
         R"([{"place_id":null,"name":"Kyoto","visited_at":"nope"},{"name":"  "},{"name":)");
    const auto recents = runTask(library.recentDestinations());
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0].name, "Kyoto");
    EXPECT_EQ(recents[0].visitedAt.toMSecsSinceEpoch(), 0) << "a bad date reads as the epoch";
    seed(kRecents, "not json");
    // Unreadable recents are replaced by a fresh list instead of blocking the write.
    runTask(library.rememberDestination("Rome", ""));
    EXPECT_EQ(recentNames(), QStringList{"Rome"});
}

TEST_F(LibraryStoreTest, OverlappingChangesAreNotLost) {
    // Started together, without waiting in between: each starts from the other's write.
    auto first = library.toggleFavorite(place("a"));
    auto second = library.toggleFavorite(place("b", "Bar"));
    auto third = library.rememberDestination("Rome", "");
    auto fourth = library.rememberDestination("Kyoto", "");
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    runTask(std::move(fourth));
    // b was added after a, and Kyoto after Rome, so each comes first, and no change overwrote
    // another.
    EXPECT_EQ(favoriteIds(), (QStringList{"b", "a"}));
    EXPECT_EQ(recentNames(), (QStringList{"Kyoto", "Rome"}));
}

// A failed write leaves the stored favorites as they were, and failed reads throw from both
// getters.
TEST_F(LibraryStoreTest, StoreFailuresReachTheCallerAndLeaveTheStoreAlone) {
    runTask(library.toggleFavorite(place("a")));
    const std::string before = text(kFavorites);
    store.setFailWrites(true);
    EXPECT_THROW(runTask(library.toggleFavorite(place("b"))), PreferencesError);
    EXPECT_THROW(runTask(library.rememberDestination("Rome", "")), PreferencesError);
    store.setFailWrites(false);
    // The failed toggle for b left no partial write behind.
    EXPECT_EQ(text(kFavorites), before);
    store.setFailReads(true);
    EXPECT_THROW(runTask(library.favorites()), PreferencesError);
    EXPECT_THROW(runTask(library.recentDestinations()), PreferencesError);
    store.setFailReads(false);
    // The queue goes on after failed jobs.
    EXPECT_TRUE(runTask(library.toggleFavorite(place("b"))));
}

}  // namespace
}  // namespace vaylo
