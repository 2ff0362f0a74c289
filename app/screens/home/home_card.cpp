/*
 * Describes and paints the home hub's tool cards: a fixed table of eight card descriptions, the
 * colours derived from each card's two colour sources and the active themes, and a button widget
 * that paints a rounded gradient card with emoji badge, clipped watermark icon, title, subtitle
 * and info button. HomeCardView works out its label colours lazily. applyMetrics and setColors
 * mark them dirty through labelsChanged, and updateLabels runs only after a resize has given the
 * card its size, or when paintEvent or a getter calls ensureLabels. updateLabels samples fillAt
 * over the text boxes and searches for the lightest black scrim under which white or the dark
 * label reads. HomeCardShadow keeps its blurred layer until the card rect, pixel ratio or shadow
 * parameters change.
 */
#include "app/screens/home/home_card.h"

#include "app/shell/app_fonts.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/soft_shadow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace vaylo {

namespace {
// Shared by the painted card shape, the clip for the watermark and the shadow outline; the hover
// rim uses 17 because it is inset by 1.
constexpr double kCardRadius = 18;
}  // namespace

// The card's drop shadow (the blurred outline of the card, moved down), blurred once per size,
// colour and pixel ratio (at a fraction of the resolution, as wide blurs are) and then only
// stretched into place. A QGraphicsDropShadowEffect renders the card to a picture and blurs that
// again on every paint: eight times in the app's first frame, and again whenever a card repaints.
class HomeCardShadow final : public QGraphicsEffect {
public:
    explicit HomeCardShadow(QObject* parent) : QGraphicsEffect(parent) {}

    // Identical values return early, so the repeated calls from setColors and applyMetrics keep
    // the cached layer. Otherwise zeroing m_cacheRatio makes draw's cache comparison fail.
    void setShadow(const QColor& color, double offsetY, double blurRadius) {
        if (color == m_color && offsetY == m_offsetY && blurRadius == m_blur)
            return;
        m_color = color;
        m_offsetY = offsetY;
        m_blur = blurRadius;
        m_cacheRatio = 0;  // made again at the next paint
        // boundingRectFor depends on offset and blur, so the effect's area must be recomputed;
        // without it, a grown shadow would be clipped to the old area.
        updateBoundingRect();
        update();
    }

    QRectF boundingRectFor(const QRectF& rect) const override {
        // The area is the card united with the shifted card grown by three sigmas on every side.
        // For example, offsetY 6 and reach 9 give a box from 9 left of the card down to 15 below
        // its bottom.
        const double reach = 3 * blurRadiusToSigma(m_blur);
        return rect.united(rect.translated(0, m_offsetY).adjusted(-reach, -reach, reach, reach));
    }

protected:
    void draw(QPainter* painter) override {
        // The cache is keyed on the card's logical rect and the device pixel ratio; colour, offset
        // and blur changes reach it only through setShadow.
        const QRectF card = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        if (m_cacheCard != card || m_cacheRatio != ratio) {
            QPainterPath shape;
            shape.addRoundedRect(card.translated(0, m_offsetY), kCardRadius, kCardRadius);
            m_cache = blurredFillLayer(shape, m_color, blurRadiusToSigma(m_blur), ratio);
            m_cacheCard = card;
            m_cacheRatio = ratio;
        }
        // The shadow goes first, so drawSource paints the card over it.
        paintBlurredLayer(*painter, m_cache);
        drawSource(painter);
    }

private:
    QColor m_color = Qt::transparent;
    double m_offsetY = 0;
    double m_blur = 0;
    BlurredLayer m_cache;
    QRectF m_cacheCard;
    qreal m_cacheRatio = 0;
};

// Scheme roles ignore `value`, which the table sets to 0 for them. The return after the switch
// covers a Source value outside the enumerators by falling back to the fixed value.
QColor HomeCardColor::resolve(const AppTheme& scheme) const {
    switch (source) {
        case Source::fixed:
            return QColor::fromRgba(value);
        case Source::schemePrimary:
            return scheme.primary;
        case Source::schemeSecondary:
            return scheme.secondary;
        case Source::schemeTertiary:
            return scheme.tertiary;
    }
    return QColor::fromRgba(value);
}

