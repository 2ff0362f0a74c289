/*
 * Frames the 3D dice stage in a scene box and stacks layers over it: room tint, atmosphere, impact
 * burst, glyph storm, vortex and toss guide, then a badge, a reset-view button and a hint line. An
 * event filter on the stage, and on every child widget it gains, turns mouse and touch input into
 * tossEvent signals in scene-box coordinates, while every event still reaches the stage. showState
 * pushes the session's current look into the layers. layoutSceneOverlays runs on each scene-box
 * resize: it places everything and tells the stage which margins the overlays cover. The session
 * and toss input are held by reference and must outlive the arena.
 */
#include "app/screens/dice/dice_roll_arena.h"

#include "app/screens/dice/dice_roll_session.h"
#include "app/screens/dice/dice_ui.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/decorative_overlay.h"
#include "app/widgets/dice3d/dice_glyph_storm.h"
#include "app/widgets/dice3d/dice_room_atmosphere.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/stage_hint.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTouchEvent>

#include "toolkit/core/debug_log.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

using dice_ui::argb;
using dice_ui::plainLabel;
using dice_ui::qs;

// The box the stage fills: the scene's coordinates for the toss and the capture.
class DiceRollArena::SceneBox : public QWidget {
public:
    // Only the arena's overlay layout hangs on this box's size.
    SceneBox(DiceRollArena* arena, QWidget* parent) : QWidget(parent), m_arena(arena) {
        setObjectName(QStringLiteral("dice_scene"));
    }

protected:
    // Every size change of the box places the stage, the layers and the corner widget again,
    // resets the stage's overlay insets and emits sceneResized.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_arena->layoutSceneOverlays();
    }

private:
    DiceRollArena* m_arena;
};

// The room's backdrop over the stage, faint and tinted with the room's accent.
class DiceRollArena::RoomTint : public DecorativeOverlay {
public:
    // Reads the session when it paints. It repaints only when showState calls update on it.
    RoomTint(const DiceRollSession& session, QWidget* parent)
        : DecorativeOverlay(parent), m_session(session) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiceRollSession& m_session;
};

// The aim line, arrowhead and dot while the dice are held, and the power badge.
class DiceRollArena::PickupTossGuide : public DecorativeOverlay {
public:
    // Reads the arena's toss input, and keeps its badge clear of the arena's badge and reset
    // button.
    PickupTossGuide(const DiceRollArena& arena, QWidget* parent)
        : DecorativeOverlay(parent), m_arena(arena) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiceRollArena& m_arena;
};

