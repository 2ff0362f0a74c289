// The roller's layout: the app bar, the arena with its layers, the command deck, the deck's side
// or bottom form by size, and the overlays placed over the stage.
#include "app/screens/dice/dice_roll_parts.h"
#include "app/screens/dice/dice_roll_screen.h"
#include "app/screens/dice/dice_ui.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/confetti_emitter.h"
#include "app/widgets/dice3d/dice_glyph_storm.h"
#include "app/widgets/dice3d/dice_room_atmosphere.h"
#include "app/widgets/emoji_text.h"
#include "app/widgets/impact_burst.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_confetti.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/matrix_vortex.h"
#include "app/widgets/share_fab.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/ui/navigator.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include <algorithm>

namespace vaylo {

using dice_ui::argb;
using dice_ui::plainLabel;
using dice_ui::qs;

// The bar is a fixed 76 px, three-column grid: back button, title box and the rooms/themes
// actions. m_barSide records the side column width for fitBarSubtitle.
QWidget* DiceRollScreen::buildAppBar() {
    const CosmeticTheme& theme = activeTheme();
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("dice_app_bar"));
    m_appBar->setFixedHeight(76);
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    auto* grid = new QGridLayout(m_appBar);
    grid->setContentsMargins(6, 4, 6, 4);
    m_back = dice_ui::barButton(m_appBar, dice_ui::icon::arrowBack, QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("dice_roll_back"));
    // With no Navigator above this screen, the back click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->close(this);
    });
    auto* titleBox = new QWidget(m_appBar);
    auto* titleLayout = new QVBoxLayout(titleBox);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    // The title takes the mode title and the room's accent colour from the session.
    m_title =
        new JuiceTitle(m_session.modeTitle(), argb(m_session.environment().accentColor), titleBox);
    m_subtitle = new EmojiText({}, 9, std::nullopt, QFont::Black, std::nullopt, 1.7, {}, titleBox);
    m_subtitle->setObjectName(QStringLiteral("dice_room_line"));
    // Stretches above and below the title and the room line centre the pair vertically in the bar.
    titleLayout->addStretch();
    titleLayout->addWidget(m_title, 0, Qt::AlignHCenter);
    titleLayout->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    titleLayout->addStretch();

    m_roomsButton = dice_ui::barButton(m_appBar, dice_ui::icon::meetingRoom, {});
    m_roomsButton->setObjectName(QStringLiteral("dice_rooms_button"));
    connect(m_roomsButton, &QToolButton::clicked, this,
            [this] { fireAndForget(showRooms(), "DiceRoll"); });
    m_themesButton = dice_ui::barButton(m_appBar, dice_ui::icon::palette, {});
    m_themesButton->setObjectName(QStringLiteral("dice_themes_button"));
    connect(m_themesButton, &QToolButton::clicked, this,
            [this] { fireAndForget(showThemes(), "DiceRoll"); });
    auto* actions = new QHBoxLayout();
    actions->setSpacing(0);
    actions->addWidget(m_roomsButton);
    actions->addWidget(m_themesButton);
    // The title is centred on the bar between two side columns of one width, so on a narrow
    // window it shrinks (the title elides, the room line wraps) instead of running under the
    // buttons.
    grid->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(titleBox, 0, 1);
    grid->addLayout(actions, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // Both side columns get the wider of the two side widths. For example, a back button 40 wide
    // and actions 80 wide give 80 to each column, which keeps the title in the middle of the bar.
    const int side = std::max(m_back->sizeHint().width(), actions->sizeHint().width());
    m_barSide = side;
    grid->setColumnMinimumWidth(0, side);
    grid->setColumnMinimumWidth(2, side);
    grid->setColumnStretch(1, 1);
    (void)theme;
    return m_appBar;
}

