#include "app/widgets/wheel3d/wheel3d_face.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/widgets/wheel3d/wheel3d_face_fit.h"
#include "app/widgets/wheel3d/wheel3d_face_pixels.h"

namespace vaylo {

int wheelFaceTextureSide(double devicePixelRatio, double shorterSideLogical) {
    return devicePixelRatio >= 1.5 && shorterSideLogical >= 700 ? 2048 : 1024;
}

QColor wheelFaceSliceFill(const QColor& color) {
    float h, s, l, a;
    color.getHslF(&h, &s, &l, &a);
    const float s2 = std::clamp(s * 1.45f + 0.1f, 0.0f, 1.0f);
    const float l2 = std::clamp(l * 0.92f, 0.0f, 1.0f);
    return QColor::fromHslF(h < 0 ? 0 : h, s2, l2, a);
}

QImage paintWheelFace(const std::vector<QColor>& colors, const QStringList& labels, int side,
                      double minFontShare) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int n = static_cast<int>(labels.size());
    if (n <= 0 || side <= 0)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double R = side / 2.0;
    const QPointF centre(R, R);
    const double b = 2 * std::numbers::pi / n;
    const double c = std::numbers::pi / 2 - b / 2;
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    auto colorAt = [&](int j) {
        return colors.empty() ? QColor(0xFF808890)
                              : colors[static_cast<std::size_t>(j) % colors.size()];
    };

