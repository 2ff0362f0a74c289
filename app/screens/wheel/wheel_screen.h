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
// Ownership: the services outlive the screen; the screen owns its controller, stage, face
// materials and texture and releases them when it closes. Threading: UI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "toolkit/core/seeded_random.h"

#include "app/game/wheel3d_records.h"
#include "app/services/app_services.h"
#include "app/widgets/wheel3d/wheel3d_controller.h"
#include "app/widgets/wheel3d/wheel3d_stage.h"
#include "scene3d/material.h"
#include "scene3d/texture.h"
#include "toolkit/base/lifetime_guard.h"

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vaylo {

class AnalyticsService;
class AudioService;
class Clock;
class CosmeticService;
class HistoryService;
class ImpactBurst;
class JuiceConfetti;
class JuiceTitle;
class MatrixVortex;
class PulseGlow;
class Scheduler;
class ShareCardService;
class SwapTransition;
class TactileGestureCue;
class TactileGestureCueController;
class WheelWinnerBanner;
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
    static constexpr int kMaxOptions = 32;
    static constexpr int kMinOptions = 2;
    static constexpr double kMatrixTriggerSpeed = 7;
    static constexpr int kReadyHintDelayMs = 700;
    static inline const QString kScreenTitle = QStringLiteral("Spin the Wheel");
    static inline const QString kNeedsOptionsText = QStringLiteral("ADD AT LEAST TWO CHOICES");
    static inline const QString kRemoveWinnerText = QStringLiteral("Remove winner after spin");

    // An empty `options` list starts with 4 to 6 random catalogue names.
    WheelScreen(AppServices services, QStringList options, QString decisionType,
                WheelScreenSettings settings = {}, QWidget* parent = nullptr);
    ~WheelScreen() override;

    static bool shouldTriggerMatrix(double angularVelocity);
    // Times in microseconds.
    static bool shouldEmitDetentHaptic(qint64 nowUs, std::optional<qint64> lastUs, double energy);
    static bool isWideLayout(double width, double height);

    const QStringList& options() const { return m_options; }
    const QString& decisionType() const { return m_decisionType; }
    std::optional<QString> winner() const { return m_winner; }
    std::optional<int> winnerIndex() const { return m_winnerIndex; }
    const Wheel3dOutcome& nextOutcome() const { return m_nextOutcome; }
    bool isBusy() const;
    bool removeWinnerAfterSpin() const { return m_removeWinnerAfterSpin; }
    void setRemoveWinnerAfterSpin(bool on);
    int pointerIndex() const { return m_pointerIndex; }
    bool matrixActive() const { return m_matrixActive; }
    std::int64_t confettiTrigger() const { return m_confettiTrigger; }
    bool decisionRunning() const { return m_spinStartedAt.has_value(); }
    bool isWide() const { return m_wide; }
    Wheel3dController& controller() const { return *m_controller; }
    Wheel3dStageView* stage() const { return m_stage; }
    SeededRandom& random() { return m_random; }
    // The face: one material per option, and the texture once painted.
    const std::vector<scene3d::MaterialPtr>& faceMaterials() const { return m_faceMaterials; }
    const std::shared_ptr<scene3d::Texture>& faceTexture() const { return m_faceTexture; }
    TactileGestureCueController& gestureCueController() const { return *m_gestureCue; }
    TactileGestureCue* gestureCue() const { return m_cue; }
    MatrixVortex* matrixVortex() const { return m_vortex; }
    // The boxes that swap the ready card and the winner banner.
    SwapTransition* panelTop() const { return m_panelTop; }
    SwapTransition* areaBottom() const { return m_areaBottom; }
    // The title and detail line of the share card.
    QString shareTitle() const;
    QString shareDetail() const;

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
    void layoutContent();
    void refresh();
    void applyTabOrder();
    QWidget* nextActionFocus() const;
    void rebuildOptionRows();
    void refreshStage();
    Wheel3dStageParams stageParams();
    void syncWheelOptions();
    void prepareFaceMaterials();
    void invalidateFaceTexture();
    void settleTextureSize();
    void retireAfterRendererFrames(std::function<void()> action);
    Wheel3dOutcome randomOutcome();
    const CosmeticTheme& theme() const;
    QColor tertiary() const;
    qint64 nowUs() const;
    void goBack();
    void syncVortex();

    void onWheelMotionChanged(Wheel3dMotionPhase phase);
    void onWheelDetent(const Wheel3dDetentEvent& event);
    void onWheelSettled(const Wheel3dSettleEvent& event);
    void onWheelReadyChanged(bool ready);
    void showWinner(int index);
    void removeWinnerIfNeeded();
    void dismissWinner();
    void refreshWinnerSwaps(const QColor& colour, bool busy);
    WheelWinnerBanner* currentBanner() const;

    QStringList m_options;
    QString m_decisionType;
    AppServices m_services;
    WheelScreenSettings m_settings;
    const Clock& m_clock;
    Scheduler& m_scheduler;
    std::unique_ptr<Wheel3dController> m_controller;
    SeededRandom m_random;
    std::int64_t m_confettiTrigger = 0;
    std::int64_t m_burstTrigger = 0;
    int m_pointerIndex = 0;
    Wheel3dOutcome m_nextOutcome;
    std::optional<qint64> m_spinStartedAt;  // µs
    bool m_removeWinnerAfterSpin = false;
    std::optional<QString> m_winner;
    std::optional<int> m_winnerIndex;
    std::shared_ptr<scene3d::Texture> m_faceTexture;
    std::vector<scene3d::MaterialPtr> m_faceMaterials;
    std::uint64_t m_materialRevision = 0;
    // A face repaint applies only while its run is current: a newer repaint or the screen's
    // disposal drops it.
    LifetimeGuard m_faceRuns;
    bool m_faceSizeKnown = false;
    bool m_workshopOpen = false;
    int m_faceTextureSize = 1024;
    bool m_matrixActive = false;
    TactileGestureCueController* m_gestureCue = nullptr;
    std::optional<qint64> m_lastTickAt;
    std::optional<qint64> m_lastDetentHapticAt;
    bool m_wide = false;
    bool m_disposing = false;
    // The focused control went away in an edit: the next refresh focuses the next action.
    bool m_pendingFocusMove = false;

    // View.
    QToolButton* m_back = nullptr;
    JuiceTitle* m_title = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_wheelArea = nullptr;
    QWidget* m_panel = nullptr;
    PulseGlow* m_glow = nullptr;
    QWidget* m_stageBox = nullptr;
    QPointer<Wheel3dStageView> m_stage;
    QWidget* m_backdrop = nullptr;
    QLabel* m_needsOptions = nullptr;
    ImpactBurst* m_burst = nullptr;
    QWidget* m_readout = nullptr;
    // Ready card or winner banner at the top of the panel (wide); winner banner or nothing at
    // the bottom of the wheel area (narrow).
    SwapTransition* m_panelTop = nullptr;
    SwapTransition* m_areaBottom = nullptr;
    std::optional<bool> m_swapsFilledWide;  // the layout the two boxes were last filled for
    QLabel* m_counter = nullptr;
    std::vector<QToolButton*> m_tools;
    QCheckBox* m_switch = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<QToolButton*> m_removeButtons;
    JuiceConfetti* m_confetti = nullptr;
    TactileGestureCue* m_cue = nullptr;
    MatrixVortex* m_vortex = nullptr;
};

}  // namespace vaylo
