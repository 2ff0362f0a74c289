/*
 * Draws a pill-shaped button face once into a cached pixmap, then scales that pixmap around the
 * widget centre while the button is held. The pressed and released signals drive setPressedState,
 * which animates m_scale; each step of that animation calls update, and paintEvent renders the
 * face again only when the cache has been cleared or no longer matches the widget size. The
 * setters, hover changes, enabled changes and resizes all clear the cache, so the next renderFace
 * reads the current colours, label and hover state. The callback runs from clicked, and an empty
 * callback disables the button.
 */
#include "app/widgets/juice_button.h"

#include "app/shell/app_fonts.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/soft_shadow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

// Width of the gradient rim that shows between the outer and inner pill; the inner rect is inset
// by this amount on every side.
constexpr double kRim = 1.8;
constexpr double kOuterRadius = 28;
constexpr double kInnerRadius = 27;
constexpr double kPadX = 24;
constexpr double kPadY = 13;
constexpr int kIconSize = 19;
constexpr double kGap = 9;
// The inner pill's fill; the hovered value replaces it while the pointer is over an enabled
// button.
constexpr QRgb kInnerFill = 0xE6161A22;
constexpr QRgb kInnerFillHovered = 0xE62A3140;
// Applied after the glow is painted, so on a disabled button it fades the rim, the inner pill, the
// icon and the label, but not the glow.
constexpr double kDisabledOpacity = 0.4;

}  // namespace

// The scale animation starts at 1.0 and only calls update, so a press transforms the existing
// cached face and never re-renders it.
JuiceButton::JuiceButton(std::function<void()> onPressed, char32_t icon, QString label,
                         std::vector<QColor> colors, QWidget* parent)
    : QAbstractButton(parent),
      m_icon(icon),
      m_label(std::move(label)),
      m_colors(std::move(colors)),
      m_scale(new AnimatedValue(this, 1.0, std::chrono::milliseconds(90), Curve::easeOut,
                                [this] { update(); })) {
    setAccessibleName(m_label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Maximum lets a layout squeeze the button toward minimumSizeHint; that squeezing is what
    // makes renderFace fall back to shorter label forms.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::pressed, this, [this] { setPressedState(true); });
    // QAbstractButton emits released before clicked, so pressed clears before the action runs.
    connect(this, &QAbstractButton::released, this, [this] { setPressedState(false); });
    // The callback is read when the click happens, so a later setOnPressed applies to the next
    // click.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // Routing the callback through setOnPressed sets the enabled state from whether it is empty.
    setOnPressed(std::move(onPressed));
}

JuiceButton::~JuiceButton() = default;

void JuiceButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    const bool enabled = static_cast<bool>(m_onPressed);
    // Clearing the down and pressed state first means a button whose action is removed while it is
    // held animates back to full size instead of staying shrunk.
    if (!enabled) {
        setDown(false);
        setPressedState(false);
    }
    setEnabled(enabled);
    invalidate();
}

void JuiceButton::setIconGlyph(char32_t icon) {
    m_icon = icon;
    // The icon changes the width that sizeHint reports, so the layout has to ask again.
    updateGeometry();
    invalidate();
}

void JuiceButton::setLabel(const QString& label, const QStringList& shorter) {
    m_label = label;
    m_shorter = shorter;
    setAccessibleName(m_label);
    updateGeometry();
    invalidate();
}

void JuiceButton::setColors(std::vector<QColor> colors) {
    m_colors = std::move(colors);
    invalidate();
}

double JuiceButton::glowOpacity() const {
    if (!isEnabled())
        return 0.12;
    return isHovered() ? 0.6 : 0.35;
}

bool JuiceButton::isHovered() const {
    return isEnabled() && underMouse();
}

QColor JuiceButton::firstColor() const {
    return m_colors.empty() ? QColor(Qt::white) : m_colors.front();
}

// A gradient needs at least two stops, so with zero or one colour the first colour is used twice
// and the rim is flat.
std::vector<QColor> JuiceButton::rimColors() const {
    if (m_colors.size() >= 2)
        return m_colors;
    return {firstColor(), firstColor()};
}

QFont JuiceButton::labelFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(16);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// Example: with no icon and a label 100 px wide, the width is 2 × (1.8 + 24) + 100 = 151.6, which
// rounds up to 152, plus 28 for the shadow margins, giving 180.
QSize JuiceButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont(font()));
    const double iconPart = m_icon ? kIconSize + kGap : 0;
    const double w = 2 * (kRim + kPadX) + iconPart + metrics.horizontalAdvance(m_label);
    const double h = 2 * (kRim + kPadY) + std::max<double>(kIconSize, metrics.height());
    return QSize(static_cast<int>(std::ceil(w)) + 2 * kShadowMargin,
                 static_cast<int>(std::ceil(h)) + 2 * kShadowMargin);
}