// The arena holds a SceneBox, which holds the stage and the overlay layers. None of them gets a
// geometry here; layoutSceneOverlays places them when the scene box is resized.
QWidget* DiceRollScreen::buildArena(QWidget* parent) {
    m_arena = new Arena(this, parent);
    auto* layout = new QVBoxLayout(m_arena);
    layout->setContentsMargins(2, 2, 2, 2);
    m_sceneBox = new SceneBox(this, m_arena);
    layout->addWidget(m_sceneBox);

    // A stage factory given in the settings takes precedence over createDice3dStage.
    Dice3dStageFactory factory = m_settings.makeStage ? m_settings.makeStage : createDice3dStage;
    m_stage = factory(stageSettings(), m_sceneBox);
    // Records the settings the stage was built with and marks them as applied.
    m_appliedSettings = stageSettings();
    m_settingsApplied = true;
    m_stage->setObjectName(QStringLiteral("dice_stage"));
    watchStageInput(m_stage);

    // These layers share the scene box with the stage. Their stacking comes from
    // layoutSceneOverlays, which raises them in its own list order, not from the order they are
    // created here.
    m_tint = new RoomTint(m_session, m_sceneBox);
    m_atmosphere = new DiceRoomAtmosphere(m_sceneBox);
    DecorativeOverlay::markDecorative(m_atmosphere);
    m_burst = new ImpactBurst(m_sceneBox, 0, argb(m_session.environment().accentColor), {0, 0},
                              std::chrono::milliseconds(760));
    m_storm = new DiceGlyphStorm(m_sceneBox);
    DecorativeOverlay::markDecorative(m_storm);
    m_vortex = new MatrixVortex(m_sceneBox);
    m_vortex->setDirection(1);
    m_vortex->hide();
    DecorativeOverlay::markDecorative(m_vortex);
    m_guide = new TossGuide(this, m_sceneBox);

    m_arenaBadge = new QWidget(m_sceneBox);
    m_arenaBadge->setObjectName(QStringLiteral("dice_arena_badge"));
    m_arenaBadge->setAttribute(Qt::WA_StyledBackground);
    // A translucent black pill with a faint white border; the 13 px radius rounds its ends.
    m_arenaBadge->setStyleSheet(
        QStringLiteral("#dice_arena_badge { background: rgba(0,0,0,150); border: 1px solid "
                       "rgba(255,255,255,40); border-radius: 13px; }"));
    auto* badgeLayout = new QHBoxLayout(m_arenaBadge);
    badgeLayout->setContentsMargins(10, 4, 12, 4);
    badgeLayout->setSpacing(6);
    m_arenaBadgeIcon = plainLabel({}, m_arenaBadge);
    m_arenaBadgeIcon->setFont(iconFont(14));
    m_arenaBadgeText = plainLabel({}, m_arenaBadge);
    m_arenaBadgeText->setObjectName(QStringLiteral("dice_arena_badge_text"));
    m_arenaBadgeText->setFont(dice_ui::font(font(), 11, 900, 1.2));
    badgeLayout->addWidget(m_arenaBadgeIcon);
    badgeLayout->addWidget(m_arenaBadgeText);
    DecorativeOverlay::markDecorative(m_arenaBadge);

    // A 40×40 button with a 20 px radius, which makes it round; a click resets the controller's
    // view.
    m_resetButton =
        dice_ui::barButton(m_sceneBox, dice_ui::icon::centerFocus, QStringLiteral("Reset 3D view"));
    m_resetButton->setObjectName(QStringLiteral("dice_reset_view"));
    m_resetButton->setFixedSize(40, 40);
    m_resetButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,150); border: 1px solid rgba(255,255,255,50); "
        "border-radius: 20px; }"));
    connect(m_resetButton, &QToolButton::clicked, this, [this] { m_controller->resetView(); });

    m_hint = plainLabel(
        QString::fromUtf8("GRAB + TOSS  \u2022  RIGHT-DRAG ORBITS  \u2022  SCROLL ZOOMS"),
        m_sceneBox, QColor(255, 255, 255, 184));
    m_hint->setObjectName(QStringLiteral("dice_hint"));
    m_hint->setFont(dice_ui::font(font(), 11, 900, 0.6));
    m_hint->setAlignment(Qt::AlignCenter);
    DecorativeOverlay::markDecorative(m_hint);
    // The animation drives the hint's text colour, not the widget's opacity. Each tick sets alpha
    // to 184 × value, so a value of 0.5 gives alpha 92, and the full value gives back the label's
    // starting colour.
    m_hintOpacity =
        new AnimatedValue(m_hint, 1.0, std::chrono::milliseconds(220), Curve::easeOut, [this] {
            QColor c(255, 255, 255, static_cast<int>(184 * m_hintOpacity->value()));
            dice_ui::setTextColor(m_hint, c);
        });
    return m_arena;
}