// Children of the scene box are created in stacking order: stage, tint, atmosphere, burst, storm,
// vortex, guide, then badge, reset button and hint. A scene-box resize can run layoutSceneOverlays
// before the last three exist, which is why that method checks them for null.
DiceRollArena::DiceRollArena(const DiceRollSession& session, const DiceTossInput& toss,
                             const Dice3dStageFactory& makeStage, Dice3dStageSettings settings,
                             QWidget* parent)
    : QWidget(parent), m_session(session), m_toss(toss) {
    setObjectName(QStringLiteral("dice_arena"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_sceneBox = new SceneBox(this, this);
    layout->addWidget(m_sceneBox);

    // The copy is taken before the settings move into the factory, so applyStageSettings can
    // compare against what the stage was built with.
    m_appliedSettings = settings;
    m_stage = makeStage(std::move(settings), m_sceneBox);
    m_stage->setObjectName(QStringLiteral("dice_stage"));
    // Only the stage and its descendants are filtered. The overlays are later siblings of the
    // stage, not its children, so their events are not watched.
    watchStageInput(m_stage);

    m_tint = new RoomTint(m_session, m_sceneBox);
    m_atmosphere = new DiceRoomAtmosphere(m_sceneBox);
    DecorativeOverlay::markDecorative(m_atmosphere);
    // The burst's colour starts as the room's accent and it lasts 760 ms. showState recolours it,
    // and showImpact moves and triggers it.
    m_burst = new ImpactBurst(m_sceneBox, 0, argb(m_session.environment().accentColor), {0, 0},
                              std::chrono::milliseconds(760));
    m_storm = new DiceGlyphStorm(m_sceneBox);
    DecorativeOverlay::markDecorative(m_storm);
    m_vortex = new MatrixVortex(m_sceneBox);
    m_vortex->setDirection(1);
    // The vortex stays hidden until showState finds that the theme shows it.
    m_vortex->hide();
    DecorativeOverlay::markDecorative(m_vortex);
    // The guide reads the toss input and the badge and reset-button geometry only when it paints,
    // so it needs no state of its own.
    m_guide = new PickupTossGuide(*this, m_sceneBox);

    m_badge = new QWidget(m_sceneBox);
    m_badge->setObjectName(QStringLiteral("dice_arena_badge"));
    m_badge->setAttribute(Qt::WA_StyledBackground);
    m_badge->setStyleSheet(
        QStringLiteral("#dice_arena_badge { background: rgba(0,0,0,150); border: 1px solid "
                       "rgba(255,255,255,40); border-radius: 13px; }"));
    auto* badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(5, 4, 12, 4);
    badgeLayout->setSpacing(1);
    m_badgeIcon = plainLabel({}, m_badge);
    m_badgeIcon->setFont(iconFont(14));
    // The glyph centred in a box wider than itself: its label spans the badge's dark fill around
    // it, which is what the glyph is seen against.
    m_badgeIcon->setFixedWidth(24);
    m_badgeIcon->setAlignment(Qt::AlignCenter);
    m_badgeText = plainLabel({}, m_badge);
    m_badgeText->setObjectName(QStringLiteral("dice_arena_badge_text"));
    m_badgeText->setFont(dice_ui::font(font(), 11, 900, 1.2));
    badgeLayout->addWidget(m_badgeIcon);
    badgeLayout->addWidget(m_badgeText);
    DecorativeOverlay::markDecorative(m_badge);

    m_resetButton =
        dice_ui::barButton(m_sceneBox, dice_ui::icon::centerFocus, QStringLiteral("Reset 3D view"));
    m_resetButton->setObjectName(QStringLiteral("dice_reset_view"));
    m_resetButton->setFixedSize(40, 40);
    m_resetButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,150); border: 1px solid rgba(255,255,255,50); "
        "border-radius: 20px; }"));
    connect(m_resetButton, &QToolButton::clicked, this, &DiceRollArena::resetViewClicked);

    m_hint = new StageHint(m_sceneBox);
    m_hint->setText(
        QString::fromUtf8("GRAB + TOSS  \u2022  RIGHT-DRAG ORBITS  \u2022  SCROLL ZOOMS"));
    m_hint->setObjectName(QStringLiteral("dice_hint"));
    m_hint->setFont(dice_ui::font(font(), 11, 900, 0.6));
    DecorativeOverlay::markDecorative(m_hint);
    // The hint starts fully visible. Each animation step over 220 ms copies the current value into
    // the hint's opacity.
    m_hintOpacity = new AnimatedValue(m_hint, 1.0, std::chrono::milliseconds(220), Curve::easeOut,
                                      [this] { m_hint->setOpacity(m_hintOpacity->value()); });
}

// Does nothing once the stage is closed. It compares every field with the last applied settings,
// using dieColorMapsEqual for the die colours, so repeated identical settings never reach the
// stage.
void DiceRollArena::applyStageSettings(Dice3dStageSettings settings) {
    if (!m_stage)
        return;
    const Dice3dStageSettings& applied = m_appliedSettings;
    if (settings.spec == applied.spec && settings.lookKey == applied.lookKey &&
        settings.tableColor == applied.tableColor &&
        settings.backdropColor == applied.backdropColor &&
        settings.accentColor == applied.accentColor && settings.rimColor == applied.rimColor &&
        settings.reducedMotion == applied.reducedMotion &&
        dieColorMapsEqual(settings.dieColors, applied.dieColors))
        return;
    // The new settings are recorded before they move into the stage, so the next call compares
    // against them.
    m_appliedSettings = settings;
    m_stage->setSettings(std::move(settings));
}

