/*
 * Builds the bracket's champion view inside a transparent scroll area. A column capped at 760 px
 * wide holds the trophy glyph, the "CHAMPION" caption, the champion's name, the full bracket map,
 * and a row with "Again" and the share button. Stretches above and below the content split any
 * spare height. The share request is filled from the model and the theme. Only the scroll area,
 * the map and the "Again" button are returned.
 */
#include "app/screens/bracket/bracket_champion_view.h"

#include "app/services/cosmetic_theme.h"
#include "app/shell/app_fonts.h"
#include "app/shell/material_colors.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/label_glyph.h"
#include "app/widgets/press_guard.h"
#include "app/widgets/screen_parts.h"
#include "app/widgets/share_result_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vaylo {

using namespace material;

BracketChampionView buildBracketChampionView(const BracketModel& model, int viewHeight,
                                             const CosmeticTheme& theme, ShareCardService& shares,
                                             const Clock& clock, std::function<void()> onAgain,
                                             QWidget* parent) {
    BracketChampionView parts;
    auto* scroll = transparentScrollArea(parent);
    auto* view = new QWidget();
    auto* outer = new QHBoxLayout(view);
    outer->setContentsMargins(18, 8, 18, 18);
    auto* column = new QWidget(view);
    column->setMaximumWidth(760);
    // The column is made at least the visible height less 48 so the stretches can centre the
    // content there; this is clamped at 0 for very small heights.
    column->setMinimumHeight(std::max(0, viewHeight - 48));
    auto* v = new QVBoxLayout(column);
    v->setSpacing(12);
    v->addStretch(1);
    auto* trophy = plainLabel(iconText(MaterialIcon::emojiEvents), column, color(amber));
    trophy->setFont(iconFont(88));
    trophy->setAlignment(Qt::AlignCenter);
    v->addWidget(trophy);
    auto* caption =
        plainLabel(QStringLiteral("CHAMPION"), column, color(amber300), 16, QFont::Black);
    caption->setAlignment(Qt::AlignCenter);
    v->addWidget(caption);
    // With no champion, the label, its accessible name and the share card all get an empty name.
    const QString champion = model.champion().value_or(QString());
    auto* name = new JuicyResultText(champion, color(deepOrangeAccent), 48, 3, column);
    name->setAccessibleName(champion);
    v->addWidget(name);

    BracketMapContent content;
    // This covers every round, not only the visible ones. currentRound and currentMatch stay
    // unset, so the map's focus falls on the champion's path.
    content.rounds = model.rounds();
    content.entrants = static_cast<int>(model.entries().size());
    content.champion = model.champion();
    content.compact = false;
    auto* map = new BracketMapArea(content, column);
    map->setFixedHeight(260);
    parts.map = map->map();
    v->addWidget(map);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* again = new QPushButton(QStringLiteral("Again"), column);
    setLabelGlyph(again, MaterialIcon::refresh, 20);
    again->setAccessibleName(QStringLiteral("Again"));
    // Matches the share button's height so both buttons in the row line up.
    again->setFixedHeight(ShareResultButton::kHeight);
    again->setCursor(Qt::PointingHandCursor);
    again->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(255,255,255,20); color: white;"
        " border: 1px solid rgba(255,255,255,70); border-radius: 22px; font-size: 15px;"
        " font-weight: 800; }"
        "QPushButton:hover { background: rgba(255,255,255,36); }"));
    QObject::connect(again, &QPushButton::clicked, again, std::move(onAgain));
    buttons->addWidget(again, 1);
    parts.again = again;

    ShareRequest request;
    request.title = QStringLiteral("Bracket Champion");
    request.result = champion;
    // Counts every entry, for example "8 choices battled" for eight entries.
    request.detail = QStringLiteral("%1 choices battled").arg(model.entries().size());
    request.label = theme.name;
    request.colors = {QColor::fromRgba(theme.accent), QColor::fromRgba(theme.tertiary)};
    auto* share = new ShareResultButton(std::move(request), QStringLiteral("SHARE"),
                                        /*compact=*/false, column, shares);
    share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(share, 1);
    // One guard covers both buttons; it is parented to the view, so it lives as long as the view
    // does.
    new PressGuard(clock, {again, share}, view);
    v->addLayout(buttons);
    v->addStretch(1);
    outer->addWidget(column, 1);
    scroll->setWidget(view);
    parts.view = scroll;
    return parts;
}

}  // namespace vaylo
