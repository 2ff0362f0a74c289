// The handle through which a screen drives a dice stage, and the stage's fixed settings.
//
// An owner places one stage in its view (`createDice3dStage`, or an injected
// `Dice3dStageFactory`) and keeps one `Dice3dController`. The controller draws the ticket of
// every throw from its own secure entropy and hands it to the attached stage; the stage only
// presents it and reveals the ticket's value, never what its physics produced.
//
// The stage side is the `Dice3dStageBinding` interface: the real stage implements it, and a test
// puts a fake behind the controller (attach it with `attach`, call `notify` on its changes).
//
// Threading: UI thread only. Lifetime: a stage detaches itself when it ends; a disposed
// controller forwards nothing and sends no more notifications. A controller may outlive its
// stage and the other way round.
#pragma once

#include "app/tactile/dice_roll_outcome.h"
#include "app/tactile/dice_spec.h"
#include "app/tactile/die_kind.h"
#include "app/tactile/gesture.h"
#include "app/tactile/outcome_ticket.h"
#include "app/tactile/plans/dice_roll_trajectory.h"
#include "app/tactile/random_outcome_entropy.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <qcoro/qcorotask.h>
#include <QMargins>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The stage's phase. idle only before the first roll; busy in presim, rolling and settling.
enum class DicePhase { idle, presim, rolling, settling, revealed };

std::string toString(DicePhase phase);  // "_DicePhase.rolling"
inline bool isBusy(DicePhase phase) {
    return phase == DicePhase::presim || phase == DicePhase::rolling ||
           phase == DicePhase::settling;
}

// Messages of the stage's state errors (TactileStateError), for owners that tell them apart.
inline constexpr const char* kDiceNotMountedError = "3D dice are not mounted";
inline constexpr const char* kDiceStillLoadingError = "3D dice are still loading";
inline constexpr const char* kDiceDisposedDuringRollError = "3D dice disposed during roll";
inline constexpr const char* kDiceOtherSetRollingError = "3D dice are rolling another set";

// What the controller reaches of its attached stage.
class Dice3dStageBinding {
public:
    virtual ~Dice3dStageBinding() = default;

    // Starts a roll of spec that ends on the ticket's faces, and gives its pending result.
    // Throws TactileStateError kDiceStillLoadingError at the call while the scene is not ready.
    // While a roll of the same set is under way the pending result of that roll is given and
    // the ticket is dropped; a roll of another set meanwhile fails with
    // kDiceOtherSetRollingError. A stage that ends mid-roll fails the result with
    // kDiceDisposedDuringRollError.
    virtual QCoro::Task<DiceRollOutcome> roll(const DiceSpec& spec, const GestureStrength& gesture,
                                              bool reducedMotion,
                                              OutcomeTicket<DiceRollOutcome> ticket) = 0;
    // Switches to the set without rolling; dropped while the dice roll or settle.
    virtual void show(const DiceSpec& spec) = 0;
    // Puts the camera back to its default framing of the dice.
    virtual void resetView() = 0;
    // Holding the dice before a throw. Offsets are normalised over the stage: x from -1 (left)
    // to 1 (right), y from -1 (top) to 1 (bottom); larger values are clamped.
    virtual void beginPickup(QPointF offset) = 0;
    virtual void movePickup(QPointF offset) = 0;
    virtual void releasePickupForRoll() = 0;
    virtual void cancelPickup() = 0;

    virtual bool sceneReady() const = 0;
    virtual DicePhase phase() const = 0;
    virtual DiceSpec currentSpec() const = 0;
    // The last revealed outcome: the faces the dice show at rest.
    virtual std::optional<DiceRollOutcome> lastOutcome() const = 0;
    virtual bool pickupHolding() const = 0;
    virtual bool pickupReleased() const = 0;
};

class Dice3dController : public ChangeNotifier {
    Q_OBJECT
public:
    // Tickets from the system's secure source.
    explicit Dice3dController(QObject* parent = nullptr);
    // Tickets from a given entropy (tests script its sources).
    explicit Dice3dController(std::unique_ptr<RandomOutcomeEntropy> entropy,
                              QObject* parent = nullptr);
    ~Dice3dController() override;

    // Throws spec and gives the ticket's outcome when the stage reveals it. Without a stage the
    // result fails with kDiceNotMountedError and nothing is drawn. Without a gesture the tap
    // strength is used. See Dice3dStageBinding::roll for the stage's errors.
    QCoro::Task<DiceRollOutcome> roll(const DiceSpec& spec,
                                      std::optional<GestureStrength> gesture = std::nullopt,
                                      bool reducedMotion = false);

    // Forwarded to the attached stage; nothing without one or once disposed.
    void show(const DiceSpec& spec);
    void resetView();
    void beginPickup(QPointF offset);
    void movePickup(QPointF offset);
    void releasePickupForRoll();
    void cancelPickup();

