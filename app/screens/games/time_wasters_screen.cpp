/*
 * Builds the games hub: a static table of four tile specs, a rule that picks one or two columns
 * from the body's size, the painted tile button, and the screen that places the tiles inside a
 * scroll area. Each WasteTile draws its whole card (shadow, gradient, watermark, badge, arrow and
 * texts) once into a pixmap, and during its press animation it only rescales that pixmap. Hover,
 * press and resize changes drop the pixmap so the next paint rebuilds it. TimeWastersScreen sizes
 * the scroll content by hand in layoutTiles, which runs on its own resize and, through an event
 * filter, on the scroll area's resize. A tile click runs openGame with the tile's index, which
 * pushes the page the matching factory builds.
 */
#include "app/screens/games/time_wasters_screen.h"

#include "app/screens/games/common/game_colors.h"
#include "app/services/cosmetic_service.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/label_contrast.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/soft_shadow.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"

#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vaylo {
namespace {

// Every text in the tile table goes through this, so the literals are read as UTF-8.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Margin kept around a tile for its shadow.
constexpr int kShadowRoom = 10;
// The smallest size a tile's name is set in before it is cut with an ellipsis.
constexpr int kMinTitlePixelSize = 15;

}  // namespace

// The table is built on the first call and returned by reference. Its order is the tile order, and
// openGame maps that same index onto the factories, so any reordering here must also be made in
// openGame's opener list.
const std::vector<WasteTileSpec>& wasteTileSpecs() {
    static const std::vector<WasteTileSpec> specs = {
        {utf8("Gridlet"), utf8("Choice-token puzzle"), utf8("\U0001F3AF"), game_icons::kGridOn,
         QColor(0xFF00ACC1), QColor(0xFF1A237E)},
        {utf8("Dazod Avuzod"), utf8("3D dice race against Fate"), utf8("\U0001F3B2"),
         game_icons::kStairs, QColor(0xFF1E88E5), QColor(0xFF00695C)},
        {utf8("Rizoz Azaz"), utf8("Five-room dice quest"), utf8("\U0001F5DD\uFE0F"),
         game_icons::kExplore, QColor(0xFF3949AB), QColor(0xFF311B92)},
        {utf8("Rozar Izide"), utf8("Tiny memory match with choice tokens"), utf8("\U0001F0CF"),
         game_icons::kStyle, QColor(0xFF9C27B0), QColor(0xFFAD1457)},
    };
    return specs;
}

// Worked cases: 600x400 is wide (600 > 1.25 × 400 = 500) and gets two columns of 122-high rows.
// 400x800 is neither wider than 1000 nor at least 720 wide, so it gets one column of 118-high
// rows.
WasteGridLayout wasteGridLayoutFor(QSizeF body) {
    const bool wide = body.width() > 1.25 * body.height() || body.width() >= 720;
    return wide ? WasteGridLayout{2, 122} : WasteGridLayout{1, 118};
}

