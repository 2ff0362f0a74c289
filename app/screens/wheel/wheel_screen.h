// The decision wheel: up to 32 text options as the slices of a 3D wheel. The winner of each spin
// is drawn before the wheel moves and handed to the stage, whose spin model brings that slice to
// rest under the pointer; the screen only reacts to what the stage reports (detents, phase
// changes, the settle). A targeted settle shows the winner, celebrates, writes one history entry
// and the decision analytics, and offers share, spin-again and, for openers that want it, accept.
//
// While the wheel is busy (dragged, coasting or settling) no option edit, removal, switch change
// or winner action reaches it: the controls are disabled and every operation checks again when
// it runs, so a slice change never meets a moving rotor.
//
// The screen wires its parts together: the options (wheel_options.h), the spin flow
// (wheel_spin_flow.h), the decision reports (wheel_decision_reports.h), the spin's sounds
// (wheel_spin_feedback.h), the face (wheel_face.h), and the view's wheel area, option panel,
// winner slots, effects and spin hint, laid out by wheel_screen_layout.h. Each part owns its
// state; the screen passes the stage's reports and the user's actions on to them and rebuilds
// the view after every change.
//
// Ownership: the services outlive the screen; the screen owns its controller, stage, face
// materials and texture and releases them when it closes. Threading: UI thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/game/wheel3d_records.h"
#include "app/screens/wheel/wheel_area.h"
#include "app/screens/wheel/wheel_decision_reports.h"
#include "app/screens/wheel/wheel_effects.h"
#include "app/screens/wheel/wheel_face.h"
#include "app/screens/wheel/wheel_options.h"
#include "app/screens/wheel/wheel_options_panel.h"
#include "app/screens/wheel/wheel_spin_feedback.h"
#include "app/screens/wheel/wheel_spin_flow.h"
#include "app/screens/wheel/wheel_spin_hint.h"
#include "app/screens/wheel/wheel_winner_slots.h"
#include "app/services/app_services.h"
#include "app/widgets/wheel3d/wheel3d_controller.h"
#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/material.h"
#include "scene3d/texture.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/core/seeded_random.h"

#include <qcoro/qcorotask.h>

class QToolButton;

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class CosmeticService;
class HistoryService;
class JuiceTitle;
class Scheduler;
class ShareCardService;
class SwapTransition;
class TactileGestureCue;
class TactileGestureCueController;
struct CosmeticTheme;

class WheelScreen;

struct WheelScreenSettings {
    // When given, the winner banner's main button accepts the winner ("GO").
    std::function<void(const QString& winner)> onAcceptWinner;
    std::optional<QString> title;          // of the share card
    std::optional<QString> shareSubtitle;  // detail line of the share card
    // Builds the stage for the screen (null: the 3D stage).
    std::function<Wheel3dStageView*(Wheel3dController&, Wheel3dStageParams, QWidget* parent)>
        makeStage;
    // Shows the option workshop over the screen and adds what the user chose; runs while the
    // 3D stage is replaced by its backdrop. Null: the "Add Option" button is not offered.
    std::function<QCoro::Task<>(WheelScreen&)> optionWorkshop;
    // Seed of the screen's generator (none: from the system).
    std::optional<std::uint64_t> seed;
};

class WheelScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxOptions = WheelOptions::kMaxOptions;
    static constexpr int kMinOptions = WheelOptions::kMinOptions;
    static constexpr double kMatrixTriggerSpeed = WheelEffects::kMatrixTriggerSpeed;
    static constexpr int kReadyHintDelayMs = WheelSpinHint::kReadyHintDelayMs;
    static inline const QString kScreenTitle = QStringLiteral("Spin the Wheel");
    static inline const QString& kNeedsOptionsText = WheelArea::kNeedsOptionsText;
    static inline const QString& kRemoveWinnerText = WheelOptionsPanel::kRemoveWinnerText;

    // An empty `options` list starts with 4 to 6 random catalogue names.
    WheelScreen(AppServices services, QStringList options, QString decisionType,
                WheelScreenSettings settings = {}, QWidget* parent = nullptr);
    ~WheelScreen() override;

    static bool shouldTriggerMatrix(double angularVelocity) {
        return WheelEffects::shouldTriggerMatrix(angularVelocity);
    }
    // Times in microseconds.
    static bool shouldEmitDetentHaptic(qint64 nowUs, std::optional<qint64> lastUs, double energy) {
        return WheelSpinFeedback::shouldEmitDetentHaptic(nowUs, lastUs, energy);
    }
    static bool isWideLayout(double width, double height);

    const QStringList& options() const { return m_options.list(); }
    const QString& decisionType() const { return m_reports.decisionType(); }
    std::optional<QString> winner() const { return m_flow.winner(); }
    std::optional<int> winnerIndex() const { return m_flow.winnerIndex(); }
    const Wheel3dOutcome& nextOutcome() const { return m_flow.nextOutcome(); }
    bool isBusy() const;
    bool removeWinnerAfterSpin() const { return m_options.removeWinnerAfterSpin(); }
    void setRemoveWinnerAfterSpin(bool on);
    int pointerIndex() const { return m_flow.pointerIndex(); }
    bool matrixActive() const { return m_effects.matrixActive(); }
    std::int64_t confettiTrigger() const { return m_effects.confettiTrigger(); }
    bool decisionRunning() const { return m_reports.decisionRunning(); }
    bool isWide() const { return m_wide; }
    Wheel3dController& controller() const { return *m_controller; }
    Wheel3dStageView* stage() const { return m_area->stage(); }
    SeededRandom& random() { return m_flow.random(); }
    // The face: one material per option, and the texture once painted.
    const std::vector<scene3d::MaterialPtr>& faceMaterials() const { return m_face.materials(); }
    const std::shared_ptr<scene3d::Texture>& faceTexture() const { return m_face.texture(); }
    TactileGestureCueController& gestureCueController() const { return m_hint.controller(); }
    TactileGestureCue* gestureCue() const { return m_hint.cue(); }
    MatrixVortex* matrixVortex() const { return m_effects.vortex(); }
    // The boxes that swap the ready card and the winner banner.
    SwapTransition* panelTop() const { return m_winnerSlots.panelTop(); }
    SwapTransition* areaBottom() const { return m_winnerSlots.areaBottom(); }
    // The title and detail line of the share card.
    QString shareTitle() const { return m_reports.shareTitle(); }
    QString shareDetail() const { return m_reports.shareDetail(m_options.count()); }

    // Option edits; each does nothing while the wheel is busy and clears a winner on show.
    bool editOptions(const std::function<void(QStringList&)>& edit);
    void removeOption(int index);
    void shuffleOptions();
    void sortOptions();
    void clearAll();
    QCoro::Task<> pasteFromClipboard();
    // Replaces the stage by its backdrop while the workshop is up (and brings it back).
    void setWorkshopOpen(bool open);
    QCoro::Task<> openOptionWorkshop();
    // Lapses as the screen's destruction begins; checked by work that outlives a wait.
    LifetimeGuard::Token lifetime() const { return m_lifetime.token(); }

    // Winner actions; nothing while busy or without a winner.
    void spinAgain();
    void acceptWinner();
    void shareWinner();
    QCoro::Task<QImage> captureWheel();

    // Paints the face for the current options; completes when it is applied (or dropped as
    // stale).
    QCoro::Task<> rebuildFaceTexture();

signals:
    void faceTextureApplied();
    void winnerShown(const QString& winner);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void refresh();
    void layoutContent();
    void applyTabOrder();
    QWidget* nextActionFocus() const;
    void syncWheelOptions();
    void rebuildOptionRows();
    void refreshStage();
    Wheel3dStageParams stageParams();
    WheelWinnerBanner::Actions winnerActions();
    WheelWinnerBanner* currentBanner() const;
    const CosmeticTheme& theme() const;
    QColor tertiary() const;
    void syncVortex();
    void goBack();

    void onWheelMotionChanged(Wheel3dMotionPhase phase);
    void onWheelDetent(const Wheel3dDetentEvent& event);
    void onWheelSettled(const Wheel3dSettleEvent& event);
    void onWheelReadyChanged(bool ready);
    void showWinner(int index);
    void dismissWinner();

    AppServices m_services;
    WheelScreenSettings m_settings;
    // State.
    WheelOptions m_options;
    std::unique_ptr<Wheel3dController> m_controller;
    WheelSpinFlow m_flow;
    WheelDecisionReports m_reports;
    WheelSpinFeedback m_feedback;
    WheelFace m_face;
    bool m_workshopOpen = false;
    bool m_wide = false;
    bool m_disposing = false;
    // View.
    QToolButton* m_back = nullptr;
    JuiceTitle* m_title = nullptr;
    QWidget* m_content = nullptr;
    WheelArea* m_area = nullptr;
    WheelOptionsPanel* m_panel = nullptr;
    WheelWinnerSlots m_winnerSlots;
    WheelEffects m_effects;
    WheelSpinHint m_hint;
    // Ended first thing in the destructor; checked after every wait.
    LifetimeGuard m_lifetime;
};

}  // namespace vaylo