// Built once, on the first call, as a function-local static. Each entry gives title, subtitle,
// badge emoji, watermark icon, first and second colour, description text and the tool it opens.
const std::vector<HomeCardSpec>& homeCardSpecs() {
    using S = HomeCardColor::Source;
    static const std::vector<HomeCardSpec> specs = {
        {"Coin Flip",
         "50/50 Decision",
         QString::fromUtf8("\U0001F4B0"),
         MaterialIcon::monetizationOn,
         {S::fixed, 0xFFFFA000},
         {S::fixed, 0xFFE65100},
         "Flip a coin for quick yes/no decisions. Tap the coin to flip and let fate decide!",
         HomeTool::coinFlip},
        {"Snap & Decide",
         "Manual Choice Entry",
         QString::fromUtf8("\u270D\uFE0F"),
         MaterialIcon::editNote,
         {S::schemeSecondary, 0},
         {S::fixed, 0xFFC2185B},
         "Photo reading is unavailable right now. Enter choices manually and load them into the "
         "wheel.",
         HomeTool::snapDecide},
        {"Wheel",
         "Spin to Win",
         QString::fromUtf8("\U0001F3A1"),
         MaterialIcon::pieChart,
         {S::schemePrimary, 0},
         {S::schemeTertiary, 0},
         "Add up to 32 options and spin the wheel. Paste a list from clipboard or type them in!",
         HomeTool::wheel},
        {"Adventure",
         "City Scout",
         QString::fromUtf8("\U0001F30D"),
         MaterialIcon::map,
         {S::fixed, 0xFF26A69A},
         {S::fixed, 0xFF2E7D32},
         "Enter a city and spin for random activities. The winner opens in Google Maps!",
         HomeTool::adventure},
        {"Dice",
         "Build Your Set",
         QString::fromUtf8("\U0001F3B2"),
         MaterialIcon::casino,
         {S::fixed, 0xFF1E88E5},
         {S::fixed, 0xFF1A237E},
         "Mix up to six real dice, or jump into dedicated Craps and Cee-lo street games.",
         HomeTool::dice},
        {"Duel",
         "Head to Head",
         QString::fromUtf8("\u26A1"),
         MaterialIcon::flashOn,
         {S::fixed, 0xFFE53935},
         {S::fixed, 0xFFB71C1C},
         QString::fromUtf8("Two options enter, one option wins. Tap to push the puck \u2014 first "
                           "to score takes it!"),
         HomeTool::duel},
        {"Bracket",
         "Tournament Picker",
         QString::fromUtf8("\U0001F3C6"),
         MaterialIcon::accountTree,
         {S::fixed, 0xFFF4511E},
         {S::fixed, 0xFFB71C1C},
         "Put choices into a tournament bracket. Pick each matchup yourself or let fate advance a "
         "champion.",
         HomeTool::bracket},
        {"Time Wasters",
         "Brain Breaks",
         QString::fromUtf8("\U0001F3AE"),
         MaterialIcon::autoAwesomeMosaic,
         {S::fixed, 0xFF00ACC1},
         {S::fixed, 0xFF1A237E},
         "Tiny games for idle moments: Gridlet, Dazod Avuzod, and Rozar Izide.",
         HomeTool::timeWasters},
    };
    return specs;
}

HomeCardColors homeCardColors(const HomeCardSpec& spec, const CosmeticTheme& theme,
                              const AppTheme& scheme) {
    const QColor first = spec.firstColor.resolve(scheme);
    const QColor second = spec.secondColor.resolve(scheme);
    HomeCardColors c;
    c.gradientStart = withOpacity(lerpColor(first, QColor::fromRgba(theme.accent), 0.28), 0.88);
    c.gradientEnd = withOpacity(lerpColor(second, QColor::fromRgba(theme.secondary), 0.34), 0.95);
    c.shadow = withOpacity(lerpColor(second, QColor::fromRgba(theme.tertiary), 0.45), 0.32);
    c.backdrop = QColor::fromRgba(theme.background);
    c.darkLabel = darkLabelColor(theme);
    return c;
}