// The deck stacks, top to bottom: eyebrow, hero, detail line, rules button, then a card, the main
// button and the loading bar. The two equal stretches, before the eyebrow and after the rules
// button, centre the upper group in the spare height while the card, button and bar stay at the
// bottom.
QWidget* DiceRollScreen::buildDeck(QWidget* parent) {
    m_deck = new QWidget(parent);
    m_deck->setObjectName(QStringLiteral("dice_command_deck"));
    m_deck->setAttribute(Qt::WA_StyledBackground);
    m_deck->setStyleSheet(
        QStringLiteral("#dice_command_deck { background: rgba(8,10,14,200); border: 1px solid "
                       "rgba(255,255,255,36); border-radius: 22px; }"));
    auto* layout = new QVBoxLayout(m_deck);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addStretch(1);
    layout->setSpacing(8);

    m_eyebrow = plainLabel({}, m_deck);
    m_eyebrow->setObjectName(QStringLiteral("dice_eyebrow"));
    m_eyebrow->setAlignment(Qt::AlignCenter);
    m_eyebrow->setFont(dice_ui::font(font(), 12, 900, 1.8));
    layout->addWidget(m_eyebrow);

    m_heroBox = new QWidget(m_deck);
    // The stacked layout shows one page at a time: "Rolling..." at index 0, the dice icon at index
    // 1 and the result at index 2.
    auto* heroStack = new QStackedLayout(m_heroBox);
    m_rollingText = plainLabel(QStringLiteral("Rolling..."), m_heroBox);
    m_rollingText->setAlignment(Qt::AlignCenter);
    m_rollingText->setFont(dice_ui::font(font(), 20, 900));
    m_diceIcon = plainLabel(iconText(dice_ui::icon::casino), m_heroBox);
    m_diceIcon->setAlignment(Qt::AlignCenter);
    m_diceIcon->setFont(iconFont(40));
    m_hero = new JuicyResultText(std::nullopt, Qt::white, 56, 1, m_heroBox);
    m_hero->setObjectName(QStringLiteral("dice_hero"));
    heroStack->addWidget(m_rollingText);
    heroStack->addWidget(m_diceIcon);
    heroStack->addWidget(m_hero);
    layout->addWidget(m_heroBox);

    m_detail = new DetailLine(m_deck);
    // The detail line is white at alpha 153, dimmer than the hero above it.
    dice_ui::setTextColor(m_detail, QColor(255, 255, 255, 153));
    m_detail->setObjectName(QStringLiteral("dice_detail"));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    layout->addWidget(m_detail);

    m_rulesButton = new QPushButton(QStringLiteral("RULES"), m_deck);
    m_rulesButton->setObjectName(QStringLiteral("dice_rules"));
    m_rulesButton->setIcon(glyphIcon(dice_ui::icon::menuBook, 16, Qt::white));
    m_rulesButton->setCursor(Qt::PointingHandCursor);
    m_rulesButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: rgba(255,255,255,20); border: 1px solid "
        "rgba(255,255,255,60); border-radius: 14px; padding: 4px 14px; font-weight: 900; }"));
    connect(m_rulesButton, &QPushButton::clicked, this,
            [this] { fireAndForget(showCeeLoRules(), "DiceRoll"); });
    layout->addWidget(m_rulesButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // A custom mode shows only the set card and a game shows only the status card, as chosen by
    // isGame here.
    m_setCard = new SetCard(m_deck);
    connect(m_setCard, &QAbstractButton::clicked, this,
            [this] { fireAndForget(changeDiceSet(), "DiceRoll"); });
    layout->addWidget(m_setCard);
    m_statusCard = new StatusCard(m_deck);
    layout->addWidget(m_statusCard);
    m_setCard->setVisible(!m_session.isGame());
    m_statusCard->setVisible(m_session.isGame());

    m_mainButton = new JuiceButton({}, dice_ui::icon::casino, {}, {}, m_deck);
    m_mainButton->setObjectName(QStringLiteral("dice_roll_button"));
    // The main button spans the deck's width at a fixed height.
    m_mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_mainButton);

    m_progress = new QProgressBar(m_deck);
    m_progress->setObjectName(QStringLiteral("dice_loading"));
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Loading dice"));
    // The bar keeps its room while hidden: were the deck to grow and shrink with it, the stage's
    // size would change with its own readiness and each change would make a new 3D view.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    layout->addWidget(m_progress);
    return m_deck;
}

