#include "toolkit/ui/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vaylo {
namespace {

constexpr int kGap = 3;    // between the control and the ring
constexpr int kWidth = 2;  // of the ring's stroke
constexpr double kMinimumContrast = 3.0;
constexpr int kSampleDelayMs = 40;
// The largest shorter side of a control without a fill at its corner that is taken as round.
constexpr int kRoundUpTo = 64;
const QColor kNearBlack(0x10, 0x10, 0x10);

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isModifierOnly(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

// A scrolling area's viewport cuts what it shows; other parents let a ring run past their edge.
bool clipsChildren(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

}  // namespace

FocusRing::FocusRing(QWidget* host) : QWidget(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    // Input and geometry changes reach the controls, not the ring: it watches the application's
    // events (a switch on the type, nothing more for all others).
    qApp->installEventFilter(this);
}

void FocusRing::setColor(const QColor& color) {
    m_color = color;
    m_sampledAt = QRect();
    pickColor();
}

void FocusRing::setKeyboard(bool keyboard) {
    if (m_keyboard == keyboard)
        return;
    m_keyboard = keyboard;
    if (keyboard)
        follow(QApplication::focusWidget());
    else
        place();
}

void FocusRing::follow(QWidget* widget) {
    QWidget* host = parentWidget();
    const bool inside = widget && widget != host && host->isAncestorOf(widget) &&
                        widget->focusPolicy() != Qt::NoFocus;
    if (!inside) {
        m_target = nullptr;
        hide();
        return;
    }
    if (m_target != widget) {
        m_target = widget;
        m_radius = -1;  // read again when next shown
        m_sampledAt = QRect();
    }
    place();
}

QWidget* FocusRing::outlined() const {
    auto* page = qobject_cast<QScrollArea*>(m_target.data());
    if (!page)
        return m_target;
    // A page's outline would run around everything it holds: its scroll bar, which the keys
    // move, stands for it.
    for (QScrollBar* bar : {page->verticalScrollBar(), page->horizontalScrollBar()}) {
        if (bar && bar->isVisible())
            return bar;
    }
    // A page may lay a bar of its own over its edge in place of its own (a thin thumb).
    for (QScrollBar* bar : page->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible())
            return bar;
    }
    return nullptr;
}

void FocusRing::place() {
    // Reading the corner renders the control, which first sends it and its parts the moves and
    // resizes they still owe: those come back here and must not start a second reading.
    if (m_placing)
        return;
    m_placing = true;
    const auto done = qScopeGuard([this] { m_placing = false; });
    QWidget* host = parentWidget();
    QWidget* shape = m_target ? outlined() : nullptr;
    if (!m_keyboard || !m_target || !m_target->isVisible() || !shape) {
        hide();
        return;
    }
    if (shape != m_shape) {
        m_shape = shape;
        m_radius = -1;  // read again for what the ring now goes around
    }
    constexpr int out = kGap + kWidth;
    // A control that names its painted shape has the ring around that shape (read afresh on
    // every placing: it follows the control's size); any other around its whole widget.
    const auto* named = dynamic_cast<const FocusRingShape*>(shape);
    const QRect control =
        named ? named->focusRingShape().toAlignedRect().translated(shape->mapTo(host, QPoint(0, 0)))
              : QRect(shape->mapTo(host, QPoint(0, 0)), shape->size());
    // A viewport cuts the ring where it cuts the control; any other parent lets it run past its
    // edge by the ring's own width, and no further: what a parent does not show (a panel's part
    // below the window) never gets a ring drawn over what lies there.
    QRect clip = host->rect();
    for (QWidget* w = shape->parentWidget(); w && w != host; w = w->parentWidget()) {
        const QRect area(w->mapTo(host, QPoint(0, 0)), w->size());
        clip &= clipsChildren(w) ? area : area.adjusted(-out, -out, out, out);
    }
    if (!clip.intersects(control)) {
        hide();  // scrolled out of sight
        return;
    }
    // A control that fills the host (a whole page) keeps its ring inside the window; a page's
    // scroll bar, which runs the page's whole height, keeps it inside the page (a dialog's bar
    // would put it over what lies above and below the dialog).
    QRect ring = control.adjusted(-out, -out, out, out) & host->rect();
    if (shape != m_target.data())
        ring &= QRect(m_target->mapTo(host, QPoint(0, 0)), m_target->size());
    const bool changed = ring != geometry();
    setGeometry(ring);
    // Where a viewport cuts the control, it cuts the ring too.
    if (clip.contains(control))
        clearMask();
    else
        setMask(QRegion(clip.translated(-ring.topLeft())));
    if (m_radius < 0 || named) {
        const qreal corner = named ? named->focusRingShapeRadius() : paintedCornerRadius(shape);
        m_radius = corner > 0 ? corner + kGap + kWidth / 2.0 : kWidth / 2.0;
    }
    show();
    raise();
    if (changed || m_sampledAt != ring)
        pickColor();
}

QRectF FocusRing::strokeRect() const {
    return QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0);
}

