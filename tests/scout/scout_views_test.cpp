/*
 * Tests the scout screen: its pure layout and text helpers against tables of inputs, the compass
 * hero against a manual frame clock, and the full AdventureScreen pushed through a test navigator.
 * In ScoutScreenTest the screen sits above the navigator root, so any sheet or wheel page it opens
 * shows as depth 3. The fixture's services share one store, clock and queue, so failures switched
 * on in the store reach the screen's reads and writes. Tests that set the reduced-motion override
 * or the manual frame clock reset both before they end, so later tests see the usual behaviour.
 */
#include "app/screens/adventure/adventure_guestbook_sheet.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/adventure/adventure_views.h"
#include "app/services/cosmetic_service.h"
#include "app/widgets/saved_data_notice.h"
#include "tests/scout/scout_fixture.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/wait.h"
#include "toolkit/base/json_file_preferences_store.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/snack_bar_host.h"
#include "toolkit/ui/ticker.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace vaylo {
namespace {

using test::runTask;

// Both a short body and a larger text scale can make the layout compact. A 1000-wide body is wide
// at 900 tall but compact and not wide at 600, so in these cases compact and wide never hold
// together.
TEST(ScoutViews, LayoutModesFactsSummaryAndGrid) {
    struct Mode {
        QSize body;
        double scale;
        bool compact, wide;
    };
    // Example: 500x700 at scale 1.0 is neither, while the same body at scale 1.2 is compact;
    // 500x800 at 1.2 is neither again.
    const Mode modes[] = {{{500, 700}, 1.0, false, false}, {{500, 600}, 1.0, true, false},
                          {{500, 700}, 1.2, true, false},  {{500, 800}, 1.2, false, false},
                          {{1000, 900}, 1.0, false, true}, {{700, 900}, 1.0, false, false},
                          {{1000, 600}, 1.0, true, false}};
    for (const Mode& m : modes) {
        const ScoutLayoutMode mode = scoutLayoutMode(m.body, m.scale);
        EXPECT_EQ(mode.compact, m.compact) << m.body.width() << "x" << m.body.height();
        EXPECT_EQ(mode.wide, m.wide) << m.body.width() << "x" << m.body.height();
    }

    NearbyAdventurePlace place;
    // A default place has no facts, so the line is empty; a price level of 0 adds no price part,
    // leaving just the category.
    EXPECT_EQ(placeFactsLine(place), "");
    place.category = "Bakery";
    place.priceLevel = 0;
    EXPECT_EQ(placeFactsLine(place), "Bakery");
    place.rating = 4;
    // A price level of 7 shows as four dollar signs, and a rating with no review count shows no
    // count in brackets.
    place.priceLevel = 7;
    place.openNow = false;
    EXPECT_EQ(placeFactsLine(place), QString::fromUtf8("Bakery  ·  ★ 4.0  ·  $$$$  ·  CLOSED"));
    place.rating = 4.5;
    place.reviewCount = 120;
    place.priceLevel = 2;
    place.openNow = true;
    EXPECT_EQ(placeFactsLine(place), QString::fromUtf8("Bakery  ·  ★ 4.5 (120)  ·  $$  ·  OPEN"));

    // The third argument picks the last part: 2 gives "Wild" and 1 gives "Mix".
    EXPECT_EQ(tuningSummary(AdventureVibe::chill, AdventureCompany::solo, 2),
              QString::fromUtf8("🫖 Chill  •  Solo  •  Wild"));
    EXPECT_EQ(tuningSummary(AdventureVibe::surprise, AdventureCompany::anyone, 1),
              QString::fromUtf8("🎲 Surprise me  •  Anyone  •  Mix"));

    // At 800 wide the grid takes three columns of 260 and up to six cards; at 500 it is one column
    // and four cards.
    const ScoutGrid wide = scoutGrid(800);
    EXPECT_EQ(wide.columns, 3);
    EXPECT_EQ(wide.maxCards, 6);
    EXPECT_DOUBLE_EQ(wide.cardWidth, 260);
    const ScoutGrid narrow = scoutGrid(500);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_EQ(narrow.maxCards, 4);
}

// With reduced motion on, the hero is shown already at its resting progress and never starts a
// turn.
TEST(ScoutViews, HeroRestsUnderReducedMotion) {
    setReducedMotionOverride(true);
    AdventureHero hero;
    hero.show();
    EXPECT_DOUBLE_EQ(hero.progress(), AdventureHero::kRestingProgress);
    EXPECT_FALSE(hero.isTurning());
    setReducedMotionOverride(std::nullopt);
}

// The compass turns once when it comes into view and then rests, so a scout left alone draws
// nothing; covered or minimised it stops at once.
TEST(ScoutViews, HeroTurnsOnceAndRestsWhenHidden) {
    setReducedMotionOverride(false);
    // A manual clock makes advance() the only thing that moves the animation, so progress can be
    // checked at exact times.
    FrameClock::instance().setManualForTesting(true);
    QWidget window;
    window.resize(300, 300);
    auto* hero = new AdventureHero(&window);
    window.show();
    EXPECT_TRUE(hero->isTurning());
    // 1800 of a 3600 ms turn gives progress 0.5; the next 1900 ms passes the end, so the turn
    // finishes at 1.0.
    FrameClock::instance().advance(std::chrono::milliseconds(1800));
    EXPECT_NEAR(hero->progress(), 0.5, 0.01);
    FrameClock::instance().advance(std::chrono::milliseconds(1900));
    EXPECT_FALSE(hero->isTurning()) << "one turn of 3600 ms, then it rests";
    EXPECT_DOUBLE_EQ(hero->progress(), 1.0);

    // Hiding and showing again counts as coming back into view, which starts one more turn.
    window.hide();
    window.show();
    EXPECT_TRUE(hero->isTurning()) << "back in view: one more turn";
    FrameClock::instance().advance(std::chrono::milliseconds(500));
    window.hide();
    EXPECT_FALSE(hero->isTurning()) << "hidden mid-turn: rests at once";
    window.show();
    // Shown but minimised also stops the turn at once.
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(hero->isTurning()) << "minimised: rests";
    FrameClock::instance().setManualForTesting(false);
    setReducedMotionOverride(std::nullopt);
}

// The layout is chosen from the space the body has when it is first shown, not after a resize.
TEST(ScoutViews, FirstShowPicksTheLayoutOfTheWindowSize) {
    struct Case {
        QSize window;
        bool compact, wide;
    };
    // 1280x560 is too short and comes out compact; the two taller landscape sizes are wide, and
    // 700x900 is neither.
    const Case cases[] = {{{1280, 720}, false, true},
                          {{1600, 900}, false, true},
                          {{700, 900}, false, false},
                          {{1280, 560}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        // Each case builds its own services, queue and navigator, so nothing from one window size
        // carries into the next.
        test::TestAppServices doubles(QDateTime(QDate(2026, 5, 1), QTime(18, 30), Qt::UTC));
        SerialQueue queue;
        AdventureLibraryService library{&doubles.store, &doubles.clock, &queue};
        AdventureGuestbookService guestbook{&doubles.store, &doubles.clock, &queue};
        AdventurePreferenceService preferences{&doubles.store};
        test::NavigatorWindow nav;
        nav.window->resize(c.window);
        // The navigator gets the window's full size before the push, so the first show already has
        // the space being tested.
        nav.navigator->setGeometry(QRect(QPoint(0, 0), c.window));
        AdventureScreenSettings settings;
        settings.makeWheel = [](const AdventureWheelRequest&) { return new QWidget(); };
        settings.library = &library;
        settings.guestbook = &guestbook;
        settings.preferences = &preferences;
        auto* screen = new AdventureScreen(doubles.services, std::move(settings));
        auto push = nav.navigator->push(screen);
        test::processEvents();

        EXPECT_EQ(screen->layoutMode().compact, c.compact);
        EXPECT_EQ(screen->layoutMode().wide, c.wide);
        // Both rects are mapped into the screen's coordinates, so the hero and heading positions
        // can be compared directly.
        const QRect hero(screen->hero()->mapTo(screen, QPoint(0, 0)), screen->hero()->size());
        const QRect heading(screen->heading()->mapTo(screen, QPoint(0, 0)),
                            screen->heading()->size());
        if (c.wide) {
            EXPECT_LE(hero.right(), heading.left()) << "the hero sits beside the heading";
            EXPECT_TRUE(screen->heading()->alignment() & Qt::AlignLeft);
        } else {
            EXPECT_LE(hero.bottom(), heading.top()) << "the hero sits above the heading";
            EXPECT_TRUE(screen->heading()->alignment() & Qt::AlignHCenter);
        }
        // The screen is popped and events are run before the next case builds a new window.
        nav.navigator->pop();
        test::processEvents();
    }
}

class ScoutScreenTest : public test::ScoutStoreFixture {
protected:
    AdventureScreen* open() {
        AdventureScreenSettings settings;
        // Each wheel request is recorded, so a test can check what the screen asked for and how
        // often.
        settings.makeWheel = [this](const AdventureWheelRequest& r) {
            requests.push_back(r);
            return new QWidget();
        };
        settings.library = &library;
        settings.guestbook = &guestbook;
        settings.preferences = &preferences;
        auto* screen = new AdventureScreen(services, std::move(settings));
        auto push = nav.navigator->push(screen);
        test::processEvents();
        return screen;
    }

    test::NavigatorWindow nav;
    // These services take the fixture's store, clock and queue, so store failures set in a test
    // reach them.
    AdventureLibraryService library{&store, &clock, &queue};
    AdventureGuestbookService guestbook{&store, &clock, &queue};
    AdventurePreferenceService preferences{&store};
    std::vector<AdventureWheelRequest> requests;
};

TEST_F(ScoutScreenTest, FindAdventureFromTheFieldOpensTheWheelPage) {
    AdventureScreen* screen = open();
    EXPECT_EQ(screen->findButton()->text(), "FIND ADVENTURE");
    // With the field empty, Enter only shows a message and opens nothing.
    emit screen->destinationField()->returnPressed();
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(), "Please enter a City");

    screen->destinationField()->setText("Kyoto");
    // setText does not emit textEdited, so the test emits it as typing would.
    emit screen->destinationField()->textEdited("Kyoto");
    screen->findButton()->click();
    // Depth 3 is the wheel page pushed above the screen.
    ASSERT_TRUE(nav.waitForDepth(3));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].shareSubtitle, "Kyoto");
    // After the wheel opens, the button is back in its idle state and text.
    EXPECT_TRUE(screen->findButton()->isEnabled());
    EXPECT_EQ(screen->findButton()->text(), "FIND ADVENTURE");
}

