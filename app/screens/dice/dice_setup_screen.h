// The dice set builder: quick sets, a custom mix of up to six dice of four kinds, the die finish
// and the room; from here the user throws the set or starts one of the two street games. Opened
// from the home hub it pushes the dice roller; opened by the roller (return mode) it closes with
// the chosen DiceSetupSelection instead (a std::optional<DiceSetupSelection> in the route's
// result; the back action gives none).
//
// Layout: wide (840 or more) shows the builder and the games panel side by side, each with its
// own scroll; narrow stacks them in one scroll with the THROW / USE button in a bar at the bottom.
//
// Threading: UI thread only. Ownership: the services must outlive the screen.
#pragma once

#include "app/game/dice_game_mode.h"
#include "app/screens/dice/dice_setup_model.h"
#include "app/services/app_services.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

namespace vaylo {

class CosmeticService;
class JuiceButton;

// What the roller is opened with.
struct DiceRollRequest {
    DiceGameMode mode = DiceGameMode::custom;
    std::optional<DiceSpec> spec;                  // custom mode only
    const DiceEnvironment* environment = nullptr;  // one of diceEnvironments()
    DiceFinish finish = DiceFinish::classicWhite;
};

// Builds the roller page for a request.
using DiceRollScreenFactory = std::function<QWidget*(const DiceRollRequest&)>;

class DiceSetupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 840;
    static constexpr int kReturnMaxWidth = 640;

    struct Options {
        std::optional<DiceSpec> initialSpec;
        std::optional<DiceFinish> initialFinish;
        const DiceEnvironment* initialEnvironment = nullptr;
        bool returnSelection = false;
    };

    DiceSetupScreen(AppServices services, DiceRollScreenFactory makeRollScreen, Options options,
                    QWidget* parent = nullptr);
    ~DiceSetupScreen() override;

    const DiceSetupModel& model() const { return m_model; }
    bool returnSelection() const { return m_returnSelection; }
    bool isWide() const { return m_wide; }

    void selectPreset(const DicePreset& preset);
    void changeCount(DieKind kind, int delta);
    void chooseFinish(DiceFinish finish);
    void chooseEnvironment(const DiceEnvironment& room);
    // THROW / USE.
    QCoro::Task<> openCustomRoller();
    QCoro::Task<> openGame(DiceGameMode mode);

    // The requests sent to the roller by openGame and openCustomRoller.
    static DiceRollRequest gameRequest(DiceGameMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildBody();
    QWidget* buildActionButton(QWidget* parent);
    QWidget* buildComposer(bool compact);
    QWidget* buildGames(bool compact);
    void refresh();
    void goBack();

    AppServices m_services;
    DiceRollScreenFactory m_makeRollScreen;
    DiceSetupModel m_model;
    bool m_returnSelection;
    bool m_wide = false;
    bool m_built = false;

    QWidget* m_body = nullptr;
    QBoxLayout* m_bodyLayout = nullptr;
    QPointer<QWidget> m_content;
    // Widgets of the current build that follow the model.
    std::vector<std::pair<const DicePreset*, QAbstractButton*>> m_chips;
    std::map<DieKind, QAbstractButton*> m_addButtons;
    std::map<DieKind, QAbstractButton*> m_removeButtons;
    std::map<DieKind, QLabel*> m_countLabels;
    std::map<DiceFinish, QAbstractButton*> m_finishButtons;
    std::vector<QWidget*> m_roomTiles;
    QLabel* m_totalLabel = nullptr;
    std::vector<JuiceButton*> m_actionButtons;
};

}  // namespace vaylo

Q_DECLARE_METATYPE(std::optional<vaylo::DiceSetupSelection>)
