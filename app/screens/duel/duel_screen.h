// The duel tool: the user names two options, the options play one air-hockey rally against each
// other, and the option whose player scores wins the decision. Three phases in place: setup,
// game and winner.
//
// Records: decision_started ("duel", 2) on a valid DUEL, decision_completed with the wall-clock
// milliseconds from DUEL to the goal, one history entry {"duel", winner, [first, second]} per
// finished game, and decision_abandoned at stage "game" when the screen closes mid-game.
//
// Names are trimmed whenever they are used, and at most kChoiceTextLimit characters long; the
// winner is taken from the side that scored, so two identical names still give the right side's
// colours.
//
// Keyboard: each phase takes the focus when it comes up (the first name in setup, PLAY AGAIN in
// the winner view), so typing goes where the screen shows it will.
//
// Ownership: the services must outlive the screen. Threading: UI thread only.
#pragma once

#include "app/services/app_services.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLineEdit;

namespace vaylo {

class DuelGameView;
class DuelSetupView;
class DuelWinnerView;

class DuelScreen : public QWidget {
    Q_OBJECT
public:
    enum class Phase { setup, game, winner };
    static inline const QString kNeedNamesMessage = QStringLiteral("Both options need a name");

    // `seed` null: each game's serve comes from a fresh random seed.
    explicit DuelScreen(AppServices services, std::optional<std::uint64_t> seed = std::nullopt,
                        QWidget* parent = nullptr);
    ~DuelScreen() override;

    Phase phase() const { return m_phase; }
    QLineEdit* firstField() const { return m_first; }
    QLineEdit* secondField() const { return m_second; }
    DuelSetupView* setupView() const;
    DuelGameView* gameView() const;
    DuelWinnerView* winnerView() const;
    std::optional<QString> winner() const { return m_winner; }
    int hits() const { return m_hits; }
    double duration() const { return m_duration; }

    // The DUEL action.
    void startDuel();
    // The game's report.
    void onGameOver(bool firstOptionWon, int hits, double duration);
    // The PLAY AGAIN action.
    void playAgain();
    // BACK TO CHOICES, the back button and Escape: closes the screen.
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPhase();
    QString firstName() const;
    QString secondName() const;

    AppServices m_services;
    std::optional<std::uint64_t> m_seed;
    std::uint64_t m_games = 0;
    QLineEdit* m_first;
    QLineEdit* m_second;
    Phase m_phase = Phase::setup;
    std::optional<QString> m_winner;
    bool m_winnerIsFirst = true;
    int m_hits = 0;
    double m_duration = 0;
    std::optional<QDateTime> m_start;
    QPointer<QWidget> m_body;
};

}  // namespace vaylo