TEST_F(ScoutScreenTest, GuestbookNeedsADestinationAndSavesFromTheSheet) {
    AdventureScreen* screen = open();
    // With no destination the guestbook shows a message instead of a sheet.
    runTask(screen->showGuestbook());
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(), "Choose a destination first");
    EXPECT_EQ(nav.navigator->depth(), 2) << "no sheet";

    // The padded text comes back as the entry's place name "Lisbon", so the destination is
    // trimmed.
    screen->destinationField()->setText("  Lisbon ");
    // The task is kept and awaited only after the sheet is popped, since it runs while the sheet
    // is open.
    auto shown = screen->showGuestbook();
    ASSERT_TRUE(nav.waitForDepth(3));
    auto* sheet = nav.navigator->currentRoute()->findChild<AdventureGuestbookSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test::kHangMs));
    EXPECT_TRUE(sheet->entries().empty());

    runTask(sheet->save());  // an empty note: nothing, and no message
    EXPECT_TRUE(sheet->entries().empty());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());

    sheet->nameField()->setText("Ana");
    // 300 characters go in but the field keeps only 240.
    sheet->noteField()->setPlainText(QString(300, 'n'));
    EXPECT_EQ(sheet->noteField()->toPlainText().size(), 240) << "the field takes 240 at most";
    sheet->setRating(3);
    runTask(sheet->save());
    ASSERT_EQ(sheet->entries().size(), 1u);
    EXPECT_EQ(sheet->entries()[0].placeName, "Lisbon");
    EXPECT_EQ(sheet->entries()[0].rating, 3);
    // A successful save clears the note but keeps the name for the next entry.
    EXPECT_TRUE(sheet->noteField()->toPlainText().isEmpty());
    EXPECT_EQ(sheet->nameField()->text(), "Ana");
    // memoryDate writes month/day/year without leading zeros.
    EXPECT_EQ(AdventureGuestbookSheet::memoryDate(sheet->entries()[0].createdAt), "5/1/2026");

    runTask(sheet->removeEntry(sheet->entries()[0]));
    EXPECT_TRUE(sheet->entries().empty());
    nav.navigator->pop();
    runTask(std::move(shown));
}

