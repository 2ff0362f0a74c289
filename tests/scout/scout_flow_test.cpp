/*
 * Drives AdventureScoutController end to end through its hooks. The place service records lookups
 * and can hold its nearby answer behind a one-shot gate, and the library and preference services
 * run over the fixture's memory store and virtual clock. The hooks only record what the controller
 * asks the screen to do: open a wheel, open an address, show a message or play the reveal. Time
 * passes only through clock.advance, and posted work runs only on test::processEvents, so each
 * test fixes exactly when debounced lookups and follow-up work happen.
 */
#include "app/screens/adventure/adventure_scout_controller.h"
#include "tests/scout/scout_fixture.h"
#include "toolkit/base/one_shot_event.h"

#include <QFont>
#include <QTextLayout>

#include <memory>

namespace vaylo {
namespace {

using test::runTask;

// A place service that can hand out places and hold its nearby answer until released.
class FakePlaces : public AdventurePlaceService {
public:
    // Records each input that reaches the service, then defers to the base, which has no live
    // suggestions, so the controller sees the same answer or exception it would get from the real
    // service.
    QCoro::Task<std::vector<AdventurePlaceSuggestion>> autocomplete(QString input,
                                                                    QString token) override {
        lookups << input;
        return AdventurePlaceService::autocomplete(std::move(input), std::move(token));
    }
    // Counts the call and, when a gate is set, waits on it, so a test can act while the lookup is
    // still pending.
    QCoro::Task<std::vector<NearbyAdventurePlace>> nearbyAdventures(
        QString placeId, QString, AdventureScoutPreferences) override {
        ++nearbyCalls;
        // The local copy keeps the awaited event alive even after the test replaces places.gate
        // for a later lookup.
        auto gate = this->gate;
        if (gate)
            co_await *gate;
        // An empty id yields no places, whatever the test loaded.
        if (placeId.isEmpty())
            co_return {};
        co_return places;
    }

    QStringList lookups;
    int nearbyCalls = 0;
    std::vector<NearbyAdventurePlace> places;
    // Null means answer at once; a test sets it before the lookup it wants to hold starts.
    std::shared_ptr<OneShotEvent> gate;
};

class ScoutFlowTest : public test::ScoutStoreFixture {
protected:
    ScoutFlowTest() {
        hooks.openWheel = [this](AdventureWheelRequest request) {
            wheels.push_back(std::move(request));
        };
        // Every open request must carry this failure message.
        hooks.openAddress = [this](const QString& address, const QString& failure) {
            opened << address;
            EXPECT_EQ(failure, "Unable to open maps");
        };
        hooks.showMessage = [this](const QString& message) { messages << message; };
        hooks.playReveal = [this](bool garden) { reveals.push_back(garden); };
        // Created in the body, so every service member handed to it is already built.
        scout =
            std::make_unique<AdventureScoutController>(hooks, places, library, preferences, clock);
    }

    // Same entry point as an edit in the location field.
    void type(const QString& text) { scout->onLocationChanged(text); }

