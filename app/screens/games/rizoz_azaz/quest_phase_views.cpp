/*
 * Builds the quest's setup and complete phase views, each as a scroll area made by
 * transparentScrollArea(host) that holds one vertical column of cards and buttons. Both builders
 * create a bare content widget, fill its column, connect each button to a callback taken from the
 * actions struct, and only then give the content to the scroll area. The setup builder also
 * returns its hero cards, so the caller can later re-mark which hero is selected without
 * rebuilding the view. The complete builder reads every number it shows from the rules' counters
 * at build time.
 */
#include "app/screens/games/rizoz_azaz/quest_phase_views.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/rizoz_azaz/quest_cards.h"
#include "app/screens/games/rizoz_azaz/quest_results.h"
#include "app/services/cosmetic_theme.h"
#include "app/shell/app_fonts.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/share_result_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vaylo::quest {

// The compact flag only tightens the layout: padding drops from 18 to 14, spacing from 14 to 10,
// and the start button's face from 58 to 54 px.
SetupView buildSetupView(QWidget* host, const CosmeticTheme& theme, const QuestHero& selected,
                         bool compact, SetupActions actions) {
    SetupView setup;
    QScrollArea* scroll = transparentScrollArea(host);
    scroll->setObjectName(QStringLiteral("setup"));
    // The content widget starts with no parent. scroll->setWidget at the end reparents it into the
    // scroll area, which then owns it.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    const int pad = compact ? 14 : 18;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(compact ? 10 : 14);
    column->addWidget(new HeaderCard({QStringLiteral("Five rooms. Four dice."),
                                      QStringLiteral("d6 scouts, d8 clashes, d12 twists, d20 "
                                                     "decides fate."),
                                      QString::fromUtf8("\U0001F3B2"), false, compact},
                                     content));
    // A card is marked as selected by comparing hero ids, not whole hero values.
    for (const QuestHero& hero : questHeroes()) {
        auto* card = new HeroChoiceCard(hero, hero.id == selected.id, compact, content);
        // The lambda copies both the selectHero function and the hero, so it does not depend on
        // `actions` staying alive. The card is the connection's context, so the connection ends
        // when the card is destroyed.
        QObject::connect(card, &QAbstractButton::clicked, card,
                         [select = actions.selectHero, hero] { select(hero); });
        column->addWidget(card);
        setup.heroCards.push_back(card);
    }
    // `actions` is taken by value, so its start callback can be moved into the button.
    auto* startButton = new JuiceButton(
        std::move(actions.start), game_icons::kExplore, QStringLiteral("START QUEST"),
        {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)}, content);
    startButton->setObjectName(QStringLiteral("startQuest"));
    // Both shadow margins are added to the 54 or 58 px face height, so the widget is taller than
    // the face it draws.
    startButton->setFixedHeight((compact ? 54 : 58) + 2 * JuiceButton::kShadowMargin);
    startButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(startButton);
    // The stretch keeps the cards at the top when the column is shorter than the viewport.
    column->addStretch(1);
    scroll->setWidget(content);
    setup.view = scroll;
    return setup;
}

QScrollArea* buildCompleteView(QWidget* host, const CosmeticTheme& theme,
                               const RizozAzazRules& rules, const QString& resultTitle, bool won,
                               const Rolls& lastRolls, ShareCardService& shares,
                               CompleteActions actions) {
    const QuestCounters& c = rules.counters();
    QScrollArea* scroll = transparentScrollArea(host);
    scroll->setObjectName(QStringLiteral("complete"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // The subtitle is built from the run's renown, HP, supplies and spark. A win and a loss each
    // get their own glyph, and `won` also sets the card's won flag.
    column->addWidget(new HeaderCard(
        {resultTitle, completeSubtitle(won, c.renown, c.hp, c.supplies, c.spark),
         won ? QString::fromUtf8("\U0001F451") : QString::fromUtf8("\U0001F56F\uFE0F"), won, false},
        content));
    // The threat readout is drawn for the current room's threat die.
    column->addWidget(new DiceResultPanel(lastRolls, rules.room().threatDie, content));
    QStringList log;
    // Log lines are kept as std::string in the counters and converted one by one for the log
    // widget.
    for (const std::string& line : c.log)
        log << qs(line);
    column->addWidget(new QuestLog(log, content));

    ShareRequest request;
    request.title = QStringLiteral("Rizoz Azaz");
    request.result = resultTitle;
    // The detail reads as the hero name, a middle dot, and then the renown, for example "<name> ·
    // 12 renown".
    request.detail = qs(rules.hero().name) + QStringLiteral(" \u00B7 %1 renown").arg(c.renown);
    request.label = theme.name;
    request.colors = {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)};
    // All four counters go into one stats string, not one entry per counter.
    request.stats = QStringList{QStringLiteral("HP %1 \u00B7 Supplies %2 \u00B7 Spark %3 \u00B7 "
                                               "Clues %4")
                                    .arg(c.hp)
                                    .arg(c.supplies)
                                    .arg(c.spark)
                                    .arg(c.clues)};
    auto* share = new ShareResultButton(std::move(request), QStringLiteral("SHARE QUEST"),
                                        /*compact=*/false, content, shares);
    share->setObjectName(QStringLiteral("shareQuest"));
    share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(share);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* again = new JuiceButton(
        std::move(actions.again), game_icons::kRefresh, QStringLiteral("Again"),
        {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)}, content);
    again->setObjectName(QStringLiteral("again"));
    // Again adds its shadow margins to a 50 px face. Hero is a plain 50 px button. Both take
    // stretch 1, so they split the row equally.
    again->setFixedHeight(50 + 2 * JuiceButton::kShadowMargin);
    again->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* hero = new QPushButton(QStringLiteral("Hero"), content);
    setLabelGlyph(hero, MaterialIcon::person, 20);
    hero->setObjectName(QStringLiteral("hero"));
    hero->setFixedHeight(50);
    hero->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hero->setCursor(Qt::PointingHandCursor);
    // The 25px border radius is half of the 50 px fixed height, which makes the button a full
    // pill.
    hero->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1.5px solid "
        "rgba(255,255,255,110); border-radius: 25px; font-weight: 800; font-size: 15px; } "
        "QPushButton:hover { background: rgba(255,255,255,30); }"));
    // The hero callback is moved into the connection, with the button as its context.
    QObject::connect(hero, &QPushButton::clicked, hero, std::move(actions.hero));
    row->addWidget(again, 1);
    row->addWidget(hero, 1);
    column->addLayout(row);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace vaylo::quest