    // Slices, counter-clockwise from the top as the picture is seen (y up for the angles, so
    // slice i covers i*b + c .. (i+1)*b + c). The wedges are filled without anti-aliasing: every
    // edge lies under the gold border, which is drawn smooth afterwards (one band per radius and
    // one round the rim, the same picture as stroking each wedge in turn, at a fraction of the
    // cost).
    // Everything large apart from the wedges and the text is blended by wheel3d_face_pixels.
    const int arcPoints = std::max(8, 720 / n);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < n; ++i) {
        QPolygonF wedge;
        wedge.reserve(arcPoints + 2);
        wedge << centre;
        for (int k = 0; k <= arcPoints; ++k) {
            const double a = i * b + c + b * k / arcPoints;
            wedge << centre + QPointF(std::cos(a), -std::sin(a)) * (R + 1);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(wheelFaceSliceFill(colorAt(i)));
        p.drawPolygon(wedge);
    }
    p.end();
    // Outside the rim the picture stays transparent.
    clearOutsideDisc(image);
    QColor gold = QColor::fromRgba(0xFFE9C463);
    gold.setAlphaF(0.9f);
    // The border: each radius from the centre to the rim (flat caps; they meet only at the
    // centre, under the hub), then the rim, blended straight into the pixels.
    constexpr double kGoldWidth = 5;
    for (int i = 0; i < n; ++i) {
        const double a = i * b + c;
        blendBand(image, centre, QPointF(std::cos(a), -std::sin(a)), R, kGoldWidth / 2, gold);
    }
    blendAnnulus(image, centre, R - kGoldWidth / 2, R + kGoldWidth / 2, gold);

    // Labels.
    for (int j = 0; j < n; ++j) {
        const QString& label = labels[j];
        if (label.isEmpty())
            continue;
        const WheelFaceLabelFit fit =
            fitWheelFaceLabel(label, n, side, std::max(0.0, minFontShare) * side);
        const QFont font = wheelFaceLabelFont(fit.fontSize);
        const QFontMetricsF metrics(font);
        const double lineHeight = metrics.height();
        const double blockHeight = lineHeight * fit.lines.size();
        const double theta = -(std::numbers::pi / 2 + j * b);
        // The label is drawn once into a small picture; its outline is that picture's shape
        // spread by the outline's half width (cheaper than stroking every glyph outline).
        const double outline = 0.16 * fit.fontSize / 2;
        const int pad = static_cast<int>(std::ceil(outline)) + 2;
        double blockWidth = 0;
        for (const QString& line : fit.lines)
            blockWidth = std::max(blockWidth, metrics.horizontalAdvance(line));
        const QSize box(static_cast<int>(std::ceil(blockWidth)) + 2 * pad,
                        static_cast<int>(std::ceil(blockHeight)) + 2 * pad);
        QImage fill(box, QImage::Format_ARGB32_Premultiplied);
        fill.fill(Qt::transparent);
        {
            QPainter lp(&fill);
            lp.setRenderHint(QPainter::TextAntialiasing);
            lp.setFont(font);
            lp.setPen(Qt::white);
            for (int k = 0; k < fit.lines.size(); ++k) {
                const double lineWidth = metrics.horizontalAdvance(fit.lines[k]);
                lp.drawText(QPointF(pad + (blockWidth - lineWidth) / 2,
                                    pad + k * lineHeight + metrics.ascent()),
                            fit.lines[k]);
            }
        }
        QImage shadow(box, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QImage black = fill;
            QPainter bp(&black);
            bp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            bp.fillRect(black.rect(), Qt::black);
            bp.end();
            QPainter sp(&shadow);
            for (double r : {outline, outline * 0.5}) {
                const int steps = r > 3 ? 16 : 8;
                for (int k = 0; k < steps; ++k) {
                    const double a = 2 * std::numbers::pi * k / steps;
                    sp.drawImage(QPointF(r * std::cos(a), r * std::sin(a)), black);
                }
            }
            sp.drawImage(QPointF(0, 0), black);
            // Outline at 82 % under the white text: one picture, put on the face in one go
            // (source-over is associative, so this is the outline painted first, then the fill).
            sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            sp.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, 0.82f));
            sp.setCompositionMode(QPainter::CompositionMode_SourceOver);
            sp.drawImage(QPointF(0, 0), fill);
        }
        // The block's left edge (radial) or centre (upright) sits at the anchor.
        const QPointF origin = layout.radial
                                   ? QPointF(-pad, -blockHeight / 2 - pad)
                                   : QPointF(-blockWidth / 2 - pad, -blockHeight / 2 - pad);
        QTransform place;
        if (!layout.radial) {
            place.translate(centre.x() + std::cos(theta) * 0.61 * R,
                            centre.y() + std::sin(theta) * 0.61 * R);
        } else if (std::cos(theta) < 0) {
            place.translate(centre.x() + std::cos(theta) * 0.86 * R,
                            centre.y() + std::sin(theta) * 0.86 * R);
            place.rotateRadians(theta + std::numbers::pi);
        } else {
            place.translate(centre.x() + std::cos(theta) * 0.3 * R,
                            centre.y() + std::sin(theta) * 0.3 * R);
            place.rotateRadians(theta);
        }
        place.translate(origin.x(), origin.y());
        blendTransformed(image, shadow, place);
    }

    // Badges.
    const double t = layout.badgeRadius * side / 1024.0;
    for (int k = 0; k < n; ++k) {
        const double theta = -(std::numbers::pi / 2 + k * b);
        const QPointF at =
            centre + QPointF(std::cos(theta), std::sin(theta)) * layout.badgeDistance * R;
        blendAnnulus(image, at + QPointF(0, 0.14 * t), 0, 1.08 * t, QColor(0, 0, 0, 89));
        blendAnnulus(image, at, 0, t, QColor::fromRgba(0xE617101E));
        const double ringHalf = std::max(0.16 * t, 2.0) / 2;
        blendAnnulus(image, at, t - ringHalf, t + ringHalf, QColor::fromRgba(0xFFFFE998));
    }
    // The numbers over the badges.
    p.begin(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int k = 0; k < n; ++k) {
        const double theta = -(std::numbers::pi / 2 + k * b);
        const QPointF at =
            centre + QPointF(std::cos(theta), std::sin(theta)) * layout.badgeDistance * R;
        QFont number;
        number.setPixelSize(
            std::max(1, static_cast<int>(std::lround((k + 1 < 10 ? 1.08 : 0.92) * t))));
        number.setWeight(QFont::Black);
        p.setFont(number);
        p.setPen(QColor::fromRgba(0xFFFFF6D1));
        p.drawText(QRectF(at.x() - t, at.y() - t, 2 * t, 2 * t), Qt::AlignCenter,
                   QString::number(k + 1));
    }
    p.end();
    return image;
}

}  // namespace vaylo