// m_sized is still false here, so applyMetrics only marks the labels dirty instead of computing
// them for the construction size.
HomeCardView::HomeCardView(const HomeCardSpec& spec, QWidget* parent)
    : QAbstractButton(parent),
      m_spec(spec),
      m_info(new QToolButton(this)),
      m_shadow(new HomeCardShadow(this)) {
    setAccessibleName(spec.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_info->setAutoRaise(true);
    m_info->setAccessibleName(spec.title + QStringLiteral(" info"));
    m_info->setMinimumSize(34, 34);
    styleIconButton(m_info, 17);
    // The info button's click is reported separately from a click on the card itself.
    connect(m_info, &QToolButton::clicked, this, &HomeCardView::infoRequested);
    setGraphicsEffect(m_shadow);
    applyMetrics();
}

// The shadow takes the new shadow colour. The labels are marked dirty because the gradient under
// the text has changed.
void HomeCardView::setColors(const HomeCardColors& colors) {
    m_colors = colors;
    const HomeCardMetrics m = metrics();
    m_shadow->setShadow(colors.shadow, m.shadowOffsetY, m.shadowBlur);
    labelsChanged();
    update();
}

void HomeCardView::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // From the first resize on, labelsChanged recomputes the labels at once instead of waiting for
    // a getter or paint.
    m_sized = true;
    applyMetrics();
}

void HomeCardView::labelsChanged() {
    m_labelsDirty = true;
    if (m_sized)
        ensureLabels();
}

void HomeCardView::ensureLabels() {
    if (!m_labelsDirty)
        return;
    m_labelsDirty = false;
    updateLabels();
}