    AdventureScoutHooks hooks;
    FakePlaces places;
    AdventureLibraryService library{&store, &clock, &queue};
    AdventurePreferenceService preferences{&store};
    std::vector<AdventureWheelRequest> wheels;
    QStringList opened;
    QStringList messages;
    std::vector<bool> reveals;
    // Declared last, so it is destroyed before the fake and the services it refers to.
    std::unique_ptr<AdventureScoutController> scout;
};

// Lookups wait 450 ms after the last edit. At 449 ms after "Kyo" nothing runs, a new edit restarts
// the wait, and one more millisecond after a second 449 sends only the latest text. The offline
// answer becomes a notice that still offers the text as a manual destination.
TEST_F(ScoutFlowTest, TypingDebouncesOneLookupAndShowsTheOfflineNotice) {
    type("K");
    type("Ky");
    type("Kyo");
    clock.advance(449);
    EXPECT_TRUE(places.lookups.isEmpty());
    type("Kyot");
    clock.advance(449);
    EXPECT_TRUE(places.lookups.isEmpty()) << "a further edit restarts the wait";
    clock.advance(1);
    // The expired wait only runs its work when events are processed.
    test::processEvents();
    EXPECT_EQ(places.lookups, QStringList{"Kyot"});
    EXPECT_TRUE(scout->suggestionsOffline());
    EXPECT_FALSE(scout->loadingSuggestions());
    EXPECT_EQ(*scout->searchNotice(), QString::fromUtf8("Live place suggestions are offline. "
                                                        "\u201CKyot\u201D is still ready as a "
                                                        "manual destination."));

    // Text this short clears the notice. The clear after "Rome" cancels its pending lookup, so the
    // count stays at one even after 1000 ms.
    type("Ky");
    EXPECT_FALSE(scout->searchNotice()) << "short text clears the notice";
    type("Rome");
    scout->clearLocation();
    clock.advance(1000);
    EXPECT_EQ(places.lookups.size(), 1) << "a clear stops the pending lookup";
    EXPECT_TRUE(scout->locationText().isEmpty());
}

// Where each word of `words` starts on one line of `sentence` as laid out for the screen.
std::vector<qreal> wordStarts(const QString& sentence, const QStringList& words) {
    // Lays the sentence out as one line with an effectively unlimited width so nothing wraps, then
    // reads each word's x offset; rising offsets mean the words show left to right. The search
    // start moves past each match, so a repeated word finds its next occurrence.
    QTextLayout layout(sentence, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    std::vector<qreal> starts;
    qsizetype from = 0;
    for (const QString& word : words) {
        from = sentence.indexOf(word, from);
        EXPECT_GE(from, 0) << word.toStdString();
        // cursorToX gives the visual x of the cursor just before the word's first character.
        starts.push_back(line.cursorToX(static_cast<int>(from)));
        from += word.size();
    }
    return starts;
}

// A right-to-left override inside the destination stays inside its quotes: the notice's own
// words read left to right around it. A destination that shows nothing is never looked up nor
// quoted.
TEST_F(ScoutFlowTest, TheNoticeQuotesTheDestinationApartAndNeverAnEmptyOne) {
    // The trailing override and space are trimmed, and the rest is wrapped in an isolate pair
    // inside the quotes, so the override cannot reverse the notice's own words.
    type(QString::fromUtf8("Kyoto \u202Eold town\u202E "));
    clock.advance(450);
    test::processEvents();
    ASSERT_TRUE(scout->searchNotice());
    const QString notice = *scout->searchNotice();
    EXPECT_EQ(notice.toStdString(),
              "Live place suggestions are offline. \u201C\u2068Kyoto \u202Eold town\u2069\u201D is "
              "still ready as a manual destination.");
    const QStringList words = {"Live",  "place", "suggestions", "offline", "is",
                               "still", "ready", "as",          "manual",  "destination."};
    const std::vector<qreal> starts = wordStarts(notice, words);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_LT(starts[i - 1], starts[i])
            << words[i - 1].toStdString() << " then " << words[i].toStdString();

    // Each of these shows nothing once invisible, combining and control characters are set aside,
    // so it counts as empty: no lookup, no notice, and Find asks for a city.
    for (const QString& blank :
         {QString::fromUtf8("\u200B\u200B\u200B"), QString::fromUtf8(" \u0301\u0301\u0301 "),
          QString::fromUtf8("\u2800\u2800\u2800"), QString::fromUtf8("\u0001\u0002\u0003")}) {
        places.lookups.clear();
        messages.clear();
        type(blank);
        clock.advance(450);
        test::processEvents();
        EXPECT_TRUE(places.lookups.isEmpty()) << places.lookups.size();
        EXPECT_FALSE(scout->searchNotice());
        runTask(scout->findAndSpin());
        EXPECT_EQ(messages, QStringList{"Please enter a City"});
    }
    // None of the blank inputs may open a wheel.
    EXPECT_TRUE(wheels.empty());
}

// Without a destination the run only shows the prompt. With one, the trimmed name titles the wheel
// and the options stay between two and eight. The coast idea is left out for Kyoto, the reveal
// plays in its garden form, and the chosen vibe and company are saved by name.
TEST_F(ScoutFlowTest, FindAdventureLoadsTheWheelRemembersAndOpensTheMapsSearch) {
    runTask(scout->findAndSpin());
    EXPECT_EQ(messages, QStringList{"Please enter a City"});
    EXPECT_TRUE(wheels.empty());

    runTask(scout->loadLibrary());
    scout->setVibe(AdventureVibe::food);
    scout->setCompany(AdventureCompany::date);
    scout->setWildness(1);
    type("  Kyoto ");
    runTask(scout->findAndSpin());
    ASSERT_EQ(wheels.size(), 1u);
    const AdventureWheelRequest& wheel = wheels.front();
    EXPECT_EQ(wheel.decisionType, "adventure");
    EXPECT_EQ(wheel.title, "Adventure Pick");
    EXPECT_EQ(wheel.shareSubtitle, "Kyoto");
    EXPECT_GE(wheel.options.size(), 2);
    EXPECT_LE(wheel.options.size(), 8);
    EXPECT_FALSE(wheel.options.contains("Whale watching")) << "Kyoto has no coast in its name";
    EXPECT_EQ(reveals, std::vector<bool>{true});
    EXPECT_FALSE(scout->finding());
    EXPECT_EQ(text("adventure_scout_vibe_v1"), "food");
    EXPECT_EQ(text("adventure_scout_company_v1"), "date");

    // The destination is remembered only after the posted work runs.
    test::processEvents();
    ASSERT_FALSE(scout->recentDestinations().empty());
    EXPECT_EQ(scout->recentDestinations().front().name, "Kyoto");

    // A winner that matches no place opens a maps search for "winner in destination".
    wheel.onAcceptWinner("Ramen alley");
    EXPECT_EQ(opened, QStringList{"https://www.google.com/maps/search/"
                                  "?api=1&query=Ramen%20alley%20in%20Kyoto"});
}

// Choosing a remembered destination reuses its place id to scout nearby, and with wildness 0 both
// places lead the wheel. Accepting a winner matches place labels case-insensitively, so "nishiki
// market" opens the stored link. The javascript link fails isTrustedMapsLink and falls back to a
// search.
TEST_F(ScoutFlowTest, PlacesLeadTheWheelAndOnlyTrustedLinksOpenAsStored) {
    NearbyAdventurePlace trusted;
    trusted.placeId = "t";
    trusted.label = "Nishiki Market";
    trusted.googleMapsUri = "https://www.google.com/maps/place/?q=place_id:t";
    NearbyAdventurePlace untrusted = trusted;
    untrusted.placeId = "u";
    untrusted.label = "Sketchy Bar";
    untrusted.googleMapsUri = "javascript:alert(1)";
    places.places = {trusted, untrusted};

    runTask(library.rememberDestination("Kyoto", "k1"));
    runTask(scout->loadLibrary());
    // The recent entry carries place id k1, which starts the nearby lookup.
    scout->useRecentDestination(scout->recentDestinations().front());
    test::processEvents();
    EXPECT_EQ(scout->locationText(), "Kyoto");
    ASSERT_EQ(scout->nearbyPlaces().size(), 2u);
    EXPECT_FALSE(scout->scoutingNearby());

    scout->setWildness(0);
    runTask(scout->findAndSpin());
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(wheels[0].options.mid(0, 2), (QStringList{"Nishiki Market", "Sketchy Bar"}));
    wheels[0].onAcceptWinner("nishiki market");
    wheels[0].onAcceptWinner("Sketchy Bar");
    EXPECT_EQ(opened, (QStringList{trusted.googleMapsUri,
                                   "https://www.google.com/maps/search/"
                                   "?api=1&query=Sketchy%20Bar%20in%20Kyoto"}));

    // Editing the destination away from the pick drops the selection and its places.
    type("Kyoto city");
    EXPECT_FALSE(scout->selectedPlace());
    EXPECT_TRUE(scout->nearbyPlaces().empty());
}

// While findAndSpin waits on the gated nearby lookup, finding() stays true and a second call
// returns at once without a wheel. Releasing the gate lets the first run finish with exactly one
// wheel and resets finding().
TEST_F(ScoutFlowTest, ASecondFindWhileOneRunsDoesNothing) {
    places.gate = std::make_shared<OneShotEvent>();
    // Selecting a place starts its nearby lookup, which the gate holds.
    scout->selectPlace({"p1", "Lisbon", ""});  // its nearby lookup waits on the gate
    auto first = scout->findAndSpin();
    EXPECT_TRUE(scout->finding());
    runTask(scout->findAndSpin());  // Enter again: returns at once
    EXPECT_TRUE(wheels.empty());
    places.gate->set();
    runTask(std::move(first));
    EXPECT_EQ(wheels.size(), 1u);
    EXPECT_FALSE(scout->finding());
}

// A failed write only costs the remembered destination: the wheel still opens and finding() is
// reset. A failed read leaves the tuning loadLibrary already had, here the default wildness 1.
TEST_F(ScoutFlowTest, AFailingStoreNeverLeavesTheRunStuck) {
    type("Rome");
    store.setFailWrites(true);
    runTask(scout->findAndSpin());
    EXPECT_FALSE(scout->finding());
    EXPECT_EQ(wheels.size(), 1u) << "not being remembered does not cost the wheel";

    store.setFailReads(true);
    runTask(scout->loadLibrary());  // keeps its state
    EXPECT_EQ(scout->wildness(), 1);
    runTask(scout->findAndSpin());
    EXPECT_FALSE(scout->finding());
    EXPECT_EQ(wheels.size(), 2u);
}

// Favorites follow what the store holds after each toggle. A nearby answer that arrives after the
// pick was cleared is dropped. The last part has no assertion: it passes when the lookup resuming
// after the controller is destroyed touches nothing.
TEST_F(ScoutFlowTest, HeartsFollowTheStoreAndLateAnswersAreDropped) {
    NearbyAdventurePlace p;
    p.placeId = "a";
    p.label = "Cafe";
    runTask(scout->toggleFavorite(p));
    EXPECT_TRUE(scout->favoriteIds().contains("a"));
    runTask(scout->toggleFavorite(p));
    EXPECT_FALSE(scout->favoriteIds().contains("a"));

    places.gate = std::make_shared<OneShotEvent>();
    places.places = {p};
    scout->selectPlace({"p1", "Lisbon", ""});
    EXPECT_TRUE(scout->scoutingNearby());
    scout->clearLocation();
    places.gate->set();
    test::processEvents();
    EXPECT_TRUE(scout->nearbyPlaces().empty()) << "an answer for a cleared pick is dropped";

    // The screen closing while a lookup waits: nothing is touched afterwards.
    places.gate = std::make_shared<OneShotEvent>();
    scout->selectPlace({"p2", "Porto", ""});
    // Our own handle to the gate, so it can still be set after scout is reset.
    auto gate = places.gate;
    scout.reset();
    gate->set();
    test::processEvents();
}

}  // namespace
}  // namespace vaylo