// Side form needs a width of at least kSideDeckMinWidth and more than 1.08 × the height. For
// example, 1000×800 gives 1000 > 864, so the side form if the minimum allows; 900×850 gives 900 <
// 918, so the bottom form.
bool DiceRollScreen::usesSideDeck(QSize body) {
    return body.width() >= kSideDeckMinWidth && body.width() > 1.08 * body.height();
}

// The subtitle's room depends on the bar width, so it is refit on every resize. Body's own resize
// also calls applyLayout.
void DiceRollScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    fitBarSubtitle();
}

// Shrinks the room line from size 9 in 0.5 steps, never below 7, until it fits the room; whatever
// still overflows at the final size is elided at the right.
void DiceRollScreen::fitBarSubtitle() {
    if (!m_subtitle || !m_appBar)
        return;
    const QString text = m_session.appBarSubtitle();
    // The bar's width less its side columns, margins and spacing.
    const int room = m_appBar->width() - 2 * m_barSide - 2 * 6 - 2 * 8;
    EmojiTextStyle style = m_subtitle->textStyle();
    double size = 9.0;
    const auto widthAt = [&](double s) {
        style.size = s;
        return QFontMetrics(style.font(m_subtitle->font())).horizontalAdvance(text);
    };
    // A room of zero or less, before the bar has a width, skips both the shrinking and the
    // eliding, so the full text shows at size 9.
    while (room > 0 && size > 7.0 && widthAt(size) > room)
        size -= 0.5;
    style.size = size;
    const QString shown =
        room > 0
            ? QFontMetrics(style.font(m_subtitle->font())).elidedText(text, Qt::ElideRight, room)
            : text;
    // Each setter runs only when its value changed, so a resize that changes nothing leaves the
    // label untouched.
    if (!(m_subtitle->textStyle() == style))
        m_subtitle->setTextStyle(style);
    if (m_subtitle->text() != shown)
        m_subtitle->setText(shown);
}