TEST_F(ScoutScreenTest, GuestbookListEndsItsLoadingOnAStoreError) {
    AdventureScreen* screen = open();
    screen->destinationField()->setText("Lisbon");
    // Failing reads make the list load fail; the test waits for loading to end rather than for
    // entries.
    store.setFailReads(true);
    auto shown = screen->showGuestbook();
    ASSERT_TRUE(nav.waitForDepth(3));
    auto* sheet = nav.navigator->currentRoute()->findChild<AdventureGuestbookSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test::kHangMs));
    // Delivering deferred deletes removes a spinner that was deleted later, so the search below
    // cannot find a stale one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool spinner = false;
    for (QProgressBar* bar : sheet->findChildren<QProgressBar*>())
        spinner = spinner || bar->accessibleName() == "Loading memories";
    EXPECT_FALSE(spinner);
    bool said = false;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        said = said || label->text() == AdventureGuestbookSheet::kNotesNotReadMessage;
    EXPECT_TRUE(said);
    // A store that refuses the note outright: the note stays in the field, and it is said.
    store.setFailReads(false);
    // A store that refuses writes leaves the note in the field and shows the not-saved message.
    store.setFailWrites(true);
    sheet->noteField()->setPlainText("Pastel de nata");
    runTask(sheet->save());
    EXPECT_EQ(sheet->noteField()->toPlainText(), "Pastel de nata");
    EXPECT_EQ(nav.navigator->snackBars()->currentMessage(),
              AdventureGuestbookSheet::kNoteNotSavedMessage);
    store.setFailWrites(false);
    nav.navigator->pop();
    runTask(std::move(shown));
}