    // What listeners read after a notification. Without a stage: not ready, idle, no outcome.
    bool isReady() const;
    DicePhase phase() const;
    bool isRolling() const { return isBusy(phase()); }
    std::optional<DiceRollOutcome> lastOutcome() const;
    bool pickupHolding() const;
    bool isMounted() const { return m_stage != nullptr; }

    // Stops forwarding and notifying for good. Idempotent.
    void dispose();
    bool isDisposed() const { return m_lifetime.ended(); }

    // Stage side. attach stores the stage and notifies; detach forgets it only when it is the
    // attached one (then notifies); notify tells the listeners unless disposed.
    void attach(Dice3dStageBinding* stage);
    void detach(Dice3dStageBinding* stage);
    void notify();
    Dice3dStageBinding* attachedStage() const { return m_stage; }
    RandomOutcomeEntropy& entropy() { return *m_entropy; }

private:
    // Ended by dispose(), the destructor's first step.
    LifetimeGuard m_lifetime;
    std::unique_ptr<RandomOutcomeEntropy> m_entropy;
    Dice3dStageBinding* m_stage = nullptr;
};

// The stage's settings, fixed per instance; an owner that rebuilds passes a whole new set to
// Dice3dStageView::setSettings and the stage reacts to what changed.
struct Dice3dStageSettings {
    Dice3dController* controller = nullptr;  // not owned; must outlive the stage or be replaced
    DiceSpec spec = DiceSpec::d6();
    bool antialias = false;      // 4x multisampled 3D surface
    bool centerFraming = false;  // keep the table centre horizontally instead of the dice
    double cameraDistanceScale = 1.0;
    double cameraTargetHeight = 1.0;
    double cameraElevationDegrees = 27.0;
    // Room colours, ARGB (only the low 24 bits reach the 3D scene).
    std::uint32_t tableColor = 0xFF0B5D3B;
    std::uint32_t backdropColor = 0xFF07110D;
    std::uint32_t accentColor = 0xFFFFC107;
    std::uint32_t rimColor = 0xFF5D4037;
    // The room's look: "neon", "volt", "midnight" and keys beginning "street_cash" change the
    // room; the roll screen passes room id ":" theme id ":" finish name.
    std::string lookKey;
    // A kind missing from the map takes the d6 entry, and without that 0xFF1565C0.
    std::map<DieKind, std::uint32_t> dieColors;
    bool reducedMotion = false;
    // The room's particles and props drift (they stand still under reduced motion). A small die
    // box inside a busy screen keeps them still: its picture rests between throws.
    bool roomDrift = true;
    QString semanticsLabel = QStringLiteral("Dice roller");

    std::function<void(const DiceImpactEvent&)> onImpact;  // each planned impact as replayed
    std::function<void(bool)> onReadyChanged;              // scene ready / new view loading
    std::function<void(bool)> onRollingChanged;            // busy or not
    std::function<void(const DiceRollOutcome&)> onResult;  // each revealed outcome

    // The dice roll screen's camera and surface values.
    static Dice3dStageSettings forRollScreen();
};

// The colour a stage gives a die of kind under settings' die colours.
std::uint32_t dieColorFor(const std::map<DieKind, std::uint32_t>& colors, DieKind kind);
// Same entries under the same keys.
bool dieColorMapsEqual(const std::map<DieKind, std::uint32_t>& a,
                       const std::map<DieKind, std::uint32_t>& b);

// The stage as a widget of its owner's view. Owners rebuild it through setSettings.
class Dice3dStageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSettings(Dice3dStageSettings settings) = 0;
    virtual const Dice3dStageSettings& settings() const = 0;
    // Draws the stage's picture scaled about its centre (an owner's pulse) without changing its
    // geometry; 1 is the picture as it is.
    virtual void setPictureScale(double scale) { Q_UNUSED(scale); }
    // How far in from each edge the owner's overlays cover the stage (logical pixels): resting
    // dice are framed inside what they leave free.
    virtual void setOverlayInsets(QMargins insets) { Q_UNUSED(insets); }
};

// Makes a stage for an owner; screens take one so their tests can put a fake stage in.
using Dice3dStageFactory =
    std::function<Dice3dStageView*(Dice3dStageSettings settings, QWidget* parent)>;

// The real stage: 3D where the machine can draw it, the flat fallback view otherwise. Its timers
// run on the owner's scheduler, which must outlive it.
Dice3dStageView* createDice3dStage(Scheduler& scheduler, Dice3dStageSettings settings,
                                   QWidget* parent);
// The real stage as a factory for owners that take one.
Dice3dStageFactory dice3dStageFactory(Scheduler& scheduler);

}  // namespace vaylo
