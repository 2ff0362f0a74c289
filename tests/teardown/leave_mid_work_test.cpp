// Every screen with work in flight, left while the work runs: each screen is opened on a
// navigator as the app opens it, its work started as a user starts it, and the screen then left
// before the work's first frame, in the middle of it and just as its result lands, in three ways:
// the screen deleted, Escape on the navigator (the back arrow's way), and the window closed.
// Whatever was in flight then ends against a screen that is gone: nothing may crash or touch freed
// memory (the sanitizer build runs this suite), and nothing of it opens a page any more.
//
// The dice, race die, quest dice, coin and wheel rows run their real stages (flat views: no GL).
// Doubles stand in only where the real service has no answer to hold: the scout's nearby lookup
// (no live source in this build) and the share sheet (the system's, out of process), each held
// until the test lets it answer. The history read is one turn of the loop long against the memory
// store, so its row has no middle.
#include "app/live_home_actions.h"
#include "app/screens/adventure/adventure_library_service.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "app/screens/adventure/adventure_scout_controller.h"
#include "app/screens/adventure/adventure_screen.h"
#include "app/screens/coin/coin_flip_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/rizoz_azaz/quest_dice_panel.h"
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/wheel/wheel_screen.h"
#include "app/widgets/dice3d/dice3d_stage.h"
#include "app/widgets/share_result_button.h"
#include "tests/screens/screen_fixture.h"
#include "tests/support/test_app_services.h"
#include "tests/support/wait.h"
#include "toolkit/base/one_shot_event.h"
#include "toolkit/base/serial_queue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vaylo {
namespace {

// Holds every share until answer().
class HeldShareSheet final : public ShareSheet {
public:
    QCoro::Task<ShareReceipt> shareFiles(std::vector<ShareFile>, QString, QString,
                                         QRectF) override {
        return held(gate);
    }
    QCoro::Task<ShareReceipt> shareText(QString, QString, QRectF) override { return held(gate); }

    int asked = 0;
    std::shared_ptr<OneShotEvent> gate = std::make_shared<OneShotEvent>();

private:
    QCoro::Task<ShareReceipt> held(std::shared_ptr<OneShotEvent> event) {
        ++asked;
        co_await *event;
        co_return ShareStatus::success;
    }
};

// Holds every nearby lookup until the gate opens; it then finds nothing, as the build's own
// service does.
class HeldPlaces final : public AdventurePlaceService {
public:
    QCoro::Task<std::vector<NearbyAdventurePlace>> nearbyAdventures(
        QString, QString, AdventureScoutPreferences) override {
        ++asked;
        const std::shared_ptr<OneShotEvent> event = gate;
        co_await *event;
        co_return std::vector<NearbyAdventurePlace>{};
    }

    int asked = 0;
    std::shared_ptr<OneShotEvent> gate = std::make_shared<OneShotEvent>();
};

// The system's timers, counted: a timer still held is work of a screen still to come (a timer
// whose context is gone counts until its time, when it is dropped).
class CountingScheduler final : public Scheduler {
public:
    ~CountingScheduler() override {
        for (const TimerId id : m_held)
            Scheduler::system().cancel(id);
    }

    TimerId scheduleAfter(qint64 delayMs, Callback callback, QObject* context = nullptr) override {
        auto id = std::make_shared<TimerId>(0);
        *id = Scheduler::system().scheduleAfter(
            delayMs, [this, id, hasContext = context != nullptr, guard = QPointer<QObject>(context),
                      callback = std::move(callback)] {
                m_held.erase(*id);
                if (hasContext && !guard)
                    return;
                callback();
            });
        m_held.emplace(*id);
        return *id;
    }
    void cancel(TimerId id) override {
        Scheduler::system().cancel(id);
        m_held.erase(id);
    }
    bool idle() const { return m_held.empty(); }

private:
    std::unordered_set<TimerId> m_held;
};

// The shared doubles on the system clock and timers (the real stages run on them; the timers
// counted), with the held share sheet behind the app's share card service and the scout's stores
// in memory.
struct Harness : test::TestAppServices {
    Harness() {
        auto adding = history.addEntry(QStringLiteral("coin"), QStringLiteral("HEADS"));
        QCoro::waitFor(adding);
    }

