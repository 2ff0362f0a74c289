/*
 * Implements the round floating share button. One animated value scales the whole disc between
 * shown and hidden; the other cross-fades the share icon into a spinner while a share runs.
 * share() marks the button busy and starts a detached coroutine. That coroutine clears busy when
 * the share ends, but only if the lifetime token shows the button still exists.
 */
#include "app/widgets/share_fab.h"

#include "app/shell/app_fonts.h"
#include "toolkit/base/fire_and_forget.h"

#include <QPainter>

namespace vaylo {

ShareFab::ShareFab(bool visible, ShareRequest request, QWidget* parent, ShareCardService& service)
    : QAbstractButton(parent),
      m_request(std::move(request)),
      m_service(service),
      m_visible(visible),
      m_scale(new AnimatedValue(this, visible ? 1.0 : 0.0, std::chrono::milliseconds(300),
                                Curve::easeOutBack, [this] { update(); })),
      m_fade(new AnimatedValue(this, 0.0, std::chrono::milliseconds(160), Curve::linear,
                               [this] { update(); })),
      m_spinner(new BusySpinner(this)) {
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    // Hidden, it shrinks to nothing but stays a child: it must not be a stop of the Tab chain.
    setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(kShareResultTooltip);
    setAccessibleName(kShareResultTooltip);
    connect(this, &QAbstractButton::clicked, this, &ShareFab::share);
}

ShareFab::~ShareFab() {
    m_lifetime.end();
}

QSize ShareFab::sizeHint() const {
    return QSize(kDiameter, kDiameter);
}

void ShareFab::setShown(bool visible) {
    m_visible = visible;
    setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    // Only the scale animates. m_visible and the focus policy change at once, so taps are refused
    // as soon as hiding begins.
    m_scale->animateTo(visible ? 1.0 : 0.0);
}

void ShareFab::setRequest(ShareRequest request) {
    m_request = std::move(request);
}

// While hidden or busy, no point counts as on the button, so presses never become clicks.
bool ShareFab::hitButton(const QPoint& pos) const {
    return m_visible && !m_busy && QAbstractButton::hitButton(pos);
}

void ShareFab::share() {
    if (!m_visible || m_busy)
        return;
    setBusy(true);
    // run takes the request by value, so a setRequest during the share does not change what is
    // being shared.
    fireAndForget(run(this, m_lifetime.token(), m_service, m_request), "ShareFab");
}

QCoro::Task<> ShareFab::run(ShareFab* self, LifetimeGuard::Token alive, ShareCardService& service,
                            ShareRequest request) {
    co_await runShare(self, service, std::move(request));
    // The token is checked after the wait because the destructor ends the guard. A button
    // destroyed mid-share is then never touched.
    if (alive)
        self->setBusy(false);
}

void ShareFab::setBusy(bool busy) {
    m_busy = busy;
    const QString tip = busy ? kPreparingShareCardText : kShareResultTooltip;
    setToolTip(tip);
    setAccessibleName(tip);
    m_fade->animateTo(busy ? 1.0 : 0.0);
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    update();
}

void ShareFab::paintEvent(QPaintEvent*) {
    const double scale = m_scale->value();
    // At or near zero scale nothing is drawn. This is how the hidden button vanishes while keeping
    // its fixed size.
    if (scale <= 0.001)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre: translate to it, scale, then translate back.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.setPen(Qt::NoPen);
    // White at 15 %, brighter under the pointer.
    p.setBrush(QColor(255, 255, 255, isEnabled() && underMouse() ? 72 : 38));
    p.drawEllipse(QRectF(rect()));

    const double spinnerOpacity = m_fade->value();
    // The two branches cross-fade. At a fade of 0.4, the icon draws at 0.6 opacity and the spinner
    // at 0.4; each branch is skipped at its end value.
    if (spinnerOpacity < 1.0) {
        p.setOpacity(1.0 - spinnerOpacity);
        p.setFont(iconFont(20));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, iconText(MaterialIcon::share));
    }
    if (spinnerOpacity > 0.0) {
        p.setOpacity(spinnerOpacity);
        QRectF box(0, 0, 18, 18);
        box.moveCenter(centre);
        m_spinner->paint(p, box, Qt::white, 2.2);
    }
}

}  // namespace vaylo