// The scale animates over 100 ms, and each step only calls update, so the cached pixmap is reused
// at the new scale instead of being redrawn.
WasteTile::WasteTile(WasteTileSpec spec, QWidget* parent)
    : QAbstractButton(parent),
      m_spec(std::move(spec)),
      m_scale(new AnimatedValue(this, 1.0, std::chrono::milliseconds(100), Curve::easeOut,
                                [this] { update(); })) {
    // The margins are the shadow's room: the card itself is the contents rect, and only the
    // card takes presses (the shadows of stacked tiles overlap).
    setContentsMargins(kShadowRoom, kShadowRoom / 2, kShadowRoom, kShadowRoom * 3 / 2);
    setAccessibleName(m_spec.title);
    setAccessibleDescription(m_spec.subtitle);
    setToolTip(m_spec.subtitle);
    // StrongFocus lets keyboard users tab to the tile and press it like any other button.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Without WA_Hover, Qt would not send the hover events that event() turns into the lifted
    // look.
    setAttribute(Qt::WA_Hover);
    // The highlight follows the press: on when pressed, off when released or slid off.
    connect(this, &QAbstractButton::pressed, this, [this] { setPressedState(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressedState(false); });
}

double WasteTile::currentScale() const {
    return m_scale->value();
}

// A call with the current state returns early, so a repeated pressed or released signal neither
// restarts the animation nor drops the pixmap. Otherwise the pixmap is dropped because the shadow
// differs when pressed, and the scale heads to 0.975 or back to 1.0.
void WasteTile::setPressedState(bool pressed) {
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    m_cache = {};
    m_scale->animateTo(pressed ? kPressedScale : 1.0);
    update();
}

// Enter, move and leave all recompute the flag: with the pointer in the shadow margin the widget
// is hovered but the card is not. A disabled tile never counts as hovered. Only a real change
// drops the cache and repaints, so pointer moves within the card cost nothing.
bool WasteTile::event(QEvent* event) {
    const bool hoverChange =
        event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave;
    if (hoverChange || event->type() == QEvent::HoverMove) {
        // Only the card itself is hovered, not the shadow margin around it.
        const bool hovered = event->type() != QEvent::HoverLeave && isEnabled() &&
                             hitButton(static_cast<QHoverEvent*>(event)->position().toPoint());
        if (hovered != m_hovered) {
            m_hovered = hovered;
            m_cache = {};
            update();
        }
    }
    return QAbstractButton::event(event);
}

// Presses count only inside the contents rect, which is the card without its shadow margins, so a
// press in the margin does not press this tile.
bool WasteTile::hitButton(const QPoint& pos) const {
    return contentsRect().contains(pos);
}

// A new size needs a new pixmap, so the cache is dropped before the base class handles the event.
void WasteTile::resizeEvent(QResizeEvent* event) {
    m_cache = {};
    QAbstractButton::resizeEvent(event);
}

// Painting runs in two passes. When the cache is empty, the full card is drawn into a transparent
// pixmap sized by the device pixel ratio, so it stays sharp on dense screens. Every paint then
// draws that pixmap, scaled about the widget's centre by the animated press scale.
void WasteTile::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    if (m_cache.isNull()) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter p(&m_cache);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card(contentsRect());
        QPainterPath shape;
        shape.addRoundedRect(card, kRadius, kRadius);
        // The shadow tightens while pressed.
        QColor shadow = m_spec.last;
        shadow.setAlphaF(m_pressed ? 0.30 : 0.42);
        paintBoxShadow(p, shape, shadow, m_pressed ? 8 : 16, 0, QPointF(0, m_pressed ? 3 : 8));
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, m_spec.first);
        gradient.setColorAt(1, m_spec.last);
        p.fillPath(shape, gradient);
        // Under the pointer the card lifts: a deeper face under its white text and a bright rim.
        if (m_hovered)
            p.fillPath(shape, QColor(0, 0, 0, 36));

        // The clip keeps the oversized watermark and the hover rim inside the rounded card.
        p.save();
        p.setClipPath(shape);
        // The watermark spills over the top-right corner.
        p.setFont(iconFont(int(card.height() * 1.15)));
        p.setPen(QColor(255, 255, 255, 26));
        // For a card 100 high, the mark is a 120 square: its left edge sits 95 in from the card's
        // right and its top 30 above the card. So 25 of its width and 30 of its height fall
        // outside and are clipped.
        const QRectF mark(card.right() - card.height() * 0.95, card.top() - card.height() * 0.3,
                          card.height() * 1.2, card.height() * 1.2);
        p.drawText(mark, Qt::AlignCenter, iconText(m_spec.icon));
        if (m_hovered) {
            p.setPen(QPen(QColor(255, 255, 255, 180), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(card.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        }
        p.restore();

        // The badge sits 16 in from the left and the arrow 16 in from the right, both centred
        // vertically. The text block takes the width between them.
        const double pad = 16;
        const double badge = 52;
        const QRectF badgeBox(card.left() + pad, card.center().y() - badge / 2, badge, badge);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 46));
        p.drawEllipse(badgeBox);
        p.setFont(emojiFont(26));
        p.setPen(Qt::white);
        p.drawText(badgeBox, Qt::AlignCenter, m_spec.emoji);

        const double arrow = 32;
        const QRectF arrowBox(card.right() - pad - arrow, card.center().y() - arrow / 2, arrow,
                              arrow);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawEllipse(arrowBox);
        p.setFont(iconFont(18));
        p.setPen(Qt::white);
        p.drawText(arrowBox, Qt::AlignCenter, iconText(game_icons::kArrowForward));

        // For a card 377 wide, the text starts 16 + 52 + 14 = 82 from the card's left. The arrow
        // box begins at 377 − 16 − 32 = 329, so the text gets 329 − 12 − 82 = 235.
        const double textLeft = badgeBox.right() + 14;
        const double textWidth = arrowBox.left() - 12 - textLeft;
        // The title starts at 21 and, while still too wide, steps down one pixel at a time but
        // never below 15. Only a name too wide even at 15 is cut by the elidedText call below.
        QFont titleFont = font();
        titleFont.setPixelSize(21);
        titleFont.setWeight(QFont::Black);
        // A narrow tile sets the name smaller before it cuts it: "Dazod Avuzod" stays whole in
        // two columns at the smallest window.
        for (int size = 20; size >= kMinTitlePixelSize &&
                            QFontMetricsF(titleFont).horizontalAdvance(m_spec.title) > textWidth;
             --size)
            titleFont.setPixelSize(size);
        QFont subFont = font();
        subFont.setPixelSize(13);
        subFont.setWeight(QFont::DemiBold);
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF sm(subFont);
        // The subtitle wraps to at most two lines; the last one is cut with an ellipsis.
        const QStringList lines = wrapElided(m_spec.subtitle, sm, textWidth, 2);
        // The block is the title line, a 2-pixel gap and one line per subtitle line. A one-line
        // subtitle therefore sits the title lower than a two-line one, since the block is centred
        // on the card.
        const double blockHeight = tm.height() + 2 + lines.size() * sm.height();
        double y = card.center().y() - blockHeight / 2;
        p.setFont(titleFont);
        p.setPen(Qt::white);
        p.drawText(QRectF(textLeft, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(m_spec.title, Qt::ElideRight, textWidth));
        y += tm.height() + 2;
        p.setFont(subFont);
        p.setPen(QColor(255, 255, 255, 200));
        for (const QString& line : lines) {
            p.drawText(QRectF(textLeft, y, textWidth, sm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, line);
            y += sm.height();
        }
    }
    // The origin moves to the middle, the painter scales, and the origin moves back, so a pressed
    // tile shrinks toward its centre rather than its top-left corner. Smooth transform keeps the
    // scaled pixmap from looking jagged.
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = m_scale->value();
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(s, s);
    p.translate(-width() / 2.0, -height() / 2.0);
    p.drawPixmap(0, 0, m_cache);
}

// The page accent and background come from the active cosmetic theme at construction. m_content
// has no parent here because the scroll area takes it over in setWidget.
TimeWastersScreen::TimeWastersScreen(AppServices services, GameFactories factories, QWidget* parent)
    : GamePage(QStringLiteral("Time Wasters"),
               QColor::fromRgba(services.cosmetics.activeTheme().secondary), parent),
      m_factories(std::move(factories)),
      m_scroll(new QScrollArea(this)),
      m_content(new QWidget()),
      m_header(new QWidget(m_content)) {
    const CosmeticTheme& theme = services.cosmetics.activeTheme();
    const QColor secondary = QColor::fromRgba(theme.secondary);
    setBackground(QColor::fromRgba(theme.background), withOpacity(secondary, 0.16));

    // Stretches on both sides centre the sparkle and the tagline in the header strip.
    auto* headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(8);
    headerLayout->addStretch(1);
    auto* sparkle = new QLabel(m_header);
    sparkle->setTextFormat(Qt::PlainText);
    sparkle->setFont(iconFont(16));
    sparkle->setText(iconText(game_icons::kAutoAwesome));
    QPalette sp = sparkle->palette();
    // A glyph needs 3:1 on the page: the secondary where it has it, else moved toward white.
    sp.setColor(QPalette::WindowText,
                readableTextColor(secondary, {QColor::fromRgba(theme.background)},
                                  darkLabelColor(theme), LabelSize::large));
    sparkle->setPalette(sp);
    headerLayout->addWidget(sparkle);
    auto* line = gameLabel(QString::fromUtf8("TINY GAMES \u00B7 BIG FATE ENERGY"),
                           QColor(255, 255, 255, 170), 12, QFont::Black, m_header);
    QFont lf = line->font();
    lf.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    line->setFont(lf);
    headerLayout->addWidget(line);
    headerLayout->addStretch(1);

    for (std::size_t i = 0; i < wasteTileSpecs().size(); ++i) {
        auto* tile = new WasteTile(wasteTileSpecs()[i], m_content);
        const int index = static_cast<int>(i);
        // Each tile captures its index by value, so a click opens the factory at the same position
        // as the tile's spec.
        connect(tile, &QAbstractButton::clicked, this,
                [this, index] { fireAndForget(openGame(index), "TimeWastersScreen"); });
        m_tiles.push_back(tile);
    }

    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area does not resize its widget: layoutTiles sets the content size itself, and
    // the content's height is what makes the list scroll.
    m_scroll->setWidgetResizable(false);
    // Horizontal scrolling stays off because layoutTiles always makes the content exactly as wide
    // as the viewport, minus any vertical bar.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body()->addWidget(m_scroll, 1);
    // The filter makes layoutTiles also run when the body layout resizes the scroll area, which
    // can come after this page's own resize.
    m_scroll->installEventFilter(this);
}

// The factory pointers are listed in tile order, so a tile's index in wasteTileSpecs picks its
// game. The task ends without pushing anything if the index is out of range, the factory is empty,
// no navigator is found, or the factory returns null.
QCoro::Task<> TimeWastersScreen::openGame(int index) {
    const std::vector<const std::function<QWidget*()>*> openers = {
        &m_factories.gridlet, &m_factories.dazodAvuzod, &m_factories.rizozAzaz,
        &m_factories.rozarIzide};
    if (index < 0 || index >= static_cast<int>(openers.size()) || !*openers[index])
        co_return;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QWidget* page = (*openers[index])();
    if (!page)
        co_return;
    co_await nav->push(page);  // the game gives nothing back; the hub stays as it was
}

// Laying out here keeps the tiles following the page even before the scroll area reports its own
// new size.
void TimeWastersScreen::resizeEvent(QResizeEvent* event) {
    GamePage::resizeEvent(event);
    layoutTiles();
}

bool TimeWastersScreen::eventFilter(QObject* watched, QEvent* event) {
    // The tiles follow the body's size, known once the page's layout has placed the list.
    if (watched == m_scroll && event->type() == QEvent::Resize)
        layoutTiles();
    return GamePage::eventFilter(watched, event);
}

// The column choice uses the whole scroll area's size, while tile widths use the largest viewport
// size. Two-column example: top = 10 + 22 + 16 = 48, and two rows give a height of 48 + 2·122 + 14
// + 24 = 330. In an 800-wide viewport taller than 330, no bar is reserved. Each tile is then (800
// − 32 − 14) / 2 = 377 wide, and the second column starts at x = 16 + 377 + 14 = 407.
void TimeWastersScreen::layoutTiles() {
    const QSize viewport = m_scroll->maximumViewportSize();
    const WasteGridLayout grid = wasteGridLayoutFor(QSizeF(m_scroll->size()));
    m_columns = grid.columns;
    const int margin = 16;
    const int headerHeight = 22;
    const int top = 10 + headerHeight + 16;
    // Rounding up gives an odd tile count a row for its last tile.
    const int rows = (static_cast<int>(m_tiles.size()) + grid.columns - 1) / grid.columns;
    const int height =
        top + rows * grid.rowHeight + std::max(0, rows - 1) * WasteGridLayout::kSpacing + 24;
    // When the tiles scroll, the scroll bar takes its width from the viewport: the tiles and
    // their shadows keep out from under it.
    const int bar =
        height > viewport.height() ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    // At least 1, so a collapsed viewport never gives a zero or negative content width.
    const int width = std::max(1, viewport.width() - bar);
    const int tileWidth =
        (width - 2 * margin - (grid.columns - 1) * WasteGridLayout::kSpacing) / grid.columns;
    m_header->setGeometry(margin, 10, width - 2 * margin, headerHeight);
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int row = static_cast<int>(i) / grid.columns;
        const int col = static_cast<int>(i) % grid.columns;
        const int x = margin + col * (tileWidth + WasteGridLayout::kSpacing);
        // The widget extends 10 left and right, 5 above and 15 below the cell. These match the
        // tile's content margins, so the card (its contents rect) lands exactly on the grid cell.
        const int y = top + row * (grid.rowHeight + WasteGridLayout::kSpacing);
        // The tile's widget carries room for its shadow around the card.
        m_tiles[i]->setGeometry(x - 10, y - 5, tileWidth + 20, grid.rowHeight + 20);
    }
    // The content is resized last. With widgetResizable off, this size alone decides whether the
    // scroll area shows its bar.
    m_content->resize(width, height);
}

}  // namespace vaylo