    // Lets every held answer come.
    void release() {
        heldSheet.gate->set();
        places.gate->set();
    }
    qint64 sinceStart() const { return started.elapsed(); }

    CountingScheduler timers;
    HeldShareSheet heldSheet;
    ShareCardService heldShares{&heldSheet, &analytics, &TestAppServices::logo,
                                QStringLiteral("https://example.test")};
    AppServices app{.history = history,
                    .analytics = analytics,
                    .audio = audio,
                    .cosmetics = cosmetics,
                    .shares = heldShares,
                    .clock = Clock::system(),
                    .scheduler = timers,
                    .links = links};
    HeldPlaces places;
    SerialQueue queue;
    AdventureLibraryService library{&store, &Clock::system(), &queue};
    AdventurePreferenceService preferences{&store};
    QElapsedTimer started;
};

using Check = std::function<bool(Harness&, QWidget&)>;
using Act = std::function<void(Harness&, QWidget&)>;

// A step on the screen as its own type.
template <typename S, typename F>
auto on(F f) {
    return [f](Harness& h, QWidget& w) { return f(h, static_cast<S&>(w)); };
}

struct Row {
    std::string name;
    std::function<QWidget*(Harness&)> open;
    Check ready;        // the work can start
    Act start;          // starts it as a user does
    Check midway = {};  // it is under way (empty: it has no middle)
    Act land = {};      // lets a held answer come (empty: the work lands by itself)
    Check landed;       // its result has just landed
};

DicePhase diceStagePhase(QWidget& screen) {
    auto* stage = screen.findChild<Dice3dStage*>();
    return stage ? stage->core().phase() : DicePhase::idle;
}

ShareResultButton* shareButtonOf(QWidget& screen) {
    return screen.findChild<ShareResultButton*>();
}

QWidget* historyPage(Harness& h) {
    return makeHomeActions(h.app).makeHistoryScreen();
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {.name = "DiceRoller",
         .open = [](Harness& h) -> QWidget* {
             DiceRollRequest request;
             request.spec = DiceSpec::twoD6();
             return new DiceRollScreen(h.app, request);
         },
         .ready = on<DiceRollScreen>(
             [](Harness&, DiceRollScreen& s) { return s.controller().isReady(); }),
         .start = on<DiceRollScreen>([](Harness&, DiceRollScreen& s) {
             s.findChild<QAbstractButton*>(QStringLiteral("dice_roll_button"))->click();
         }),
         .midway = [](Harness&, QWidget& s) { return isBusy(diceStagePhase(s)); },
         .landed = on<DiceRollScreen>(
             [](Harness&, DiceRollScreen& s) { return s.session().hasResult(); })},
        {.name = "DazodAvuzod",
         .open = [](Harness& h) -> QWidget* { return new LuckyLadderRaceScreen(h.app); },
         .ready = on<LuckyLadderRaceScreen>(
             [](Harness&, LuckyLadderRaceScreen& s) { return s.dieAvailable(); }),
         .start = on<LuckyLadderRaceScreen>(
             [](Harness&, LuckyLadderRaceScreen& s) { s.handleDieTap(); }),
         .midway = [](Harness&, QWidget& s) { return isBusy(diceStagePhase(s)); },
         .landed = on<LuckyLadderRaceScreen>([](Harness&, LuckyLadderRaceScreen& s) {
             return s.race().rolls(RaceActor::player) == 1;
         })},
        {.name = "RizozAzaz",
         .open = [](Harness& h) -> QWidget* {
             auto* screen = new QuestRollScreen(h.app);
             screen->start();
             return screen;
         },
         .ready = on<QuestRollScreen>([](Harness&, QuestRollScreen& s) { return s.canRoll(); }),
         .start = on<QuestRollScreen>([](Harness&, QuestRollScreen& s) { s.dicePanel()->tap(); }),
         .midway = [](Harness&, QWidget& s) { return isBusy(diceStagePhase(s)); },
         .landed = on<QuestRollScreen>(
             [](Harness&, QuestRollScreen& s) { return !s.lastRolls().empty(); })},
        {.name = "Coin",
         .open = [](Harness& h) -> QWidget* { return new CoinFlipScreen(h.app); },
         .ready = on<CoinFlipScreen>(
             [](Harness&, CoinFlipScreen& s) { return s.controller().isReady(); }),
         .start = on<CoinFlipScreen>([](Harness&, CoinFlipScreen& s) {
             const QPointF centre(s.coinArea()->width() / 2.0, s.coinArea()->height() / 2.0);
             s.startGesture(0, centre);
             s.finishGesture(0, centre, s.coinArea()->size());
         }),
         .midway = on<CoinFlipScreen>([](Harness&, CoinFlipScreen& s) { return s.isFlipping(); }),
         .landed = on<CoinFlipScreen>([](Harness&, CoinFlipScreen& s) { return s.hasResult(); })},
        {.name = "Wheel",
         .open = [](Harness& h) -> QWidget* {
             return new WheelScreen(h.app, {"Tacos", "Sushi", "Pizza", "Curry"},
                                    QStringLiteral("wheel"));
         },
         .ready = on<WheelScreen>(
             [](Harness&, WheelScreen& s) { return s.controller().isReady() && s.stage(); }),
         .start = on<WheelScreen>(
             [](Harness&, WheelScreen& s) { QTest::keyClick(s.stage(), Qt::Key_Space); }),
         .midway =
             on<WheelScreen>([](Harness&, WheelScreen& s) { return s.controller().isMoving(); }),
         .landed =
             on<WheelScreen>([](Harness&, WheelScreen& s) { return s.winner().has_value(); })},
        {.name = "ScoutLookup",
         .open = [](Harness& h) -> QWidget* {
             AdventureScreenSettings settings;
             settings.places = &h.places;
             settings.library = &h.library;
             settings.preferences = &h.preferences;
             settings.makeWheel = [&h](const AdventureWheelRequest& request) -> QWidget* {
                 return new WheelScreen(h.app, request.options, request.decisionType);
             };
             return new AdventureScreen(h.app, std::move(settings));
         },
         .ready = on<AdventureScreen>(
             [](Harness&, AdventureScreen& s) { return s.findButton()->isEnabled(); }),
         .start = on<AdventureScreen>([](Harness&, AdventureScreen& s) {
             s.controller().selectPlace({QStringLiteral("p1"), QStringLiteral("Lisbon"), {}});
             s.findButton()->click();
         }),
         .midway = on<AdventureScreen>([](Harness& h, AdventureScreen& s) {
             return h.places.asked > 0 && s.controller().finding();
         }),
         .land = [](Harness& h, QWidget&) { h.places.gate->set(); },
         .landed = on<AdventureScreen>(
             [](Harness&, AdventureScreen& s) { return !s.controller().finding(); })},
        {.name = "HistoryRead",
         .open = historyPage,
         .ready = [](Harness&, QWidget&) { return true; },
         .start = [](Harness&, QWidget&) {},  // opening the page reads the history
         .landed = on<HistoryScreen>(
             [](Harness&, HistoryScreen& s) { return s.state() == HistoryScreen::State::list; })},
        {.name = "ShareFromHistory",
         .open = historyPage,
         .ready = [](Harness&, QWidget& s) { return shareButtonOf(s) != nullptr; },
         .start = [](Harness&, QWidget& s) { shareButtonOf(s)->click(); },
         .midway = [](Harness& h, QWidget&) { return h.heldSheet.asked > 0; },
         .land = [](Harness& h, QWidget&) { h.heldSheet.gate->set(); },
         .landed = [](Harness&, QWidget& s) { return !shareButtonOf(s)->isBusy(); }},
    };
    return table;
}