qreal FocusRing::paintedCornerRadius(QWidget* control) {
    // Drawn alone on a clear image: only what the control paints itself (a control that fills
    // its background from the palette fills it square).
    const qreal dpr = control->devicePixelRatioF();
    QImage image((QSizeF(control->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return 0;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // A list's or a text area's shape is its own frame: what it shows inside (a row's handle at
    // the corner) is content, not a rounded corner.
    const bool framedContent = qobject_cast<QAbstractScrollArea*>(control) != nullptr;
    QWidget::RenderFlags flags;
    if (control->autoFillBackground())
        flags |= QWidget::DrawWindowBackground;
    if (!framedContent)
        flags |= QWidget::DrawChildren;
    control->render(&image, QPoint(), QRegion(), flags);
    const int half = std::min(image.width(), image.height()) / 2;
    const qreal largest = std::min(control->width(), control->height()) / 2.0;
    for (int i = 0; i <= half; ++i) {
        if (qAlpha(image.pixel(i, i)) >= 128) {
            // A rounded corner of radius r meets the diagonal r·(1 − 1/√2) in from the corner.
            const qreal inset = i / dpr;
            return std::min(largest, inset / (1.0 - 1.0 / std::sqrt(2.0)));
        }
    }
    // No fill at the corner: an icon or a flat label gets a round ring, or a pill; a list or an
    // area as large as a card keeps its square outline rather than an oval across its contents.
    return std::min(control->width(), control->height()) <= kRoundUpTo ? largest : 0.0;
}

QColor FocusRing::readableRingColor(const QColor& preferred, const std::vector<QColor>& backdrop) {
    QColor best = preferred;
    double bestWorst = -1;
    for (const QColor& candidate : {preferred, QColor(Qt::white), kNearBlack}) {
        double worst = std::numeric_limits<double>::infinity();
        for (const QColor& under : backdrop)
            worst = std::min(worst, contrast(candidate, under));
        if (worst >= kMinimumContrast)
            return candidate;
        if (worst > bestWorst) {
            bestWorst = worst;
            best = candidate;
        }
    }
    return best;
}

std::vector<QColor> FocusRing::sampleBackdrop() {
    std::vector<QColor> colors;
    QWidget* host = parentWidget();
    const QRect ring = geometry();
    QScreen* screen = host->screen();
    if (ring.isEmpty() || !screen)
        return colors;
    // What the window shows around the ring, read back from the screen: controls drawn through a
    // graphics effect (a card's shadow) are left out when a part of the window is rendered anew.
    const QPoint at = host->mapTo(host->window(), ring.topLeft());
    const QImage image =
        screen->grabWindow(host->window()->winId(), at.x(), at.y(), ring.width(), ring.height())
            .toImage();
    if (image.isNull())
        return colors;
    const qreal scale = qreal(image.width()) / ring.width();
    const QRegion shown = mask().isEmpty() ? QRegion(rect()) : mask();
    // Points in the gap between the ring and the control, and just outside the ring, along its
    // straight sides (the corners are where controls round off).
    for (const qreal offset : {kWidth / 2.0 + kGap / 2.0 + 0.5, -(kWidth / 2.0 + 1.0)}) {
        const QRectF path = strokeRect().adjusted(offset, offset, -offset, -offset);
        const qreal inset =
            std::clamp<qreal>(m_radius, 0.0, std::min(path.width(), path.height()) / 2);
        for (int i = 0; i <= 4; ++i) {
            const qreal fx = path.left() + inset + (path.width() - 2 * inset) * i / 4.0;
            const qreal fy = path.top() + inset + (path.height() - 2 * inset) * i / 4.0;
            for (const QPointF p : {QPointF(fx, path.top()), QPointF(fx, path.bottom()),
                                    QPointF(path.left(), fy), QPointF(path.right(), fy)}) {
                const QPoint px = (p * scale).toPoint();
                if (!shown.contains(p.toPoint()) || !image.valid(px))
                    continue;
                colors.push_back(QColor::fromRgb(image.pixel(px)));
            }
        }
    }
    return colors;
}

void FocusRing::pickColor() {
    if (!isVisible() || !m_target) {
        m_drawn = m_color;
        return;
    }
    if (m_colorPending)
        return;
    // Once the window shows the control where it now is (a frame later), read what surrounds it.
    m_colorPending = true;
    QTimer::singleShot(kSampleDelayMs, this, [this] {
        m_colorPending = false;
        if (!isVisible() || !m_target)
            return;
        m_sampledAt = geometry();
        const std::vector<QColor> backdrop = sampleBackdrop();
        const QColor picked = backdrop.empty() ? m_color : readableRingColor(m_color, backdrop);
        if (picked != m_drawn) {
            m_drawn = picked;
            update();
        }
    });
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (!m_keyboard && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == parentWidget()->window() &&
                !isModifierOnly(static_cast<QKeyEvent*>(event)->key()))
                setKeyboard(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (m_keyboard && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->window() == parentWidget()->window())
                setKeyboard(false);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The control, or anything it sits in (a scrolled page, a sliding view), moved; or a
            // page's scroll bar came or went.
            if (m_target && m_keyboard && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                auto* page = qobject_cast<QScrollArea*>(m_target.data());
                if (widget == m_target || widget->isAncestorOf(m_target) ||
                    (page && page->isAncestorOf(widget) && widget != page->viewport() &&
                     !page->viewport()->isAncestorOf(widget)))
                    place();
            }
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_drawn, kWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring = strokeRect();
    const qreal radius =
        std::clamp<qreal>(m_radius, 0.0, std::min(ring.width(), ring.height()) / 2.0);
    painter.drawRoundedRect(ring, radius, radius);
}

}  // namespace vaylo
