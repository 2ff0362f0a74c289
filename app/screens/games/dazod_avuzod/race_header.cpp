/*
 * Paints the top of the race screen: two equal racer cards side by side, and a guide strip that
 * wraps icon-and-text items onto centred lines. The guide's accessible name, its height for a
 * width and its painting all walk the same guideBits list with the same item widths, so the height
 * the layout reserves matches what is drawn. The cards paint only what setState last stored.
 */
#include "app/screens/games/dazod_avuzod/race_header.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/dazod_avuzod/race_view_style.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;
namespace gc = game_colors;
namespace gi = game_icons;

// Built once on first use and shared; the list order is the order in which items are laid out and
// read.
const std::vector<std::pair<char32_t, QString>>& guideBits() {
    static const std::vector<std::pair<char32_t, QString>> bits = {
        {gi::kCasino, QStringLiteral("you roll, Fate rolls")},
        {gi::kSwipeUp, QStringLiteral("tap or flick")},
        {gi::kFlag, QStringLiteral("first to 24 wins")},
        {gi::kBolt, QStringLiteral("tiles twist the race")},
    };
    return bits;
}

}  // namespace

RaceHeader::RaceHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(58);
}

void RaceHeader::setState(RacerCardState player, RacerCardState fate, int target) {
    m_player = player;
    m_fate = fate;
    m_target = target;
    // The target fills %3 in both places, e.g. rungs 5 and 3 with target 24 read "You 5 / 24, Fate
    // 3 / 24".
    setAccessibleName(
        QStringLiteral("You %1 / %3, Fate %2 / %3").arg(player.rung).arg(fate.rung).arg(target));
    update();
}

QStringList RaceHeader::iconsFor(const RacerCardState& state) {
    QStringList icons;
    // Any shield count of one or more gives a single "shield" entry; the count itself is not
    // shown.
    if (state.shields >= 1)
        icons << QStringLiteral("shield");
    if (state.doubleNext)
        icons << QStringLiteral("double");
    if (state.snared)
        icons << QStringLiteral("snare");
    return icons;
}

void RaceHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double gap = 10;
    // Each card takes half of what is left after the gap, e.g. a 360-wide header gives two
    // 175-wide cards.
    const double w = (width() - gap) / 2;
    const auto card = [&](const QRectF& r, const QString& name, const RacerCardState& s,
                          QColor color) {
        p.setPen(QPen(withOpacity(color, 0.55), 1.2));
        p.setBrush(withOpacity(color, 0.12));
        p.drawRoundedRect(r, 14, 14);
        const QRectF disc(r.left() + 10, r.center().y() - 15, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(disc);
        p.setFont(raceFont(font(), 14, QFont::Black));
        p.setPen(Qt::black);
        // The disc shows the first letter of the name, "Y" or "F".
        p.drawText(disc, Qt::AlignCenter, name.left(1));
        const double textLeft = disc.right() + 10;
        p.setFont(raceFont(font(), 15, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(QRectF(textLeft, r.top() + 8, r.width() - 60, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(raceFont(font(), 13, QFont::DemiBold));
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(textLeft, r.top() + 28, 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 / %2").arg(s.rung).arg(m_target));
        double x = r.right() - 10;
        const auto icon = [&](char32_t glyph, QColor c) {
            x -= 20;
            // Each icon takes a 20-wide slot immediately left of the previous one, so painting
            // snare, then double, then shield leaves them left to right as shield, double, snare,
            // the same order iconsFor gives.
            drawRaceIcon(p, glyph, QRectF(x, r.center().y() - 10, 20, 20), c, 17);
        };
        // Drawn right to left, so the first applies leftmost.
        if (s.snared)
            icon(gi::kHourglassBottom, QColor(gc::kBrown));
        if (s.doubleNext)
            icon(gi::kBolt, QColor(gc::kAmberAccent));
        if (s.shields >= 1)
            icon(gi::kShield, QColor(gc::kLightBlueAccent));
    };
    // The half-pixel offsets and one-pixel shrink keep the outline on pixel centres and inside the
    // widget.
    card(QRectF(0.5, 0.5, w - 1, height() - 1), QStringLiteral("You"), m_player,
         raceActorColor(RaceActor::player));
    card(QRectF(w + gap + 0.5, 0.5, w - 1, height() - 1), QStringLiteral("Fate"), m_fate,
         raceActorColor(RaceActor::fate));
}

RaceGuide::RaceGuide(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QStringList texts;
    for (const auto& bit : guideBits())
        texts << bit.second;
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

int RaceGuide::heightForWidth(int width) const {
    const QFontMetricsF fm(raceFont(font(), 12, QFont::DemiBold));
    double x = 0;
    int lines = 1;
    for (const auto& bit : guideBits()) {
        // An item's width is 18 for the icon and its gap, plus the text, plus 14 of trailing
        // spacing, the same sum paintEvent uses.
        const double w = 18 + fm.horizontalAdvance(bit.second) + 14;
        // A line breaks only when it already holds an item, so an item wider than the whole width
        // sits alone on its own line rather than producing an empty one.
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    // Each line is 22 high, e.g. items 150, 120 and 130 wide in a 360 width give lines of 270 and
    // 130, so 44.
    return lines * 22;
}

void RaceGuide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont text = raceFont(font(), 12, QFont::DemiBold);
    const QFontMetricsF fm(text);
    // Lay out lines, then centre each.
    std::vector<std::vector<std::pair<std::size_t, double>>> lines(1);
    double x = 0;
    for (std::size_t i = 0; i < guideBits().size(); ++i) {
        const double w = 18 + fm.horizontalAdvance(guideBits()[i].second) + 14;
        if (x > 0 && x + w > width()) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back({i, w});
        x += w;
    }
    const QColor dim(255, 255, 255, 160);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double total = 0;
        for (const auto& item : lines[l])
            total += item.second;
        // Total includes the last item's trailing 14; adding it back centres only the visible
        // content, e.g. width 360 and total 284 start at 45.
        double left = (width() - total + 14) / 2;
        const double y = l * 22.0;
        for (const auto& [index, w] : lines[l]) {
            drawRaceIcon(p, guideBits()[index].first, QRectF(left, y + 2, 16, 18), dim, 15);
            p.setFont(text);
            p.setPen(dim);
            p.drawText(QRectF(left + 18, y, w - 18, 22), Qt::AlignLeft | Qt::AlignVCenter,
                       guideBits()[index].second);
            left += w;
        }
    }
}

}  // namespace vaylo