// The real store on a disk that refuses writes: the note is kept for the session, the user is
// told once, and the next write that succeeds puts every kept note on disk.
TEST_F(ScoutScreenTest, GuestbookNotesThatCannotBeWrittenAreKeptToldAndWrittenLater) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.json");
    bool full = true;
    // The injected writer reports a full disk while `full` is set, and otherwise writes through
    // writeAtomically.
    JsonFilePreferencesStore disk(path, [&full](const QString& file, const QByteArray& bytes) {
        return full ? QStringLiteral("No space left on device")
                    : JsonFilePreferencesStore::writeAtomically(file, bytes);
    });
    // Failed writes to this store are reported on the navigator's root as the unsaved-data
    // message.
    watchUnsavedSavedData(nav.root, disk);
    AdventureGuestbookService service(&disk, &clock, &queue);
    auto* sheet =
        new AdventureGuestbookSheet(service, "", "Lisbon", cosmetics.activeTheme(), shares);
    auto shown = nav.navigator->push(sheet);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isLoading(); }, test::kHangMs));
    // Each note clears the field as if saved, but only the first failure shows a message; the
    // second expects none.
    for (const char* note : {"Pastel de nata", "Tram 28"}) {
        sheet->noteField()->setPlainText(note);
        runTask(sheet->save());
        EXPECT_TRUE(sheet->noteField()->toPlainText().isEmpty()) << note;
        QApplication::processEvents();
        EXPECT_EQ(nav.navigator->snackBars()->currentMessage(),
                  note[0] == 'P' ? unsavedDataMessage(
                                       {{"adventure_guestbook_entries_v1"}, UnsavedCause::DiskFull})
                                 : QString())
            << note;
        // Hiding the message lets the second pass tell a new message from the first one.
        nav.navigator->snackBars()->hideCurrent();
    }
    ASSERT_EQ(sheet->entries().size(), 2u);
    full = false;
    // Once writes succeed, this Porto write also puts both kept Lisbon notes on disk, which a
    // fresh store from the same file confirms.
    runTask(service.add("", "Porto", "Francesinha"));
    JsonFilePreferencesStore reopened(path);
    SerialQueue otherQueue;
    AdventureGuestbookService fromDisk(&reopened, &clock, &otherQueue);
    EXPECT_EQ(runTask(fromDisk.entriesFor("", "Lisbon")).size(), 2u);
    EXPECT_EQ(runTask(fromDisk.entriesFor("", "Porto")).size(), 1u);
    nav.navigator->pop();
    runTask(std::move(shown));
}

