// Drives the real screens into the states a user reaches by playing them: a duel won, a bracket
// to its champion, a Gridlet solved, a Rozar Izide cache cleared, a Dazod Avuzod race won or
// lost, and the Rizoz Azaz quest with scripted dice. Time passes through `pass` (a virtual
// clock's advance, or a real wait), so the same steps serve tests on either. Each returns
// whether the state was reached.
#pragma once

#include "app/screens/bracket/bracket_screen.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/dice/dice_setup_screen.h"
#include "app/screens/duel/duel_screen.h"
#include "app/screens/games/dazod_avuzod/lucky_ladder_race_screen.h"
#include "app/screens/games/dazod_avuzod/race_die.h"
#include "app/screens/games/gridlet/gridlet_screen.h"
#include "app/screens/games/rizoz_azaz/quest_roll_screen.h"
#include "app/screens/games/rizoz_azaz/quest_views.h"
#include "app/screens/games/rozar_izide/match_cache_board.h"
#include "app/screens/games/rozar_izide/match_cache_screen.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "tests/dice_screens/fake_dice_stage.h"
#include "tests/quest_screen/scripted_quest_options.h"
#include "tests/shell/tool_services.h"
#include "tests/support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vaylo {
class Navigator;
}

namespace vaylo::test {

using PassTime = std::function<void(qint64 ms)>;

// Passes time in steps of 50 until `done`; `limitMs` of it only ends a run that hangs.
inline bool passUntil(const PassTime& pass, const std::function<bool()>& done,
                      int limitMs = kHangMs) {
    for (int waited = 0; !done(); waited += 50) {
        if (waited >= limitMs)
            return false;
        pass(50);
    }
    return true;
}

// A state row's world: the tool services (the games on the virtual clock, so a whole race or
// quest plays out at once) and the navigator the screen is pushed on.
struct StateContext {
    ToolServices services;
    Navigator* nav = nullptr;

