/*
 * Builds the run phase's sections inside a scroll area and places them again on every resize. The
 * constructor creates the content widget and every section once. resizeEvent fits the scroll area
 * to the view, then either stacks the sections in one column sized by stackedLayout, or puts the
 * battle card on the left and the approach grid over the dice panel on the right. Before calling
 * the laid-out callback it stores the compact flag and design sizes it used in public fields.
 */
#include "app/screens/games/rizoz_azaz/quest_run_view.h"

#include "app/screens/games/rizoz_azaz/quest_battle_card.h"
#include "app/screens/games/rizoz_azaz/quest_cards.h"
#include "app/screens/games/rizoz_azaz/quest_dice_panel.h"
#include "app/screens/games/rizoz_azaz/quest_progress_views.h"
#include "app/widgets/quest3d/quest_roll3d_stage.h"
#include "app/widgets/screen_parts.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace vaylo::quest {

RunView::RunView(bool landscape, Dice3dController& dice, const CosmeticTheme& theme,
                 const Dice3dStageFactory& diceStage,
                 const std::function<QuestRoll3dStage*(QWidget* parent)>& battleStage, int dieSides,
                 std::function<void(bool)> onStageReady, std::function<void()> onLaidOut,
                 QWidget* parent)
    : QWidget(parent), landscape(landscape), m_onLaidOut(std::move(onLaidOut)) {
    // No Tab stop of its own: Tab goes from control to control (the scroll area still keeps
    // the focused one in view), so the die is a few Tabs away, not behind an empty stop.
    m_scroll = transparentScrollArea(this, ScrollTabStop::never);
    // The content is sized by hand in placeStacked and placeLandscape, so the scroll area must not
    // resize it; the content is taller than the viewport only when the stacked layout scrolls.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Landscape content is always exactly the view's size, so it never needs a vertical bar.
    m_scroll->setVerticalScrollBarPolicy(landscape ? Qt::ScrollBarAlwaysOff
                                                   : Qt::ScrollBarAsNeeded);
    m_content = new QWidget();
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->setWidget(m_content);
    stats = new StatsBar(m_content);
    map = new QuestMap(m_content);
    // The stage is made with no parent and handed to the battle card.
    QuestRoll3dStage* stage =
        battleStage ? battleStage(nullptr) : new QuestRoll3dStage(QuestRoll3dStage::Options{});
    battle = new BattleCard(stage, m_content);
    // One card per approach, in questApproaches order; placeGrid places only the first four.
    for (const QuestApproach& approach : questApproaches())
        approaches.push_back(new ApproachCard(approach, m_content));
    dicePanel = new DicePanel(dice, theme, diceStage, dieSides, std::move(onStageReady), m_content);
}

void RunView::resizeEvent(QResizeEvent*) {
    m_scroll->setGeometry(rect());
    const double w = width(), h = height();
    if (landscape)
        placeLandscape(w, h);
    else
        placeStacked(w, h);
    if (m_onLaidOut)
        m_onLaidOut();
}

void RunView::placeStacked(double w, double h) {
    layout = stackedLayout(w, h);
    compact = layout.tight;
    statsDesign = layout.statsDesign;
    mapDesign = layout.mapDesign;
    stagePreferred = layout.stage;
    double contentW = w;
    // The scroll bar's width comes off the content only when the stacked sizes overflow, so the
    // column never sits under the bar.
    if (layout.scrolls)
        contentW -= m_scroll->verticalScrollBar()->sizeHint().width();
    // Without overflow the content fills the view, and the centering below spreads the spare
    // height; e.g. h 900 with contentHeight 860 starts the column 20 below padV.
    const double contentH = layout.scrolls ? layout.contentHeight : h;
    m_content->setGeometry(0, 0, int(contentW), int(contentH));
    const double x = layout.padH;
    const double innerW = contentW - 2 * layout.padH;
    // Height the clamped sections leave over is shared above and below the column.
    double y = layout.padV + std::max(0.0, (contentH - layout.contentHeight) / 2);
    const auto put = [&](QWidget* widget, double height) {
        widget->setGeometry(QRectF(x, y, innerW, height).toRect());
        y += height + layout.gap;
    };
    put(stats, layout.stats);
    put(map, layout.map);
    put(battle, layout.battle);
    // The approach grid is not placed through put, so y is advanced by hand with the same gap.
    placeGrid(QRectF(x, y, innerW, layout.approach), compact ? 8 : 10);
    y += layout.approach + layout.gap;
    put(dicePanel, layout.dice);
}

void RunView::placeLandscape(double w, double h) {
    const LandscapeLayout l = landscapeLayout(w, h);
    compact = true;
    statsDesign = l.stats;
    mapDesign = l.map;
    stagePreferred = l.stage;
    m_content->setGeometry(0, 0, int(w), int(h));
    const double left = 16, innerW = w - 32;
    double y = 4;
    stats->setGeometry(QRectF(left, y, innerW, l.stats).toRect());
    y += l.stats + 6;
    map->setGeometry(QRectF(left, y, innerW, l.map).toRect());
    y += l.map + 8;
    // The bottom row takes what is left above a 12 margin, never negative; e.g. h 600 with y at
    // 168 after stats and map gives rowH 600 - 12 - 168 = 420.
    const double rowH = std::max(0.0, h - 12 - y);
    // The battle card gets seven twelfths of the width left after the 10 gap; e.g. innerW 1000
    // gives battleW 577.5 and rightW 412.5.
    const double battleW = (innerW - 10) * 7 / 12;
    const double rightX = left + battleW + 10;
    const double rightW = innerW - battleW - 10;
    battle->setGeometry(QRectF(left, y, battleW, rowH).toRect());
    // The dice panel is capped at the row height and sits at the row's bottom; the grid takes what
    // remains above it, less an 8 gap.
    const double dice = std::min(l.dice, rowH);
    const double gridH = std::max(0.0, rowH - 8 - dice);
    placeGrid(QRectF(rightX, y, rightW, gridH), 10);
    dicePanel->setGeometry(QRectF(rightX, y + rowH - dice, rightW, dice).toRect());
}

void RunView::placeGrid(const QRectF& area, double gap) {
    // Each cell is half the area less half the gap; e.g. 400 wide with gap 10 gives 195-wide cells
    // at x offsets 0 and 205, with i % 2 picking the column and i / 2 the row.
    const double cw = std::max(0.0, (area.width() - gap) / 2);
    const double ch = std::max(0.0, (area.height() - gap) / 2);
    for (std::size_t i = 0; i < approaches.size() && i < 4; ++i) {
        const double cx = area.left() + double(i % 2) * (cw + gap);
        const double cy = area.top() + double(i / 2) * (ch + gap);
        approaches[i]->setGeometry(QRectF(cx, cy, cw, ch).toRect());
    }
}

}  // namespace vaylo::quest