// After this, applyStageSettings and layoutSceneOverlays skip the stage, and its input no longer
// arrives.
void DiceRollArena::closeStage() {
    delete m_stage;
    m_stage = nullptr;
}

// Safe to call repeatedly: it only copies session, theme and toss values into the layers and
// schedules repaints. Storm intensity reads the toss's holding state and power, so it only changes
// when this method runs.
void DiceRollArena::showState(const CosmeticTheme& theme, bool reducedMotion) {
    const DiceEnvironment& room = m_session.environment();
    const bool rolling = m_session.rolling();
    m_atmosphere->setEnvironmentId(qs(room.id));
    m_burst->setColor(argb(room.accentColor));
    m_storm->setColors(m_session.glyphStormColors(theme));
    m_storm->setSeed(static_cast<int>(m_session.glyphStormSeed()));
    m_storm->setEnvironmentId(qs(room.id));
    m_storm->setIntensity(
        m_session.glyphStormIntensity(reducedMotion, m_toss.holding(), m_toss.power()));
    m_storm->setJackpotCount(m_session.jackpotCount());
    const bool vortex = m_session.showsVortex(theme.id);
    m_vortex->setColor(argb(theme.accent));
    m_vortex->setSeed(static_cast<int>(m_session.vortexSeed()));
    // With reduced motion, a vortex the theme shows stays visible at intensity 0 instead of being
    // hidden.
    m_vortex->setIntensity(vortex && !reducedMotion ? 0.24 : 0.0);
    m_vortex->setVisible(vortex);
    m_badgeIcon->setText(iconText(rolling ? dice_ui::icon::autorenew : dice_ui::icon::casino));
    m_badgeText->setText(m_session.arenaBadgeText());
    // The badge is resized here because its text width changes, but it is only moved back to (14,
    // 14) by layoutSceneOverlays.
    m_badge->adjustSize();
    // The hint fades out while dice are rolling and fades back in once they rest.
    m_hintOpacity->animateTo(rolling ? 0.0 : 1.0);
    m_tint->update();
    m_guide->update();
    update();
}

// During a drag only the guide repaints, which keeps the per-move cost to a single layer.
void DiceRollArena::showPickup() {
    m_guide->update();
}

// Moves the burst to the impact's alignment and gives it count as its trigger value.
void DiceRollArena::showImpact(QPointF alignment, int count) {
    m_burst->setAlignment(alignment);
    m_burst->setTrigger(count);
}

// Uses the arena's geometry, which is in its parent's coordinates, so the corner widget is placed
// as a sibling of the arena. For example, an arena at (0, 0) sized 400x300 (right 399, bottom 299)
// puts a 100x40 widget at (399 - 14 - 100, 299 - 38 - 40) = (285, 221).
void DiceRollArena::placeCornerWidget() {
    if (!m_corner)
        return;
    // The corner widget sits in the arena's bottom right corner, above the hint line: the body's
    // bottom right corner belongs to the deck's main button in both forms.
    const QSize size = m_corner->sizeHint();
    const QRect arena = geometry();
    m_corner->setGeometry(arena.right() - 14 - size.width(), arena.bottom() - 38 - size.height(),
                          size.width(), size.height());
    m_corner->raise();
}

