/*
 * Implements the flat die. roll is a coroutine that picks the result first, then steps through a
 * set number of frames on the scheduler, moving, tilting and flashing random faces before it lands
 * on that result. The pickup calls set a held point that the next roll starts from. paintEvent
 * draws the table, the shadow, the body and the pips from the current offset, tilt and face.
 * m_alive is shared with any running roll, so destroying the widget makes the pending roll throw
 * instead of touching freed members.
 */
#include "app/screens/games/dazod_avuzod/flat_race_die.h"

#include "toolkit/base/scheduler.h"
#include "toolkit/base/secure_random.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <stdexcept>

namespace vaylo {

FlatRaceDie::FlatRaceDie(Scheduler& scheduler, QColor dieColor, QColor tableColor, QWidget* parent)
    : QWidget(parent), m_scheduler(scheduler), m_dieColor(dieColor), m_tableColor(tableColor) {
    setAccessibleName(QStringLiteral("Dice roller"));
}

// Any roll still suspended in its sleep sees this on waking and throws.
FlatRaceDie::~FlatRaceDie() {
    *m_alive = false;
}

QCoro::Task<int> FlatRaceDie::roll(GestureStrength gesture, bool reducedMotion) {
    // Only one throw at a time: a second roll during a tumble throws logic_error.
    if (m_rolling)
        throw std::logic_error("The die is already rolling");
    // A roll holds its own copy of the flag, so the flag outlives the widget and can still be read
    // after each sleep.
    const std::shared_ptr<bool> alive = m_alive;
    // The outcome is drawn before anything moves.
    const int face = SecureRandom::system().nextInt(6) + 1;
    m_rolling = true;
    // A throw starts from the held point if there is one, else from the resting point (0, 0.4), a
    // little below the centre.
    const QPointF start = m_holding ? m_hold : QPointF(0, 0.4);
    m_holding = false;
    // At strength 0.5 the tumble takes 8 + 4 = 12 frames of 70 ms, about 840 ms; under reduced
    // motion it is 3 frames of 60 ms, 180 ms.
    const int frames = reducedMotion ? 3 : 8 + static_cast<int>(std::round(gesture.strength * 8));
    const double travel = 0.25 + 0.5 * gesture.strength;
    for (int i = 1; i <= frames; ++i) {
        co_await sleepFor(m_scheduler, reducedMotion ? 60 : 70);
        if (!*alive)
            throw std::runtime_error("The die was closed during its throw");
        const double t = static_cast<double>(i) / frames;
        // Quadratic ease-out: at t 0.5 the die has covered 0.75 of its travel, so it slows as it
        // settles.
        const double ease = 1 - (1 - t) * (1 - t);
        m_offset = QPointF(start.x() + gesture.direction.x * travel * ease * 0.6,
                           start.y() * (1 - ease) + gesture.direction.y * travel * ease * 0.3);
        m_offset.setX(std::clamp(m_offset.x(), -0.6, 0.6));
        m_offset.setY(std::clamp(m_offset.y(), -0.5, 0.5));
        // The wobble shrinks to 0 on the last frame, so the die lands square.
        m_tilt = (1 - t) * 40 * std::sin(i * 1.7);
        m_face = i == frames ? face : SecureRandom::system().nextInt(6) + 1;
        // Two impacts, at a third and two thirds of the tumble (frames 4 and 8 of 12), each weaker
        // than the one before as t grows.
        if ((i == frames / 3 || i == (2 * frames) / 3) && onImpact)
            onImpact(6 + 30 * gesture.strength * (1 - t));
        update();
    }
    m_tilt = 0;
    m_rolling = false;
    update();
    co_return face;
}

void FlatRaceDie::beginPickup(QPointF point) {
    if (m_rolling)
        return;
    m_holding = true;
    m_hold = point;
    update();
}

void FlatRaceDie::movePickup(QPointF point) {
    if (!m_holding)
        return;
    m_hold = point;
    update();
}

// m_holding stays set, so the coming roll reads m_hold as its start and clears it.
void FlatRaceDie::releasePickupForRoll() {
    // The next throw starts from the held point; the hold itself ends with the throw.
    update();
}

void FlatRaceDie::cancelPickup() {
    m_holding = false;
    update();
}

void FlatRaceDie::resetView() {
    // Ignored mid-tumble so the moving die does not jump back to the centre.
    if (m_rolling)
        return;
    m_offset = {};
    m_tilt = 0;
    update();
}

void FlatRaceDie::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient table(QPointF(width() / 2.0, height() * 0.6), std::max(width(), height()));
    table.setColorAt(0, m_tableColor.lighter(130));
    table.setColorAt(1, m_tableColor.darker(160));
    p.fillRect(rect(), table);

    // A held die is drawn larger (0.44 of the short side against 0.38), under a lighter shadow set
    // farther off, so it looks lifted.
    const double side = std::min(width(), height()) * (m_holding ? 0.44 : 0.38);
    const QPointF at = m_holding ? m_hold : m_offset;
    const QPointF centre(width() / 2.0 + at.x() * width() / 2.0 * 0.8,
                         height() / 2.0 + at.y() * height() / 2.0 * 0.6);
    p.translate(centre);
    p.rotate(m_tilt);
    const QRectF box(-side / 2, -side / 2, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, m_holding ? 70 : 110));
    p.drawRoundedRect(
        box.translated(side * (m_holding ? 0.12 : 0.05), side * (m_holding ? 0.18 : 0.08)),
        side * 0.2, side * 0.2);
    QLinearGradient body(box.topLeft(), box.bottomRight());
    body.setColorAt(0, m_dieColor.lighter(135));
    body.setColorAt(1, m_dieColor.darker(120));
    p.setBrush(body);
    p.setPen(QPen(m_dieColor.lighter(160), 1.5));
    p.drawRoundedRect(box, side * 0.2, side * 0.2);
    // Pips of the face.
    static const std::vector<std::vector<QPointF>> pips = {
        {{0, 0}},
        {{-1, -1}, {1, 1}},
        {{-1, -1}, {0, 0}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
        {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
    };
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double step = side * 0.26;
    const double r = side * 0.085;
    // The face is clamped to 1 to 6 before indexing, so the pip table is never read out of range.
    for (const QPointF& pip : pips[static_cast<std::size_t>(std::clamp(m_face, 1, 6) - 1)])
        p.drawEllipse(QPointF(pip.x() * step, pip.y() * step), r, r);
}

}  // namespace vaylo
