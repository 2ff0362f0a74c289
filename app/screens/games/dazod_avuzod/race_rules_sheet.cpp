/*
 * Builds the rules sheet content: a title, a wrapped summary, then one tinted row per entry of
 * raceRuleCards, in list order. Each row's tint, border and round icon badge take their colour and
 * icon from raceEffectStyle for that card's effect.
 */
#include "app/screens/games/dazod_avuzod/race_rules_sheet.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/dazod_avuzod/race_view_style.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/juice_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;

}  // namespace

// A static list built once; its order is the row order on the sheet. The start, none and finish
// effects have no entry, so they get no row.
const std::vector<RaceRuleCard>& raceRuleCards() {
    static const std::vector<RaceRuleCard> cards = {
        {Effect::boost, QStringLiteral("Boost"), QStringLiteral("Climb extra spaces immediately.")},
        {Effect::slide, QStringLiteral("Slide"),
         QStringLiteral("Fall back unless a shield blocks it.")},
        // Shields stop slides and the slip of a rolled 1; a snare still catches a shielded racer.
        {Effect::shield, QStringLiteral("Shield"), QStringLiteral("Blocks one slide or slip.")},
        {Effect::doubleNext, QStringLiteral("Double"),
         QStringLiteral("Your next roll climbs twice.")},
        {Effect::slowNext, QStringLiteral("Snare"), QStringLiteral("Your next climb is halved.")},
        {Effect::swap, QStringLiteral("Swap"), QStringLiteral("Trade positions with your rival.")},
        {Effect::rollAgain, QStringLiteral("Momentum"),
         QStringLiteral("Roll once more immediately.")},
        {Effect::mystery, QStringLiteral("Mystery"),
         QStringLiteral("Triggers one surprise effect.")},
    };
    return cards;
}

QWidget* makeRaceRulesContent(QColor titleColor) {
    // The returned widget is created without a parent, so the caller has to reparent it or delete
    // it.
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(10);
    layout->addWidget(new JuiceTitle(QStringLiteral("Climb the Chaos"), titleColor, content), 0,
                      Qt::AlignHCenter);
    auto* summary = gameLabel(
        QStringLiteral("You and Fate alternate d6 rolls. First to rung 24 wins. Tap for a gentle "
                       "roll, or grab and flick the die for a huge throw. Landing on a glowing "
                       "rung applies its effect before the next turn."),
        QColor(255, 255, 255, 210), 14, QFont::Medium, content);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignCenter);
    layout->addWidget(summary);
    for (const RaceRuleCard& card : raceRuleCards()) {
        const RaceEffectStyle style = raceEffectStyle(card.effect);
        auto* row = new QWidget(content);
        // The object name lets the #raceRule selector style only the row itself, not the labels
        // inside it; the styled-background attribute makes a plain QWidget paint its stylesheet
        // background.
        row->setObjectName(QStringLiteral("raceRule"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#raceRule { background: %1; border: 1px solid %2; "
                                          "border-radius: 14px; }")
                               .arg(withOpacity(style.color, 0.1).name(QColor::HexArgb),
                                    withOpacity(style.color, 0.35).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        auto* badge = gameLabel(iconText(style.icon), style.color, 20, QFont::Normal, row);
        // The label's text is the effect's icon glyph, so the icon font is set to draw it as an
        // icon.
        badge->setFont(iconFont(20));
        // A 34-square badge with a 17px corner radius draws as a circle.
        badge->setFixedSize(34, 34);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 17px;")
                                 .arg(withOpacity(style.color, 0.22).name(QColor::HexArgb)));
        h->addWidget(badge);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(gameLabel(card.name, Qt::white, 14, QFont::Bold, row));
        auto* description =
            gameLabel(card.description, QColor(255, 255, 255, 180), 13, QFont::Medium, row);
        description->setWordWrap(true);
        texts->addWidget(description);
        // A stretch of 1 gives the text column the width left over after the badge, so the
        // description wraps within it.
        h->addLayout(texts, 1);
        layout->addWidget(row);
    }
    return content;
}

}  // namespace vaylo