void DiceRollArena::layoutSceneOverlays() {
    placeCornerWidget();  // the arena has moved or changed size
    const QRect box = m_sceneBox->rect();
    if (m_stage)
        m_stage->setGeometry(box);
    // Each layer covers the whole box and is raised in turn, so the guide ends up on top of the
    // stage and the other layers. The badge, reset button and hint are raised after it.
    QWidget* const layers[] = {m_tint, m_atmosphere, m_burst, m_storm, m_vortex, m_guide};
    for (QWidget* layer : layers) {
        if (layer) {
            layer->setGeometry(box);
            layer->raise();
        }
    }
    if (!m_badge || !m_resetButton || !m_hint)
        return;  // still being built
    m_badge->adjustSize();
    m_badge->move(14, 14);
    m_badge->raise();
    m_resetButton->move(box.width() - 14 - m_resetButton->width(), 14);
    m_resetButton->raise();
    // One line across the box: set smaller where a narrow box would cut it.
    QFont hintFont = dice_ui::font(font(), 11, 900, 0.6);
    // The scaled pixel size uses integer division and never drops below 8. For example, 300 pixels
    // of room for 440 of text gives 11 * 300 / 440 = 7, which is raised to 8. The font is rebuilt
    // at full size on every pass, so a wider box gets the full size back.
    const int hintRoom = box.width() - 24 - 2 * StageHint::kPadX;
    const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(m_hint->text());
    if (hintRoom > 0 && hintWidth > hintRoom)
        hintFont.setPixelSize(std::max(8, 11 * hintRoom / hintWidth));
    m_hint->setFont(hintFont);
    // The hint is a 22-pixel strip, 10 pixels above the box's bottom edge.
    m_hint->setGeometry(0, box.height() - 10 - 22, box.width(), 22);
    m_hint->raise();
    // The badge and the reset button along the top, the hint along the bottom and the corner
    // widget on the right: resting dice are framed clear of them.
    constexpr int kClear = 6;
    const int top = std::max(m_badge->geometry().bottom(), m_resetButton->geometry().bottom());
    const int bottom = m_hint->geometry().top();
    int right = 0;
    // The corner widget's top-left is mapped through global coordinates into the scene box. It
    // only takes space on the right when it actually lies inside the box; then the right inset
    // runs from its left edge to the box's right edge, plus 6.
    if (m_corner && m_corner->parentWidget()) {
        const QPoint corner = m_sceneBox->mapFromGlobal(
            m_corner->parentWidget()->mapToGlobal(m_corner->geometry().topLeft()));
        if (corner.y() < box.height() && corner.x() < box.width())
            right = box.width() - corner.x() + kClear;
    }
    if (m_stage) {
        // For example, in a 400x300 box the reset button ends at 14 + 40 - 1 = 53, so the top
        // inset is 53 + 1 + 6 = 60. A hint starting at 268 gives a bottom inset of 300 - 268 + 6 =
        // 38.
        m_stage->setOverlayInsets(
            QMargins(0, top + 1 + kClear, std::max(0, right), box.height() - bottom + kClear));
    }
    emit sceneResized(box.size());
}

// Installs the filter on the widget and on every descendant it has now. Touch events are enabled
// on the widget itself only. Descendants added later are picked up through ChildAdded.
void DiceRollArena::watchStageInput(QWidget* widget) {
    widget->installEventFilter(this);
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool DiceRollArena::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events on non-widget objects pass straight through untouched.
    if (!widget || !m_sceneBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ChildAdded:
            // A view the stage builds later (its 3D surface) is watched as well.
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                watchStageInput(child);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Mouse events synthesized from touch are dropped, so one touch cannot toss twice.
            if (mouse->source() != Qt::MouseEventNotSynthesized)
                break;  // touch arrives as touch events
            // The position is rounded to whole pixels before it is mapped into the scene box. The
            // mouse always uses pointer 0.
            const QPointF at = widget->mapTo(m_sceneBox, mouse->position().toPoint());
            DiceTossPointerEvent e;
            e.pointer = 0;
            e.isMouse = true;
            // On a release, buttons() no longer includes the released button, so the changing
            // button is checked as well. This keeps a left-button release marked as primary.
            e.primaryButton =
                event->type() == QEvent::MouseButtonPress
                    ? mouse->button() == Qt::LeftButton
                    : (mouse->buttons() & Qt::LeftButton) || mouse->button() == Qt::LeftButton;
            e.position = {at.x(), at.y()};
            e.timestamp = std::chrono::milliseconds(mouse->timestamp());
            // Releases of other buttons, and moves without the left button held, are dropped, so a
            // right-drag orbit never becomes a toss.
            if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
                break;
            if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton))
                break;
            // Mouse press, move and release are reported as touch begin, update and end, so the
            // toss handling has a single set of phases.
            emit tossEvent(event->type() == QEvent::MouseButtonPress ? QEvent::TouchBegin
                           : event->type() == QEvent::MouseMove      ? QEvent::TouchUpdate
                                                                     : QEvent::TouchEnd,
                           e);
            break;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            for (const QEventPoint& point : touch->points()) {
                DiceTossPointerEvent e;
                // Touch ids are shifted by one so that a touch point with id 0 never shares the
                // mouse's pointer 0. isMouse and primaryButton keep their defaults for touch.
                e.pointer = point.id() + 1;
                e.position = {widget->mapTo(m_sceneBox, point.position().toPoint()).x() * 1.0,
                              widget->mapTo(m_sceneBox, point.position().toPoint()).y() * 1.0};
                e.timestamp = std::chrono::milliseconds(touch->timestamp());
                // A cancel is sent for every point whatever its state. Points that are neither
                // pressed, released nor updated (stationary ones) send nothing. Every point
                // carries the event's own timestamp.
                if (event->type() == QEvent::TouchCancel)
                    emit tossEvent(QEvent::TouchCancel, e);
                else if (point.state() == QEventPoint::Pressed)
                    emit tossEvent(QEvent::TouchBegin, e);
                else if (point.state() == QEventPoint::Released)
                    emit tossEvent(QEvent::TouchEnd, e);
                else if (point.state() == QEventPoint::Updated)
                    emit tossEvent(QEvent::TouchUpdate, e);
            }
            break;
        }
        default:
            break;
    }
    // The filter never consumes an event, so orbiting, zooming and the stage's own handling still
    // work.
    return QWidget::eventFilter(watched, event);  // every event goes on to the stage
}

