/*
 * Swaps one child widget for another under a string key, with an animated cross-over. The entering
 * child wears a ScaleFadeEffect driven by m_enter. The leaving one is rendered to a transparent
 * pixmap and deleted at once, and its picture shrinks and fades in paintEvent under its own
 * controller until a deferred call drops it. Geometry keeps a kBleed margin around the content so
 * scaled pictures have room, and content height covers the live child and every picture still
 * leaving.
 */
#include "app/widgets/swap_transition.h"

#include "toolkit/ui/easing.h"
#include "toolkit/ui/reduced_motion.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vaylo {
namespace {

// Paints its widget faded and scaled about the widget's centre.
class ScaleFadeEffect final : public QGraphicsEffect {
public:
    explicit ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

    // Skips work when nothing changed. The bounding rect is refreshed because a scale above 1
    // paints outside the widget.
    void set(double opacity, double scale) {
        if (opacity == m_opacity && scale == m_scale)
            return;
        m_opacity = opacity;
        m_scale = scale;
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override {
        // Scales below 1 keep the widget's own rect; only overshoot enlarges it, about the centre.
        const double s = std::max(1.0, m_scale);
        const QSizeF size = rect.size() * s;
        return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
    }

protected:
    void draw(QPainter* painter) override {
        if (m_opacity <= 0 || m_scale <= 0)
            return;
        QPoint offset;
        // NoPad plus the returned offset keeps the pixmap at the source's logical position for the
        // scale about its centre.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (picture.isNull())
            return;
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->save();
        // Multiplies into any inherited opacity, capped at 1.
        painter->setOpacity(painter->opacity() * std::min(m_opacity, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_scale = 1;
};

}  // namespace

SwapTransition::SwapTransition(std::chrono::milliseconds duration, double fromScale,
                               QWidget* parent)
    : QWidget(parent),
      m_duration(duration),
      m_fromScale(fromScale),
      m_enter(new AnimationController(this, duration, this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Starts settled, so the first child counts as already entered.
    m_enter->setValue(1);
    connect(m_enter, &AnimationController::valueChanged, this, [this] { applyEnteringLook(); });
}

SwapTransition::~SwapTransition() = default;

double SwapTransition::enteringOpacity() const {
    // Clamped because the curve may leave 0..1. enteringScale is not clamped, so the child may
    // briefly grow past full size.
    return std::clamp(transformCurve(Curve::easeOutBack, m_enter->value()), 0.0, 1.0);
}

double SwapTransition::enteringScale() const {
    return m_fromScale + (1 - m_fromScale) * transformCurve(Curve::easeOutBack, m_enter->value());
}

bool SwapTransition::isAnimating() const {
    return m_enter->isAnimating() || !m_leaving.empty();
}

bool SwapTransition::setChild(QWidget* child, const QString& key, bool animate) {
    // A repeated key changes nothing, yet the passed child is still deleted: setChild takes
    // ownership either way and returns whether anything changed.
    if (m_hasKey && key == m_key) {
        delete child;
        return false;
    }
    // Only a swap animates. The first child after construction or after takeChild has no key to
    // replace.
    const bool animated = animate && m_hasKey && !reducedMotion() && m_duration.count() > 0;
    if (QWidget* old = m_current.data()) {
        // The leaving child: a picture of it from now on, the widget itself goes at once.
        if (animated && old->isVisible() && !old->size().isEmpty()) {
            // The exit starts from the entering child's current progress, so an interrupted entry
            // fades out from where it stood.
            const double from = transformCurve(Curve::easeOutBack, m_enter->value());
            // The effect is dropped before rendering so the picture shows the child unscaled and
            // unfaded.
            old->setGraphicsEffect(nullptr);
            Leaving leaving;
            // Drawn over transparency (grab() would lay the palette's window colour under it).
            const qreal ratio = devicePixelRatioF();
            leaving.picture = QPixmap(old->size() * ratio);
            leaving.picture.setDevicePixelRatio(ratio);
            leaving.picture.fill(Qt::transparent);
            old->render(&leaving.picture, QPoint(), QRegion(), QWidget::DrawChildren);
            leaving.size = old->size();
            leaving.from = std::clamp(from, 0.0, 1.0);
            leaving.run = std::make_unique<AnimationController>(this, m_duration);
            AnimationController* run = leaving.run.get();
            connect(run, &AnimationController::valueChanged, this, [this] { update(); });
            connect(run, &AnimationController::statusChanged, this,
                    [this](AnimationController::Status status) {
                        if (status == AnimationController::Status::completed)
                            // Not from inside the controller's own signal.
                            QTimer::singleShot(0, this, [this] { dropFinishedLeaving(); });
                    });
            m_leaving.push_back(std::move(leaving));
            // Several pictures may leave at once, each under its own controller.
            run->forward(0.0);
        }
        old->hide();
        old->deleteLater();
    }
    m_current = child;
    m_key = key;
    m_hasKey = true;
    if (child) {
        // Reparenting hides a widget, hence the show below.
        child->setParent(this);
        if (animated) {
            child->setGraphicsEffect(new ScaleFadeEffect(child));
            m_enter->forward(0.0);
        } else {
            // The settled value makes applyEnteringLook strip any effect.
            m_enter->setValue(1);
        }
        applyEnteringLook();
        child->show();
    } else {
        m_enter->setValue(1);
    }
    placeChildren();
    update();
    emit layoutChanged();
    return true;
}

QWidget* SwapTransition::takeChild() {
    // Returns the child to the caller without its effect and clears the key, so the next setChild
    // does not animate. Pictures already leaving keep playing.
    QWidget* child = m_current.data();
    m_current = nullptr;
    m_key.clear();
    m_hasKey = false;
    m_enter->setValue(1);
    if (child)
        child->setGraphicsEffect(nullptr);
    placeChildren();
    update();
    emit layoutChanged();
    return child;
}

void SwapTransition::applyEnteringLook() {
    QWidget* child = m_current.data();
    if (!child)
        return;
    // Once settled, the child paints directly with no effect at all.
    if (!m_enter->isAnimating() && m_enter->value() >= 1) {
        if (child->graphicsEffect())
            child->setGraphicsEffect(nullptr);
        return;
    }
    if (auto* effect = dynamic_cast<ScaleFadeEffect*>(child->graphicsEffect()))
        effect->set(enteringOpacity(), enteringScale());
}

void SwapTransition::dropFinishedLeaving() {
    const auto before = m_leaving.size();
    // Only completed leavers are removed. Layout is announced because content height may drop.
    std::erase_if(m_leaving, [](const Leaving& l) {
        return l.run->status() == AnimationController::Status::completed;
    });
    if (m_leaving.size() != before) {
        update();
        emit layoutChanged();
    }
}

int SwapTransition::childHeight(const QWidget* child, int width) {
    if (!child)
        return 0;
    if (child->hasHeightForWidth())
        return child->heightForWidth(width);
    // The floor of 0 covers an invalid size hint of −1.
    return std::max({child->sizeHint().height(), child->minimumHeight(), 0});
}

int SwapTransition::contentHeightForWidth(int width) const {
    int h = childHeight(m_current.data(), width);
    for (const Leaving& l : m_leaving)
        h = std::max(h, l.size.height());
    return h;
}

void SwapTransition::placeContent(const QRect& rect) {
    // The widget reaches kBleed past the content rect on every side.
    setGeometry(rect.adjusted(-kBleed, -kBleed, kBleed, kBleed));
    placeChildren();
}

void SwapTransition::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void SwapTransition::placeChildren() {
    QWidget* child = m_current.data();
    if (!child)
        return;
    const int w = std::max(0, width() - 2 * kBleed);
    const int contentHeight = std::max(0, height() - 2 * kBleed);
    const int h = std::min(childHeight(child, w), contentHeight);
    // The child fills the content width, with its height capped and centred. Content 80 tall and a
    // child wanting 50 puts it 15 below the bleed.
    child->setGeometry(kBleed, kBleed + (contentHeight - h) / 2, w, h);
}

void SwapTransition::paintEvent(QPaintEvent*) {
    if (m_leaving.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int contentHeight = std::max(0, height() - 2 * kBleed);
    for (const Leaving& l : m_leaving) {
        // v falls linearly from the captured progress to 0. With from 1 at progress 0.25, v is
        // 0.75: opacity 0.75 and, for fromScale 0.9, scale 0.975.
        const double v = l.from * (1 - l.run->value());
        if (v <= 0)
            continue;
        // Centred vertically the same way as the live child.
        const QRectF box(kBleed, kBleed + (contentHeight - l.size.height()) / 2.0, l.size.width(),
                         l.size.height());
        const double scale = m_fromScale + (1 - m_fromScale) * v;
        p.save();
        p.setOpacity(std::min(v, 1.0));
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
        p.drawPixmap(box.topLeft(), l.picture);
        p.restore();
    }
}

}  // namespace vaylo