bool HomeCardView::event(QEvent* event) {
    // paintEvent draws the hover overlay and rim from underMouse(), so entering or leaving must
    // repaint; WA_Hover, set in the constructor, makes these events arrive.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

QColor HomeCardView::fillAt(const QPointF& point) const {
    // The gradient runs from the top-left to the bottom-right corner: a point's colour is that of
    // its projection on the diagonal, laid over the page background.
    const QPointF diagonal(width(), height());
    // An empty card has length2 0, and t falls back to 0 instead of dividing by zero. Example: a
    // 200×100 card and the point (100,50) give 25000 / 50000, so t = 0.5, the midpoint of the
    // gradient.
    const double length2 = QPointF::dotProduct(diagonal, diagonal);
    const double t =
        length2 > 0 ? std::clamp(QPointF::dotProduct(point, diagonal) / length2, 0.0, 1.0) : 0.0;
    // Painted gradients blend premultiplied colours: over an opaque page that is the blend of the
    // two ends as they show on it.
    return lerpColor(composite(m_colors.gradientStart, m_colors.backdrop),
                     composite(m_colors.gradientEnd, m_colors.backdrop), t);
}

QFont HomeCardView::titleFont() const {
    QFont title = font();
    title.setPixelSize(metrics().titleSize);
    title.setWeight(QFont::Black);
    // One line, scaled down until it fits.
    const double textWidth = std::max(1.0, width() - 2 * 14.0);
    const double natural = QFontMetricsF(title).horizontalAdvance(m_spec.title);
    if (natural > textWidth)
        title.setPixelSize(std::max(1, int(title.pixelSize() * textWidth / natural)));
    return title;
}

QFont HomeCardView::subtitleFont() const {
    QFont sub = font();
    sub.setPixelSize(13);
    sub.setWeight(QFont::Bold);
    return sub;
}

// Mirrors paintEvent's bottom-up layout, so the sampled box is the one the title is drawn in. Its
// width stops at the title's advance, so samples cover only the text.
QRectF HomeCardView::titleRect() const {
    const double pad = 14;
    const double textWidth = std::max(1.0, width() - 2 * pad);
    double bottom = height() - pad;
    if (metrics().showSubtitle)
        bottom -= QFontMetricsF(subtitleFont()).height() + 4;
    const QFontMetricsF tm(titleFont());
    const double used = std::min(textWidth, tm.horizontalAdvance(m_spec.title));
    return QRectF(pad, bottom - tm.height(), used, tm.height());
}

void HomeCardView::updateLabels() {
    // The gradient changes along each line: sample both ends and the middle of its box.
    auto samples = [this](const QRectF& box) {
        std::vector<QColor> fills;
        // Six samples per box: left, centre and right, on its top and bottom edges.
        for (double y : {box.top(), box.bottom()})
            for (double x : {box.left(), box.center().x(), box.right()})
                fills.push_back(fillAt(QPointF(x, y)));
        return fills;
    };
    // Each fill as it shows under a black scrim of the given opacity.
    auto under = [](const std::vector<QColor>& fills, double scrim) {
        std::vector<QColor> out;
        for (const QColor& fill : fills)
            out.push_back(composite(withOpacity(Qt::black, scrim), fill));
        return out;
    };
    const QRectF title = titleRect();
    const QFont titleFace = titleFont();
    const LabelSize titleSize = labelSizeOf(titleFace.pixelSize(), titleFace.weight());
    const bool subtitle = metrics().showSubtitle;
    const double pad = 14;
    const double subHeight = QFontMetricsF(subtitleFont()).height();
    const QRectF sub(pad, height() - pad - subHeight, std::max(1.0, width() - 2 * pad), subHeight);
    const std::vector<QColor> titleFills = samples(title);
    const std::vector<QColor> subFills = samples(sub);

    // One label colour for the title and the subtitle, under the lightest scrim (none, if
    // possible) under which both lines read in it: white where it does, else the dark label.
    constexpr double kStep = 0.04;
    constexpr double kMaxScrim = 0.8;
    const QColor white(Qt::white);
    // Tries scrims 0, 0.04, 0.08 and so on, stopping at the first one under which either label
    // colour meets its minimum on both lines, or at about 0.8 at the latest.
    for (double scrim = 0;; scrim += kStep) {
        const std::vector<QColor> t = under(titleFills, scrim);
        const std::vector<QColor> s = under(subFills, scrim);
        // How far short of its minimum the worse line falls in `label` (>= 1: both read).
        auto margin = [&](const QColor& label) {
            const double onTitle = worstContrast(t, label) / minimumContrast(titleSize);
            // With the subtitle hidden, onSub repeats onTitle, so only the title decides.
            const double onSub =
                subtitle ? worstContrast(s, label) / minimumContrast(LabelSize::normal) : onTitle;
            return std::min(onTitle, onSub);
        };
        const double onWhite = margin(white);
        const double onDark = margin(m_colors.darkLabel);
        const bool reads = onWhite >= 1.0 || onDark >= 1.0;
        if (reads || scrim >= kMaxScrim) {
            m_scrim = scrim;
            // White wins when it reads or ties. If white does not read but the dark label does,
            // the dark label is chosen. If neither reads even at the last scrim, the one closer to
            // its minimum is taken.
            const QColor label = onWhite >= 1.0 || onWhite >= onDark ? white : m_colors.darkLabel;
            m_labels.title = label;
            m_labels.subtitle = label;
            break;
        }
    }
    // The scrim band starts 4 above the title's top.
    m_scrimTop = title.top() - 4;
    // An icon needs 3:1 against what lies under it.
    const QRectF info = m_info->geometry();
    // The colour is judged at a single point, the info button's centre. This relies on
    // applyMetrics having placed the button before labelsChanged.
    m_labels.info = labelColorOn({fillAt(info.center())}, m_colors.darkLabel, LabelSize::large);
    m_info->setIcon(glyphIcon(MaterialIcon::infoOutline, metrics().infoIconSize, m_labels.info));
}

void HomeCardView::applyMetrics() {
    const HomeCardMetrics m = metrics();
    m_shadow->setShadow(m_colors.shadow, m.shadowOffsetY, m.shadowBlur);
    m_info->setIconSize(QSize(m.infoIconSize, m.infoIconSize));
    // A 34×34 button inset 4 from the top-right corner.
    m_info->setGeometry(width() - 4 - 34, 4, 34, 34);
    labelsChanged();
}

void HomeCardView::paintEvent(QPaintEvent*) {
    // Labels that are still dirty, for instance when the first paint comes before any resize, are
    // brought up to date here.
    ensureLabels();
    const HomeCardMetrics m = metrics();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kCardRadius, kCardRadius);

    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, m_colors.gradientStart);
    gradient.setColorAt(1, m_colors.gradientEnd);
    p.fillPath(shape, gradient);
    // The same test gives both the lighter or darker face here and the rim at the end.
    const bool hovered = isEnabled() && underMouse();
    if (hovered) {
        // Away from the title's colour, so the title only gains contrast.
        const bool whiteTitle = m_labels.title == QColor(Qt::white);
        p.fillPath(shape, withOpacity(whiteTitle ? Qt::black : Qt::white, 0.14));
    }

    // The watermark icon sits 18 beyond the bottom-right corner, cut by the card's outline.
    p.save();
    p.setClipPath(shape);
    // Example: a card 150 high gets an icon box of 108 that overhangs the right and bottom edges
    // by 18; the clip cuts off the overhang.
    const double iconSize = 0.72 * box.height();
    p.setFont(iconFont(int(iconSize)));
    p.setPen(withOpacity(Qt::white, 0.14));
    const QRectF iconBox(box.right() + 18 - iconSize, box.bottom() + 18 - iconSize, iconSize,
                         iconSize);
    p.drawText(iconBox, Qt::AlignCenter, iconText(m_spec.icon));
    if (m_scrim > 0) {
        // Under the text band, fading in just above it.
        constexpr double kFade = 32;
        // Above m_scrimTop the black fades in over 32 pixels. Below it the gradient's default pad
        // spread keeps the full m_scrim down to the card's bottom.
        QLinearGradient scrim(0, m_scrimTop - kFade, 0, m_scrimTop);
        scrim.setColorAt(0, withOpacity(Qt::black, 0));
        scrim.setColorAt(1, withOpacity(Qt::black, m_scrim));
        p.fillRect(QRectF(0, m_scrimTop - kFade, box.width(), box.bottom() - m_scrimTop + kFade),
                   scrim);
    }
    // Ends the clip, so the badge and text after this are drawn without it.
    p.restore();

    const double pad = 14;
    const QRectF badge(pad, pad, m.badgeDiameter, m.badgeDiameter);
    p.setPen(QPen(withOpacity(Qt::white, 0.24), 1));
    p.setBrush(withOpacity(Qt::white, 0.18));
    p.drawEllipse(badge);
    p.setFont(emojiFont(m.emojiSize));
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, m_spec.emoji);

    const double textWidth = std::max(1.0, box.width() - 2 * pad);
    double bottom = box.height() - pad;
    if (m.showSubtitle) {
        const QFont sub = subtitleFont();
        const QFontMetricsF fm(sub);
        p.setFont(sub);
        p.setPen(m_labels.subtitle);
        const QRectF line(pad, bottom - fm.height(), textWidth, fm.height());
        // The subtitle is elided to one line; the title is not, since titleFont already shrinks it
        // to fit.
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(m_spec.subtitle, Qt::ElideRight, textWidth));
        bottom = line.top() - 4;
    }
    const QFont title = titleFont();
    const QFontMetricsF tm(title);
    p.setFont(title);
    p.setPen(m_labels.title);
    p.drawText(QRectF(pad, bottom - tm.height(), textWidth, tm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_spec.title);

    // Under the pointer the card lifts: a lighter face (above) and a bright rim.
    if (hovered) {
        p.setPen(QPen(withOpacity(Qt::white, 0.7), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 with radius 17, so the 2-pixel pen stays inside the card and follows its
        // 18-radius outline.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 17, 17);
    }
}

}  // namespace vaylo