// Returns a null image when the box is empty or hidden. Otherwise it crops the middle of the
// scene: 60% of the width and 50% of the height, starting 20% in from the left and 15% down. For
// example, a 500x400 box gives a 300x200 picture cut from (100, 60).
QImage DiceRollArena::captureScene() const {
    if (!m_sceneBox || m_sceneBox->width() <= 0 || m_sceneBox->height() <= 0 ||
        !m_sceneBox->isVisible())
        return QImage();
    QImage shot = m_sceneBox->grab().toImage();
    if (shot.isNull())
        return QImage();
    // At a pixel ratio of 1.
    if (shot.size() != m_sceneBox->size())
        shot = shot.scaled(m_sceneBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double w = shot.width();
    const double h = shot.height();
    const QSize out(static_cast<int>(0.6 * w), static_cast<int>(0.5 * h));
    // A very small box, such as one pixel wide, gives an empty crop, and the result is then a null
    // image.
    if (out.isEmpty())
        return QImage();
    QImage picture(out, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(out)), shot,
                QRectF(0.2 * w, 0.15 * h, 0.6 * w, 0.5 * h));
    p.end();
    return picture;
}

// The layout's 2-pixel margin leaves this rounded frame visible around the scene box: a gradient
// from the accent at 20% to the deep colour at 88%, with a 2-pixel accent border at 55%.
void DiceRollArena::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DiceEnvironment& room = m_session.environment();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, withOpacity(argb(room.accentColor), 0.20));
    fill.setColorAt(1, withOpacity(argb(room.deepColor), 0.88));
    p.setBrush(fill);
    p.setPen(QPen(withOpacity(argb(room.accentColor), 0.55), 2));
    p.drawRoundedRect(r, 22, 22);
}

void DiceRollArena::RoomTint::paintEvent(QPaintEvent*) {
    if (dice_ui::roomBackdrop(m_session.environment()).isNull())
        return;  // the stage's own room shows through
    QPainter p(this);
    // The backdrop is painted at 22% opacity, then a 20% accent fill is soft-lit over it.
    p.setOpacity(0.22);
    dice_ui::paintRoomBackdrop(p, rect(), m_session.environment());
    p.setOpacity(1.0);
    p.setCompositionMode(QPainter::CompositionMode_SoftLight);
    p.fillRect(rect(), withOpacity(argb(m_session.environment().accentColor), 0.20));
}

