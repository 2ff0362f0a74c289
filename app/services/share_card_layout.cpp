/*
 * Works out the share card's colours, file name, share text, default positions and fitted font
 * sizes without drawing anything. cardColors derives any missing colour from the first one.
 * cardTypeFromTitle produces the name that shareFileName wraps. layoutCard gives each layer its
 * default place, and stackBlocks then moves the panel's texts only where they would meet.
 * fitTextSize picks a font size by calling a caller's measure function.
 */
#include "app/services/share_card_layout.h"

#include "app/services/text_cut.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vaylo::share_card {

QColor mix(const QColor& a, const QColor& b, double t) {
    const auto channel = [t](int from, int to) {
        // Each channel is truncated toward zero and then clamped. For example, from 124 to 255 at
        // t 0.26 gives 124 + 131 × 0.26 = 158.06, which becomes 158. A t outside 0..1 extrapolates
        // and is then clamped.
        return std::clamp(static_cast<int>(from + (to - from) * t), 0, 255);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()), channel(a.alpha(), b.alpha()));
}

QColor withOpacity(const QColor& colour, double opacity) {
    QColor out = colour;
    // Opacity is clamped first and then rounded, so 0.72 gives 0.72 × 255 = 183.6, which becomes
    // alpha 184.
    out.setAlpha(static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
    return out;
}

QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

CardColors cardColors(const std::vector<QColor>& colours) {
    CardColors out;
    out.first = colours.empty() ? argb(0xFF7C4DFF) : colours[0];
    out.second = colours.size() >= 2 ? colours[1] : withOpacity(out.first, 0.72);
    out.third = colours.size() >= 3 ? colours[2] : mix(out.first, argb(0xFFFFFFFF), 0.26);
    return out;
}

QString cardTypeFromTitle(const QString& title) {
    // Everything outside a-z and 0-9 after lowercasing becomes one underscore, non-ASCII letters
    // included. For example, "Coin Flip!" becomes "coin_flip_" and then "coin_flip".
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    QString type = title.toLower();
    type.replace(others, QStringLiteral("_"));
    // This collapses underscores the title already had next to replaced runs, so "a_ b" becomes
    // "a__b" and then "a_b".
    type.replace(underscores, QStringLiteral("_"));
    // After collapsing, at most one underscore can lead and one can trail, so a single remove and
    // chop suffice. For example, "!!!" becomes "_" and then empty, which falls back to
    // "decision_result".
    if (type.startsWith(QLatin1Char('_')))
        type.remove(0, 1);
    if (type.endsWith(QLatin1Char('_')))
        type.chop(1);
    return type.isEmpty() ? QStringLiteral("decision_result") : type;
}

QString shareFileName(const QString& cardType) {
    return QStringLiteral("vaylo-") + cardType + QStringLiteral(".png");
}

QString shareSubject(const QString& title) {
    return title + QStringLiteral(" · Vaylo");
}

QString shareText(const QString& title, const QString& result, const std::optional<QString>& detail,
                  const QString& fallbackText, const QString& siteAddress) {
    const QString fallback = fallbackText.trimmed();
    if (!fallback.isEmpty())
        return fallback;
    QString text = title + QStringLiteral(": ") + isolatedText(result);
    if (detail && !detail->trimmed().isEmpty())
        text += QStringLiteral(" — ") + isolatedText(detail->trimmed());
    text += QStringLiteral("\n\nMade with Vaylo · ") + siteAddress;
    return text;
}

double featureHeightLimit(int statCount) {
    return statCount > 0 ? 410 : 470;
}

CardLayout layoutCard(bool hasLabel, std::optional<QSizeF> featureSize, int statCount,
                      double featureLimit) {
    CardLayout layout;
    layout.hasLabel = hasLabel;
    layout.titleY = hasLabel ? 264 : 220;
    layout.panelTop = hasLabel ? 320 : 280;
    const double top = layout.panelTop;
    layout.panel = QRectF(QPointF(64, top), QPointF(1016, 1080));

    // An empty picture has nothing to show (and would divide by zero below).
    const bool hasFeature = featureSize && featureSize->width() > 0 && featureSize->height() > 0;
    if (hasFeature) {
        const double w = featureSize->width();
        const double h = featureSize->height();
        const double maxHeight = featureLimit > 0 ? featureLimit : featureHeightLimit(statCount);
        // The picture is scaled to fit 824 wide and maxHeight high, and a small one is scaled up.
        // For example, 1000×800 with statistics gives min(0.824, 410/800) = 0.5125, so it is drawn
        // 512.5×410 at x 283.75.
        const double scale = std::min(824 / w, maxHeight / h);
        const QSizeF drawn(w * scale, h * scale);
        layout.featureRect = QRectF(QPointF((kWidth - drawn.width()) / 2, top + 34), drawn);
        // Continuing that example with panelTop 280: the picture starts at 314, resultY = 314 +
        // 410 + 66 = 790, and detailY = 882.
        layout.resultY = top + 34 + drawn.height() + 66;
        layout.detailY = layout.resultY + 92;
        layout.result = {76, 150, 890, 38};
    } else {
        // Without a picture the result starts larger (92 instead of 76) and may grow taller (230
        // instead of 150).
        layout.resultY = top + 270;
        layout.detailY = layout.resultY + 138;
        layout.result = {92, 230, 890, 38};
    }
    layout.detail = {29, 88, 850, 20};

    // Statistics start 76 below the detail but never above 960. For example, detailY 882 gives
    // 958, which is raised to 960, so statistics go at 960, 1018 and 1076.
    const double firstStat = std::max(layout.detailY + 76, 960.0);
    for (int i = 0; i < statCount; ++i)
        layout.statYs.push_back(firstStat + 58.0 * i);
    return layout;
}

StackPlacement stackBlocks(const std::vector<StackBlock>& blocks, double top, double bottom) {
    StackPlacement placement;
    if (blocks.empty())
        return placement;
    std::vector<double>& centres = placement.centres;
    centres.resize(blocks.size());
    // Down: each clear of the top and of the block before it.
    centres[0] = std::max(blocks[0].line, top + blocks[0].above);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        centres[i] = std::max(blocks[i].line, centres[i - 1] + blocks[i].minDistance);
    if (centres.back() + blocks.back().below <= bottom)
        return placement;

    // Up from the bottom, as far as each must.
    std::vector<double> raised = centres;
    raised.back() = bottom - blocks.back().below;
    // The loop counts i from size-2 down to 0 without unsigned underflow. min only ever lifts a
    // block from its downward position. In the example, 250 then min(150, 130) = 130.
    for (std::size_t i = blocks.size() - 1; i-- > 0;)
        raised[i] = std::min(raised[i], raised[i + 1] - blocks[i + 1].minDistance);
    // In the example, 100 - (130 - 50) = 20 > 0, so the centres stay 150 and 270 with shortfall
    // 20.
    placement.shortfall = top - (raised[0] - blocks[0].above);
    if (placement.shortfall <= 0) {
        placement.shortfall = 0;
        centres = std::move(raised);
    }
    return placement;
}

int fitTextSize(const FittedTextSpec& spec, const std::function<TextMeasure(int size)>& measure) {
    int size = spec.startSize;
    TextMeasure measured = measure(size);
    // Shrinking also while lines overflow: a long result has to reach the minimum size and its
    // ellipsis, not stop at the first size whose three clipped lines fit the height.
    while ((measured.height > spec.heightLimit || measured.exceedsMaxLines) &&
           size > spec.minimumSize) {
        // The size steps down by 2 and is measured again each time. The detail spec (start 29,
        // minimum 20) ends at 19 when it never fits, while the result spec (76, 38) stops exactly
        // at 38.
        size -= 2;
        measured = measure(size);
    }
    return size;
}

}  // namespace vaylo::share_card