TEST_F(ScoutScreenTest, TheDestinationTakesWholeCharactersUpToItsLimit) {
    AdventureScreen* screen = open();
    auto* counter = screen->findChild<QLabel*>("destinationCounter");
    ASSERT_TRUE(counter);
    // The thumb emoji with its skin-tone modifier is one visible character made of several UTF-16
    // units.
    const QString thumb = QString::fromUtf8("\U0001F44D\U0001F3FD");
    // 105 characters are cut to the 80 limit.
    screen->destinationField()->setText(QString(105, 'k'));
    EXPECT_EQ(screen->destinationField()->text(), QString(80, 'k'));
    EXPECT_EQ(counter->text(), "80/80");
    // 79 plus one thumb reaches 80 characters, so the second thumb is dropped whole rather than
    // split.
    screen->destinationField()->setText(QString(79, 'k') + thumb + thumb);
    EXPECT_EQ(screen->destinationField()->text(), QString(79, 'k') + thumb);
    EXPECT_EQ(counter->text(), "80/80");
}

TEST_F(ScoutScreenTest, RemovingTheLastSavedPlaceReopensTheSheetEmpty) {
    NearbyAdventurePlace place;
    place.placeId = "p1";
    place.label = "Nishiki Market";
    // The place is saved before the screen opens, so the sheet starts with one entry.
    ASSERT_TRUE(runTask(library.toggleFavorite(place)));
    AdventureScreen* screen = open();
    auto shown = screen->showSavedPlaces();
    ASSERT_TRUE(nav.waitForDepth(3));
    QWidget* sheet = nav.navigator->currentRoute();
    QToolButton* heart = nullptr;
    for (QToolButton* b : sheet->findChildren<QToolButton*>()) {
        // A "Remove favorite" tool tip marks a place that shows as saved.
        if (b->toolTip() == "Remove favorite")
            heart = b;
    }
    ASSERT_TRUE(heart) << "saved places show as saved";
    // The guarded pointer becomes null once the first sheet is destroyed, which tells a reopened
    // sheet at depth 3 from the original one.
    QPointer<QWidget> first(sheet);
    heart->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !first && nav.navigator->depth() == 3; }, test::kHangMs))
        << "the sheet closes and opens again";
    bool emptyShown = false;
    for (QLabel* l : nav.navigator->currentRoute()->findChildren<QLabel*>())
        emptyShown |= l->text() == "Tap a heart while scouting to build your adventure stash.";
    EXPECT_TRUE(emptyShown);
    EXPECT_TRUE(runTask(library.favorites()).empty());
    // The screen's controller drops the id too, not only the library.
    EXPECT_FALSE(screen->controller().favoriteIds().contains("p1"));
    nav.navigator->pop();
    runTask(std::move(shown));
}

}  // namespace
}  // namespace vaylo