void DiceRollArena::PickupTossGuide::paintEvent(QPaintEvent*) {
    const DiceTossInput& toss = m_arena.m_toss;
    // Nothing is drawn unless the dice are held.
    if (!toss.holding())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = argb(m_arena.m_session.environment().accentColor);
    const double power = toss.power();
    if (toss.start() && toss.current()) {
        const QPointF start(toss.start()->x, toss.start()->y);
        const QPointF pointer(toss.current()->x, toss.current()->y);
        const QPointF delta = pointer - start;
        const double length = std::hypot(delta.x(), delta.y());
        p.setPen(Qt::NoPen);
        // A drag shorter than 5 pixels shows only a 22-pixel-radius dot at the pointer, since it
        // has no usable direction.
        if (length < 5.0) {
            p.setBrush(withOpacity(accent, 0.55));
            p.drawEllipse(pointer, 22, 22);
        } else {
            // The line stops 14 pixels short of the pointer, and its width grows from 4 by 5 for
            // each unit of power. The arrowhead's tip is at the pointer, with a base 26 pixels
            // back and 18 pixels wide. A white dot of radius 17 is drawn over the tip.
            const QPointF u = delta / length;
            const QPointF lineEnd = pointer - u * 14.0;
            QLinearGradient shade(start, lineEnd);
            shade.setColorAt(0, withOpacity(accent, 0.06));
            shade.setColorAt(1, withOpacity(accent, 0.88));
            QPen pen(QBrush(shade), 4 + 5 * power, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(start, lineEnd);
            p.setPen(Qt::NoPen);
            const QPointF base = pointer - u * 26.0;
            const QPointF normal(-u.y(), u.x());
            QPainterPath head;
            head.moveTo(pointer);
            head.lineTo(base + normal * 9.0);
            head.lineTo(base - normal * 9.0);
            head.closeSubpath();
            p.setBrush(withOpacity(accent, 0.92));
            p.drawPath(head);
            p.setBrush(QColor(255, 255, 255, 184));
            p.drawEllipse(pointer, 17, 17);
        }
    }
    // The badge, centred 16 below the arena's top.
    const QString text = DiceTossInput::badgeText(power);
    QFont f = dice_ui::font(font(), 12, 900, 1.0);
    const QFontMetricsF metrics(f);
    // Text width plus 24 of padding and 22 for the hand glyph. For example, 80 pixels of text
    // makes a 126-pixel pill.
    const double w = metrics.horizontalAdvance(text) + 24 + 22;
    QRectF pill((width() - w) / 2.0, 16, w, 34);
    // Where the arena is too narrow for the badge, the pill and the reset button side by side,
    // the pill goes under the badge rather than over it.
    const QRectF badge = m_arena.m_badge->geometry();
    const QRectF reset = m_arena.m_resetButton->geometry();
    // The pill needs 8 pixels of gap from both the badge and the reset button. For example, in a
    // 300-wide guide a 126-wide pill starts at 87; next to a badge ending at 120 that fails (87 <
    // 128), so the pill drops to 10 pixels below the lower of the two.
    if (pill.left() < badge.right() + 8 || pill.right() > reset.left() - 8)
        pill.moveTop(std::max(badge.bottom(), reset.bottom()) + 10);
    QLinearGradient fill(pill.topLeft(), pill.bottomLeft());
    fill.setColorAt(0, accent);
    fill.setColorAt(1, withOpacity(accent, 0.62));
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.25));
    p.drawRoundedRect(pill.adjusted(-4, -4, 4, 4), 21, 21);
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 184), 1.2));
    p.drawRoundedRect(pill, 17, 17);
    // The glyph sits in an 18-pixel box 12 pixels in from the pill's left edge. The text starts at
    // 34 and is given w - 40 of width.
    p.setFont(iconFont(16));
    p.setPen(QColor(16, 16, 16));
    p.drawText(QRectF(pill.left() + 12, pill.top(), 18, pill.height()), Qt::AlignCenter,
               iconText(dice_ui::icon::panTool));
    p.setFont(f);
    p.drawText(QRectF(pill.left() + 34, pill.top(), w - 40, pill.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace vaylo
