/*
 * Draws the scout's compass and runs its single turn. An AnimationController running for 3600 ms
 * gives a value t, and paintEvent turns t into three motions: the dotted ring's orbit, the disc's
 * slower spin, and the badges' orbit. showEvent puts an event filter on the top-level window, so
 * minimising or restoring it reaches refreshMotion. refreshMotion starts one turn from 0 when the
 * compass is visible, rests it when hidden or minimised, and pins it at kRestingProgress under
 * reduced motion. hideEvent also rests it.
 */
#include "app/screens/adventure/adventure_hero.h"

#include "app/shell/app_fonts.h"
#include "toolkit/ui/animation_controller.h"
#include "toolkit/ui/reduced_motion.h"

#include <QPainter>

#include <cmath>

namespace vaylo {

AdventureHero::AdventureHero(QWidget* parent)
    : QWidget(parent),
      m_controller(new AnimationController(this, std::chrono::milliseconds(3600), this)) {
    // The picture is 112 across; the orbiting badges reach past it, so the widget leaves room.
    setFixedSize(140, 140);
    setAccessibleName(QStringLiteral("Adventure compass scouting local places"));
    setAccessibleDescription(QStringLiteral("image"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every step of the controller repaints, and nothing else in this widget calls update for the
    // animation.
    connect(m_controller, &AnimationController::valueChanged, this, [this] { update(); });
}

AdventureHero::~AdventureHero() {
    // Stops the turn before the controller, a child of this widget, is torn down with it.
    m_controller->stop();
}

void AdventureHero::setColors(const ScoutColors& colors) {
    m_colors = colors;
    update();
}

double AdventureHero::progress() const {
    return m_controller->value();
}

bool AdventureHero::isTurning() const {
    return m_controller->isAnimating();
}

void AdventureHero::refreshMotion() {
    // Reduced motion is checked before visibility, so a hidden compass under reduced motion still
    // holds 0.18 rather than a rest value.
    if (reducedMotion()) {
        m_controller->stop();
        m_controller->setValue(kRestingProgress);
        return;
    }
    const QWidget* top = window();
    if (!isVisible() || (top && top->isMinimized())) {
        rest();
        return;
    }
    // One turn each time the scout comes into view, then the compass rests: a page that just
    // sits there draws nothing.
    if (!m_controller->isAnimating())
        m_controller->forward(0.0);
}

void AdventureHero::rest() {
    // Only a running turn is snapped to 1.0, so a compass pinned at 0.18 or otherwise idle keeps
    // its value.
    if (!m_controller->isAnimating())
        return;
    m_controller->stop();
    m_controller->setValue(1.0);  // a whole turn: the same picture as the start
}

void AdventureHero::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The top window can change when the widget is reparented, so the old window's filter is
    // removed and only one window is watched. QPointer clears itself if that window is destroyed.
    if (QWidget* top = window(); top && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    refreshMotion();
}

void AdventureHero::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    rest();
}

bool AdventureHero::eventFilter(QObject* watched, QEvent* event) {
    // Only state changes of the watched window matter here, and the event is always passed on.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        refreshMotion();
    return QWidget::eventFilter(watched, event);
}

void AdventureHero::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = m_controller->value();
    const double side = 112;
    const QPointF c(width() / 2.0, height() / 2.0);
    constexpr double kTau = 6.283185307179586;

    // Route rings and dots.
    const double r = 0.42 * side;
    // The outer ring radius r is 0.42 × 112 = 47.04, and the inner ring is 0.78 of that.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(m_colors.secondary, 0.30), 1.4));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(withOpacity(m_colors.accent, 0.18), 1.4));
    p.drawEllipse(c, 0.78 * r, 0.78 * r);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(m_colors.tertiary, 0.70));
    for (int i = 0; i < 18; ++i) {
        // Dots sit 20° apart and shift a whole circle per unit of t. For example, dot 3 at t =
        // 0.25 sits at 60° + 90° = 150°.
        const double a = i * kTau / 18 + t * kTau;
        // Every third dot is large, so 6 of the 18 dots are.
        const double dot = i % 3 == 0 ? 2.2 : 1.2;
        p.drawEllipse(QPointF(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r), dot, dot);
    }

    // The compass disc; the icon turns back so it stays upright.
    const double disc = 0.64 * 112 / 2;
    // The disc radius is 0.32 × 112 = 35.84.
    QRadialGradient gradient(c, disc);
    gradient.setColorAt(0, withOpacity(m_colors.accent, 0.52));
    gradient.setColorAt(1, withOpacity(m_colors.secondary, 0.17));
    p.setBrush(gradient);
    p.setPen(QPen(withOpacity(m_colors.accent, 0.72), 2));
    p.save();
    p.translate(c);
    // The disc turns only 0.14 of a circle per full turn of t: at t = 1 that is 50.4°.
    p.rotate(0.14 * 360 * t);
    p.drawEllipse(QPointF(0, 0), disc, disc);
    p.rotate(-0.14 * 360 * t);
    p.setFont(iconFont(int(0.38 * 112)));
    p.setPen(Qt::white);
    p.drawText(QRectF(-disc, -disc, 2 * disc, 2 * disc), Qt::AlignCenter,
               iconText(MaterialIcon::explore));
    p.restore();

    // Orbiting badges.
    struct Badge {
        const char* emoji;
        QColor color;
        double offset;
    };
    const Badge badges[] = {{"\U0001F35C", m_colors.accent, 0},
                            {"\U0001F3A8", m_colors.secondary, 0.72 * M_PI},
                            {"\U0001F33F", m_colors.tertiary, 1.38 * M_PI}};
    // The badges ride the outer ring at 47.04 from the centre. With their 15.5 radius they reach
    // 70 + 47.04 + 15.5 = 132.54, inside the 140 widget.
    const double distance = 0.42 * 112;
    for (const Badge& b : badges) {
        // Each badge goes once around per turn. Offsets of 0, 0.72π and 1.38π keep the three
        // spread unevenly around the ring.
        const double a = kTau * t + b.offset;
        const QPointF at(c.x() + std::cos(a) * distance, c.y() + std::sin(a) * distance);
        p.setPen(QPen(withOpacity(b.color, 0.72), 1.5));
        // Each fill is the dark base moved 32% toward the badge's own colour.
        p.setBrush(lerpColor(QColor(0xFF121019), b.color, 0.32));
        p.drawEllipse(at, 15.5, 15.5);
        p.setFont(emojiFont(14));
        p.drawText(QRectF(at.x() - 15.5, at.y() - 15.5, 31, 31), Qt::AlignCenter,
                   QString::fromUtf8(b.emoji));
    }
}

}  // namespace vaylo
