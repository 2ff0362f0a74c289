// The bracket tool: settles a choice among 4, 8 or 16 options by a single-elimination
// tournament. Setup (the choices, the size, the presets), the battles match by match (a tap on a
// card, or a fate pick after a short battle) with the bracket map, and the champion with
// confetti, a fanfare and sharing. The screen switches between the three views as the model
// moves on and records the decision; the views are built by BracketSetupForm (which keeps the
// choices), buildBracketBattleView and buildBracketChampionView.
//
// Keyboard: a new match, a new round or the champion view rebuilds the view, and the focus stays
// where the user's next action is: on the same card or the fate button of the next match, on
// "Again" once the champion is decided, on "START BRACKET" back in setup. A click on no control
// gives the focus to the phase's main action (the same three), so the next Enter does it. The
// champion view's buttons ignore presses for a moment (PressGuard), as it comes up under quickly
// tapping fingers.
//
// Records: decision_started ("bracket", entrants) on start, decision_completed with the
// milliseconds since the start and one history entry {"bracket", champion, entries} when the
// champion is decided, decision_abandoned at stage "round_" + round when the screen closes
// during a battle.
//
// Ownership: the services must outlive the screen. Threading: UI thread only.
#pragma once

#include "app/screens/bracket/bracket_battle_card.h"
#include "app/screens/bracket/bracket_map_view.h"
#include "app/screens/bracket/bracket_model.h"
#include "app/screens/bracket/bracket_presets.h"
#include "app/screens/bracket/bracket_setup_form.h"
#include "app/services/app_services.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "toolkit/core/seeded_random.h"

#include <optional>

class QPlainTextEdit;
class QToolButton;

namespace vaylo {

class ConfettiEmitter;

class BracketScreen : public QWidget {
    Q_OBJECT
public:
    // `seed` null: a fresh random seed for the screen's generator.
    explicit BracketScreen(AppServices services, std::optional<std::uint64_t> seed = std::nullopt,
                           QWidget* parent = nullptr);
    ~BracketScreen() override;

    const BracketModel& model() const { return m_model; }
    QPlainTextEdit* choicesField() const { return m_setup->field(); }
    int targetSize() const { return m_setup->targetSize(); }
    std::optional<BracketPreset> activePreset() const { return m_setup->activePreset(); }
    QWidget* phaseView() const { return m_view; }
    BracketMapView* mapView() const { return m_map; }
    BracketBattleCard* card(bool right) const { return right ? m_right : m_left; }
    QPushButton* fateButton() const { return m_fate; }
    QWidget* startButton() const { return m_start; }
    QWidget* againButton() const { return m_again; }
    QToolButton* newBracketButton() const { return m_newBracket; }
    ConfettiEmitter* confetti() const { return m_confetti; }
    // The current match's heading, or an empty text outside a battle.
    QString heading() const;

    // Setup actions.
    QStringList parseOptions() const;
    void loadPreset(BracketPreset preset);
    void setTargetSize(int size);
    void pasteOptions();
    void shuffleEntries();
    void startBracket();
    // Battle actions.
    void advance(bool right);
    void letFatePick();
    void reset();
    void leave();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ViewKey {
        BracketPhase phase;
        int round;
        int match;
        bool operator==(const ViewKey&) const = default;
    };
    // Where the keyboard focus was in the view being replaced.
    enum class FocusRole { elsewhere, leftCard, rightCard, fateButton, otherInView };
    FocusRole focusRole() const;
    void restoreFocus(FocusRole role);
    // The control of the phase's main action: "START BRACKET", the left card, "Again".
    QWidget* mainAction() const;
    void onModelChanged();
    void onModelEvent(BracketEvent event);
    void recordChampion();
    void showView();
    QWidget* buildSetup();
    QWidget* buildBattle();
    QWidget* buildChampion();
    void updateBattling();
    void layoutChildren();
    void showMessage(const QString& message);

    AppServices m_services;
    SeededRandom m_random;
    BracketModel m_model;
    std::optional<QDateTime> m_startedAt;
    std::optional<ViewKey> m_shownKey;
    RunGuard::Token m_shownBracket;  // the bracket the shown view belongs to
    // The fate button had the focus when a battle disabled it: the view holds it meanwhile, and
    // the next match's fate button gets it back.
    bool m_fateFocusParked = false;

    BracketSetupForm* m_setup;
    QWidget* m_bar;
    QToolButton* m_newBracket;
    QPointer<QWidget> m_view;
    QPointer<BracketMapView> m_map;
    QPointer<BracketBattleCard> m_left;
    QPointer<BracketBattleCard> m_right;
    QPointer<QPushButton> m_fate;
    QPointer<QWidget> m_vs;
    QPointer<QWidget> m_start;
    QPointer<QWidget> m_again;
    ConfettiEmitter* m_confetti;
};

}  // namespace vaylo