QSize JuiceButton::minimumSizeHint() const {
    // The label gives up its width (down to an ellipsis) before the icon does.
    const double iconPart = m_icon ? kIconSize + kGap : 0;
    // With an icon this gives ceil(2 × 25.8 + 28) = 80, plus 28, so 108 px.
    return QSize(static_cast<int>(std::ceil(2 * (kRim + kPadX) + iconPart)) + 2 * kShadowMargin,
                 sizeHint().height());
}

// Presses on a disabled button are ignored, but releases always pass, so the scale can still
// return to 1.0.
void JuiceButton::setPressedState(bool pressed) {
    if (pressed && !isEnabled())
        return;
    m_pressed = pressed;
    m_scale->animateTo(pressed ? kPressedScale : 1.0);
}

void JuiceButton::invalidate() {
    m_cache = QPixmap();
    update();
}

void JuiceButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The face must be rendered again at the new size; dropping the cache here frees the old
    // pixmap before the next paint.
    m_cache = QPixmap();
}

void JuiceButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The glow strength and the fade both depend on isEnabled and are baked into the cache.
    if (event->type() == QEvent::EnabledChange)
        invalidate();
}

bool JuiceButton::event(QEvent* event) {
    // Hover changes the glow and the inner fill, both of which are baked into the cached face.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        invalidate();
    return QAbstractButton::event(event);
}

bool JuiceButton::hitButton(const QPoint& pos) const {
    // Presses that land in the shadow margin miss; only the rectangle inside the margins reacts.
    return rect()
        .adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin)
        .contains(pos);
}

QPixmap JuiceButton::renderFace() const {
    const double dpr = devicePixelRatioF();
    // Rendered at the device pixel ratio so the cached face stays sharp on high-density screens.
    QPixmap pixmap(size() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF outer =
        QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // The radius is capped at half the height so a short button keeps semicircular ends.
    const double outerRadius = std::min(kOuterRadius, outer.height() / 2);
    QPainterPath outerPill;
    outerPill.addRoundedRect(outer, outerRadius, outerRadius);

    QColor glow = firstColor();
    glow.setAlphaF(static_cast<float>(glowOpacity()));
    // The glow is painted before the disabled fade is set, so on a disabled button it is dimmed
    // only through glowOpacity.
    paintBoxShadow(p, outerPill, glow, 18, 1);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);

    QLinearGradient rim(outer.topLeft(), outer.topRight());
    const std::vector<QColor> stops = rimColors();
    // The stops are spread evenly across the width: three colours land at 0, 0.5 and 1.
    for (std::size_t i = 0; i < stops.size(); ++i)
        rim.setColorAt(static_cast<double>(i) / static_cast<double>(stops.size() - 1), stops[i]);
    p.fillPath(outerPill, rim);

    const QRectF inner = outer.adjusted(kRim, kRim, -kRim, -kRim);
    const double innerRadius = std::min(kInnerRadius, inner.height() / 2);
    QPainterPath innerPill;
    innerPill.addRoundedRect(inner, innerRadius, innerRadius);
    p.fillPath(innerPill, QColor::fromRgba(isHovered() ? kInnerFillHovered : kInnerFill));

    // One row, as narrow as its content, centred in the inner pill.
    const QRectF content = inner.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QFont font = labelFont(this->font());
    const QFontMetricsF metrics(font);
    const double iconPart = m_icon ? kIconSize + kGap : 0;
    // The room left for the label after the icon, floored at zero when the content is narrower
    // than the icon part.
    const double labelRoom = std::max(0.0, content.width() - iconPart);
    const QString shown =
        ClampedText::firstThatFits(QStringList{m_label} + m_shorter, font, labelRoom);
    const double rowWidth = iconPart + metrics.horizontalAdvance(shown);
    // The row is centred from its measured width, so a short label sits in the middle with the
    // icon beside it.
    double x = content.center().x() - rowWidth / 2;
    p.setPen(Qt::white);
    if (m_icon) {
        p.setFont(iconFont(kIconSize));
        // The icon box is centred vertically on the content's middle line.
        p.drawText(QRectF(x, content.center().y() - kIconSize / 2.0, kIconSize, kIconSize),
                   Qt::AlignCenter, iconText(m_icon));
        x += kIconSize + kGap;
    }
    p.setFont(font);
    // The label starts at x and is left-aligned, which keeps it right next to the icon.
    p.drawText(QRectF(x, content.top(), labelRoom, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return pixmap;
}

void JuiceButton::paintEvent(QPaintEvent*) {
    // The size check renders the face again whenever the widget size and the cached face differ.
    if (m_cache.isNull() || m_cache.deviceIndependentSize() != QSizeF(size()))
        m_cache = renderFace();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling about the centre keeps the shrink even on both sides: at 0.94, a button 200 px wide
    // draws 188 px wide, 6 px in from each side.
    const double scale = m_scale->value();
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(0, 0, m_cache);
}

}  // namespace vaylo