    AppServices playedGames() { return services.services; }
    PassTime virtualTime() {
        return [this](qint64 ms) {
            services.clock.advance(ms);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
        };
    }
    static PassTime realTime() {
        return [](qint64 ms) { QTest::qWait(int(ms)); };
    }
};

// A row's name as a test name: letters and digits kept, everything else '_'.
inline std::string testName(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

inline bool duelToGame(DuelScreen& screen) {
    screen.firstField()->setText(QStringLiteral("Tea"));
    screen.secondField()->setText(QStringLiteral("Coffee"));
    screen.startDuel();
    QApplication::processEvents();
    return screen.phase() == DuelScreen::Phase::game;
}

// The game's end as the rally reports it: the first option scored.
inline bool duelToWinner(DuelScreen& screen) {
    if (!duelToGame(screen))
        return false;
    screen.onGameOver(true, 7, 12.5);
    QApplication::processEvents();
    return screen.phase() == DuelScreen::Phase::winner;
}

inline bool bracketToBattle(BracketScreen& screen, int size = 4) {
    QStringList names = {QStringLiteral("Lucky seat"), QStringLiteral("Heads up"),
                         QStringLiteral("Seafood"),    QStringLiteral("Royal Velvet"),
                         QStringLiteral("Tacos"),      QStringLiteral("Ramen"),
                         QStringLiteral("Pizza"),      QStringLiteral("Sushi")};
    screen.choicesField()->setPlainText(names.mid(0, size).join(QLatin1Char('\n')));
    screen.setTargetSize(size);
    screen.startBracket();
    QApplication::processEvents();
    return screen.model().phase() == BracketPhase::battle;
}

// Through the later rounds: the left card wins every match until the final.
inline bool bracketToFinal(BracketScreen& screen, const PassTime& pass) {
    if (!bracketToBattle(screen))
        return false;
    for (int match = 0; match < 2; ++match) {
        if (!passUntil(pass, [&] { return !screen.model().isBattling(); }))
            return false;
        screen.advance(false);
    }
    return passUntil(pass, [&] { return !screen.model().isBattling(); }) &&
           screen.model().round() == 2;
}

inline bool bracketToChampion(BracketScreen& screen, const PassTime& pass) {
    if (!bracketToFinal(screen, pass))
        return false;
    screen.advance(true);
    return passUntil(pass, [&] { return screen.model().phase() == BracketPhase::complete; });
}

// Every empty cell filled by hints.
inline bool solveGridlet(GridletScreen& screen, const PassTime& pass) {
    // The first puzzle is dealt once the page shows.
    if (!QTest::qWaitFor([&] { return screen.board().hasPuzzle(); }, test::kHangMs))
        return false;
    // Each empty cell selected and hinted, as a player asks for the answer cell by cell.
    for (int i = 0; i < screen.board().cellCount() && !screen.board().completed(); ++i) {
        if (screen.board().entries()[std::size_t(i)] != 0 || screen.board().isLocked(i))
            continue;
        screen.selectCell(i);
        screen.hint();
    }
    pass(300);
    return screen.board().completed();
}

// Every pair turned, one pair a move.
inline bool clearMatchCache(MatchCacheScreen& screen, const PassTime& pass) {
    const std::vector<MatchToken>& deck = screen.board().deck();
    std::map<QString, std::vector<int>> pairs;
    for (int i = 0; i < int(deck.size()); ++i)
        pairs[deck[std::size_t(i)].id].push_back(i);
    for (const auto& pair : pairs) {
        const std::vector<int>& cards = pair.second;
        if (cards.size() != 2)
            return false;
        screen.tapCard(cards[0]);
        screen.tapCard(cards[1]);
        if (!passUntil(pass, [&] { return screen.board().matched().count(cards[1]) == 1; }))
            return false;
    }
    pass(300);
    return screen.board().cleared();
}

// A race die without 3D whose every throw shows what `face` gives.
class ScriptedRaceDie final : public QWidget, public RaceDie {
public:
    ScriptedRaceDie(std::function<int()> face, QWidget* parent)
        : QWidget(parent), m_face(std::move(face)) {}
    QWidget* view() override { return this; }
    bool isReady() const override { return true; }
    QCoro::Task<int> roll(GestureStrength, bool) override { co_return m_face(); }
    void beginPickup(QPointF) override {}
    void movePickup(QPointF) override {}
    void releasePickupForRoll() override {}
    void cancelPickup() override {}
    void resetView() override {}

private:
    std::function<int()> m_face;
};

// A race screen whose player throws fives (and wins) or ones (and loses), Fate the other.
inline LuckyLadderRaceScreen* scriptedRace(AppServices services, bool playerWins) {
    auto screen = std::make_shared<LuckyLadderRaceScreen*>(nullptr);
    auto face = [screen, playerWins] {
        const bool player = (*screen)->race().turn() == RaceActor::player;
        return player == playerWins ? 5 : 1;
    };
    *screen = new LuckyLadderRaceScreen(
        std::move(services),
        [face](QWidget* parent) -> std::unique_ptr<RaceDie> {
            return std::make_unique<ScriptedRaceDie>(face, parent);
        },
        21);
    return *screen;
}

// Taps the die round after round until the race ends.
inline bool finishRace(LuckyLadderRaceScreen& screen, const PassTime& pass) {
    for (int round = 0; round < 40 && !screen.race().finished(); ++round) {
        if (!passUntil(pass, [&] { return screen.dieAvailable(); }))
            return false;
        screen.handleDieTap();
        pass(100);
        if (!passUntil(pass, [&] { return !screen.race().rolling(); }))
            return false;
    }
    pass(300);
    return screen.race().finished();
}

// A cee-lo roller on a table without 3D whose throws show the faces a test reveals.
inline DiceRollScreen* ceeLoRoller(AppServices services) {
    DiceRollRequest request;
    request.mode = DiceGameMode::ceeLo;
    return new DiceRollScreen(std::move(services), request, {.makeStage = &FakeDiceStage::make});
}

inline FakeDiceStage* tableOf(QWidget& screen) {
    return screen.findChild<FakeDiceStage*>();
}

// The game started with the main button, as a user does, and one throw showing `faces`.
inline bool ceeLoThrow(DiceRollScreen& screen, std::vector<int> faces) {
    FakeDiceStage* table = tableOf(screen);
    auto* roll = screen.findChild<QAbstractButton*>(QStringLiteral("dice_roll_button"));
    if (!table || !roll)
        return false;
    table->setReady(true);
    QApplication::processEvents();
    roll->click();
    QApplication::processEvents();
    if (!screen.session().rolling())
        return false;
    table->reveal(std::move(faces));
    QApplication::processEvents();
    return screen.session().hasResult();
}

// The quest's dice table: the stage of its dice panel, when the run shows one.
inline FakeDiceStage* questTable(QuestRollScreen& screen) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen.dicePanel() ? dynamic_cast<FakeDiceStage*>(screen.dicePanel()->stageView())
                              : nullptr;
}

// One turn of the quest with scripted dice: the run started, the hero's face and the foe's
// threat shown.
inline bool questTurn(QuestRollScreen& screen, const PassTime& pass, int heroFace = 2,
                      int threat = 1) {
    if (screen.phase() == QuestRollScreen::Phase::setup)
        screen.start();
    pass(50);
    if (!questTable(screen) || screen.phase() != QuestRollScreen::Phase::running)
        return false;
    questTable(screen)->setReady(true);
    pass(50);
    if (!screen.canRoll())
        return false;
    screen.dicePanel()->tap();
    pass(50);
    questTable(screen)->reveal({heroFace});
    if (!passUntil(pass, [&] { return questTable(screen)->rolls.size() == 2; }))
        return false;
    questTable(screen)->reveal({threat});
    return passUntil(pass, [&] { return !screen.rolling() && screen.canRoll(); });
}

// One round of the race: the player's throw and Fate's, the board walked.
inline bool raceRound(LuckyLadderRaceScreen& screen, const PassTime& pass) {
    if (!passUntil(pass, [&] { return screen.dieAvailable(); }))
        return false;
    screen.handleDieTap();
    pass(100);
    return passUntil(pass, [&] { return !screen.race().rolling(); }) &&
           screen.race().rolls(RaceActor::player) == 1 && !screen.race().finished();
}

}  // namespace vaylo::test