// How far into the work "mid work" leaves (the flat dice roll for 240 ms).
constexpr qint64 kMidWorkMs = 40;

enum class Moment { beforeFirstFrame, midWork, atItsEnd };
enum class Exit { deleted, escape, windowClosed };

struct Case {
    int row;
    Moment moment;
    Exit exit;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    for (int r = 0; r < static_cast<int>(rows().size()); ++r)
        for (Moment m : {Moment::beforeFirstFrame, Moment::midWork, Moment::atItsEnd})
            if (m != Moment::midWork || rows()[r].midway)
                for (Exit e : {Exit::deleted, Exit::escape, Exit::windowClosed})
                    out.push_back({r, m, e});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* moments[] = {"BeforeFirstFrame", "MidWork", "AtItsEnd"};
    static const char* exits[] = {"Deleted", "Escape", "WindowClosed"};
    const Case& c = info.param;
    return rows()[c.row].name + "_" + moments[static_cast<int>(c.moment)] + "_" +
           exits[static_cast<int>(c.exit)];
}

// Turns of the event loop until `done` holds (checked first); each turn runs what is pending.
bool pumpUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

class LeaveMidWork : public ::testing::TestWithParam<Case> {};

TEST_P(LeaveMidWork, NothingOfTheScreenRunsOnceItIsGone) {
    const Row& row = rows()[GetParam().row];
    const Moment moment = GetParam().moment;
    const Exit exit = GetParam().exit;
    Harness h;
    test::NavigatorWindow nav;
    QPointer<QWidget> screen = row.open(h);
    auto route = nav.navigator->push(screen);
    ASSERT_TRUE(nav.waitForDepth(2));
    ASSERT_TRUE(pumpUntil([&] { return row.ready(h, *screen); }, test::kHangMs)) << "never ready";

    h.started.start();
    row.start(h, *screen);
    switch (moment) {
        case Moment::beforeFirstFrame:
            // Started, and not a turn of the loop run since.
            if (row.midway) {
                ASSERT_TRUE(row.midway(h, *screen)) << "the work did not start";
            }
            break;
        case Moment::midWork:
            // Some turns of the loop in, the work still under way.
            ASSERT_TRUE(
                pumpUntil([&] { return h.sinceStart() >= kMidWorkMs && row.midway(h, *screen); },
                          test::kHangMs))
                << "the work was not under way " << kMidWorkMs << " ms in";
            break;
        case Moment::atItsEnd:
            if (row.land) {
                ASSERT_TRUE(pumpUntil([&] { return row.midway(h, *screen); }, test::kHangMs));
                row.land(h, *screen);
            }
            ASSERT_TRUE(pumpUntil([&] { return row.landed(h, *screen); }, test::kHangMs))
                << "the result never landed";
            break;
    }

    switch (exit) {
        case Exit::deleted:
            delete screen.data();
            break;
        case Exit::escape:
            // A page the work opened over the screen (the scout's wheel) goes first.
            for (int press = 0; press < 3 && nav.navigator->stillShown(screen); ++press) {
                const int depth = nav.navigator->depth();
                QWidget* top = nav.navigator->currentRoute();
                QWidget* focus = top->focusWidget();
                QTest::keyClick(focus ? focus : top, Qt::Key_Escape);
                ASSERT_EQ(nav.navigator->depth(), depth - 1) << "Escape left no route";
            }
            ASSERT_FALSE(nav.navigator->stillShown(screen));
            break;
        case Exit::windowClosed:
            nav.window.reset();
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int depthLeft = nav.window ? nav.navigator->depth() : 0;

    // What was in flight ends now, with its screen gone: it opens no page either.
    // It has ended when the screen is gone and no timer, pool job or queued write of it is left,
    // three turns of the loop in a row (a job's end is posted back to the loop).
    h.release();
    int idleTurns = 0;
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool idle = screen.isNull() && h.timers.idle() &&
                          QThreadPool::globalInstance()->activeThreadCount() == 0 &&
                          SerialQueue::runningJobs() == 0;
        idleTurns = idle ? idleTurns + 1 : 0;
        return idleTurns >= 3;
    })) << "the work never ended";
    EXPECT_TRUE(screen.isNull());
    if (nav.window) {
        EXPECT_EQ(nav.navigator->depth(), depthLeft);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, LeaveMidWork, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace vaylo