// The compact flag uses the screen's height, while the side and short flags use the body's size. A
// bottom deck is never compact and a side deck is never short.
void DiceRollScreen::applyLayout() {
    if (!m_main || !m_share || !m_celebration || !m_resultConfetti)
        return;  // still being built
    const QSize body = m_body->size();
    const bool side = usesSideDeck(body);
    const bool compact = side && height() < kCompactHeight;
    const bool shortDeck = !side && body.height() < kShortBodyHeight;
    // The formSet property forces the first pass through even when all three flags still equal
    // their defaults. After that, refresh runs only when the form actually changes.
    if (side != m_sideDeck || compact != m_compactDeck || shortDeck != m_shortDeck ||
        !m_deck->property("formSet").toBool()) {
        m_sideDeck = side;
        m_compactDeck = compact;
        m_shortDeck = shortDeck;
        m_deck->setProperty("formSet", true);
        m_main->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        refresh();
    }
    // The arena keeps room for the dice at the smallest window: below it the deck drops its
    // detail line (as the compact deck does) rather than squeeze the stage to nothing.
    m_arena->setMinimumHeight(side ? 0 : kArenaMinHeight);
    // The short deck sits closer around its rows, so the arena keeps the room its faces line
    // takes.
    if (auto* deckLayout = m_deck->layout()) {
        deckLayout->setContentsMargins(16, shortDeck ? 8 : 14, 16, shortDeck ? 8 : 14);
        deckLayout->setSpacing(shortDeck ? 5 : 8);
    }
    if (side) {
        // A side deck is 34% of the body's width, clamped to 300–390. Bodies 1000, 800 and 1400
        // wide give 340, 300 and 390.
        m_deck->setFixedWidth(std::clamp(static_cast<int>(0.34 * body.width()), 300, 390));
        m_deck->setMinimumHeight(0);
        m_deck->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // The bottom form clears the width limits the side form set, so the deck can span the body
        // again.
        m_deck->setMinimumWidth(0);
        m_deck->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    placeShareButton();
    // These layers are raised after placeShareButton raises the share button, so the celebration
    // and the confetti stay above it.
    m_celebration->raise();
    m_resultConfetti->raise();
}

// The button sits 14 px in from the arena's right edge and 38 px up from its bottom. For example,
// an arena with right 599 and bottom 399 and a 56×56 button gives the top-left corner (529, 305).
void DiceRollScreen::placeShareButton() {
    if (!m_share || !m_arena)
        return;
    // The share button sits in the arena's bottom right corner, above the hint line: the body's
    // bottom right corner belongs to the deck's main button in both forms (beside the arena it
    // overlapped ROLL's edge and focus ring; under it a hidden share button there even took
    // ROLL's clicks). The confetti layers cover the body.
    const QSize fab = m_share->sizeHint();
    const QRect arena = m_arena->geometry();
    m_share->setGeometry(arena.right() - 14 - fab.width(), arena.bottom() - 38 - fab.height(),
                         fab.width(), fab.height());
    m_share->raise();
}

void DiceRollScreen::layoutSceneOverlays() {
    // The stage fills the box, and each listed layer is resized to it and raised in list order, so
    // the guide ends on top of them; null layers are skipped. The badge, the reset button and the
    // hint are raised after that, above all the layers.
    placeShareButton();  // the arena has moved or changed size
    const QRect box = m_sceneBox->rect();
    m_stage->setGeometry(box);
    const QWidget* layers[] = {m_tint, m_atmosphere, m_burst, m_storm, m_vortex, m_guide};
    for (const QWidget* constLayer : layers) {
        auto* layer = const_cast<QWidget*>(constLayer);
        if (layer) {
            layer->setGeometry(box);
            layer->raise();
        }
    }
    m_arenaBadge->adjustSize();
    m_arenaBadge->move(14, 14);
    m_arenaBadge->raise();
    m_resetButton->move(box.width() - 14 - m_resetButton->width(), 14);
    m_resetButton->raise();
    // One line across the box: set smaller where a narrow box would cut it.
    QFont hintFont = dice_ui::font(font(), 11, 900, 0.6);
    const int hintRoom = box.width() - 24;
    const int hintWidth = QFontMetrics(hintFont).horizontalAdvance(m_hint->text());
    if (hintRoom > 0 && hintWidth > hintRoom)
        hintFont.setPixelSize(std::max(8, 11 * hintRoom / hintWidth));
    m_hint->setFont(hintFont);
    // The hint is an 18 px band whose bottom sits 12 px above the box's bottom.
    m_hint->setGeometry(0, box.height() - 12 - 18, box.width(), 18);
    m_hint->raise();
    // The badge and the reset button along the top, the hint along the bottom and the share
    // button on the right: resting dice are framed clear of them.
    constexpr int kClear = 6;
    // QRect's bottom() is inclusive (top + height − 1), hence the +1 below that turns it into the
    // first free row.
    const int top = std::max(m_arenaBadge->geometry().bottom(), m_resetButton->geometry().bottom());
    const int bottom = m_hint->geometry().top();
    int right = 0;
    // The share button's top-left corner is mapped from its parent into the scene box. Only when
    // that corner falls inside the box does the stage keep clear of everything right of it, plus
    // kClear.
    if (m_share && m_share->parentWidget()) {
        const QPoint corner = m_sceneBox->mapFromGlobal(
            m_share->parentWidget()->mapToGlobal(m_share->geometry().topLeft()));
        if (corner.y() < box.height() && corner.x() < box.width())
            right = box.width() - corner.x() + kClear;
    }
    m_stage->setOverlayInsets(
        QMargins(0, top + 1 + kClear, std::max(0, right), box.height() - bottom + kClear));
    // An empty box gives the toss input no arena size.
    m_toss.setArenaSize(
        box.isEmpty() ? std::nullopt
                      : std::optional<GestureSize>(GestureSize{static_cast<double>(box.width()),
                                                               static_cast<double>(box.height())}));
}

}  // namespace vaylo
