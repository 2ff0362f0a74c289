#include "app/widgets/wheel3d/wheel3d_face.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {
namespace {

constexpr double kPi = std::numbers::pi;
const QString kEllipsis = QStringLiteral("\u2026");

QString longestWord(const QString& label) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString best;
    for (const QString& word : label.split(spaces, Qt::SkipEmptyParts))
        if (word.size() > best.size())
            best = word;
    return best;
}

}  // namespace

WheelTextLines wrapWheelText(const QString& text, const QFont& font, double maxWidth,
                             int maxLines) {
    WheelTextLines out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        ++out.count;
        if (maxLines <= 0 || out.count <= maxLines) {
            out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
            out.width = std::max(out.width, line.naturalTextWidth());
            out.height = y + line.height();
        }
        y += line.height();
    }
    layout.endLayout();
    return out;
}

WheelFaceLayout wheelFaceLayoutFor(int n) {
    WheelFaceLayout l;
    l.radial = n > 6;
    l.labelBaseSize = n <= 8 ? 56 : n <= 12 ? 46 : n <= 16 ? 37 : 29;
    l.maxLines = n <= 12 ? 2 : 1;
    l.chordFactor = n <= 8 ? 0.84 : 0.72;
    l.badgeRadius = n <= 8 ? 24 : n <= 12 ? 19 : n <= 20 ? 15 : 12;
    l.badgeDistance = n <= 12 ? 0.255 : 0.275;
    l.labelLimit = n <= 6 ? 16 : n <= 8 ? 13 : n <= 12 ? 10 : 8;
    return l;
}

int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, int count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = static_cast<int>(next);
    }
    return text.left(end);
}

QString conciseWheelLabel(const QString& text) {
    const QString s = text.trimmed();
    if (graphemeCount(s) <= 14)
        return s;
    static const QRegularExpression prefixes[] = {
        QRegularExpression(QStringLiteral("^visit an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^visit the "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^go to an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^go to the "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^take an? "), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^attend an? "),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^try an? "), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^check out "),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& prefix : prefixes) {
        const QRegularExpressionMatch match = prefix.match(s);
        if (!match.hasMatch())
            continue;
        QString rest = s.mid(match.capturedLength());
        // The first character in upper case; the rest is at least 5 characters long.
        const QString first = graphemePrefix(rest, 1);
        return first.toUpper() + rest.mid(first.size());
    }
    return s;
}

QString wheelFaceLabel(const QString& text, int optionCount) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString s = conciseWheelLabel(text);
    s.replace(QLatin1Char('/'), QLatin1Char(' '));
    s.replace(spaces, QStringLiteral(" "));
    s = s.trimmed();
    const int limit = wheelFaceLayoutFor(optionCount).labelLimit;
    if (graphemeCount(s) <= limit)
        return s;
    QStringList taken;
    int length = 0;
    for (const QString& word : s.split(QLatin1Char(' '))) {
        const int wordLength = graphemeCount(word);
        const int next = taken.isEmpty() ? wordLength : length + 1 + wordLength;
        if (next > limit)
            break;
        taken << word;
        length = next;
    }
    if (taken.isEmpty())
        return graphemePrefix(s, limit - 1) + kEllipsis;
    return taken.join(QLatin1Char(' ')) + kEllipsis;
}

QFont wheelFaceLabelFont(double pixelSize) {
    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

WheelFaceLabelFit fitWheelFaceLabel(const QString& label, int n, int side) {
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    const double R = side / 2.0;
    const double b = 2 * kPi / std::max(n, 1);
    const double chord = 2 * 0.61 * R * std::sin(b / 2) * layout.chordFactor;
    WheelFaceLabelFit fit;
    fit.maxWidth = layout.radial ? 0.54 * R : std::min(0.52 * R, chord);
    fit.maxHeight = layout.radial ? 0.8 * chord : 0.29 * R;

    const double w0 = layout.labelBaseSize * side / 1024.0;
    const double floor = 0.22 * w0;
    double w = w0;
    const QString word = longestWord(label);
    bool kept = false;
    while (w > floor) {
        const QFont font = wheelFaceLabelFont(w);
        if (QFontMetricsF(font).horizontalAdvance(word) > fit.maxWidth) {
            w *= 0.92;
            continue;
        }
        const WheelTextLines all = wrapWheelText(label, font, fit.maxWidth, 0);
        if (all.count <= layout.maxLines && all.height <= fit.maxHeight) {
            kept = true;
            break;
        }
        w *= 0.92;
    }
    (void)kept;  // without a kept size, w is the first value at or below the floor
    fit.fontSize = w;
    const WheelTextLines wrapped =
        wrapWheelText(label, wheelFaceLabelFont(w), fit.maxWidth, layout.maxLines);
    fit.lines = wrapped.lines;
    fit.width = wrapped.width;
    fit.height = wrapped.height;
    return fit;
}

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

QImage paintWheelFace(const std::vector<QColor>& colors, const QStringList& labels, int side) {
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
    const double b = 2 * kPi / n;
    const double c = kPi / 2 - b / 2;
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    auto colorAt = [&](int j) {
        return colors.empty() ? QColor(0xFF808890)
                              : colors[static_cast<std::size_t>(j) % colors.size()];
    };

    // Slices, counter-clockwise from the top as the picture is seen (y up for the angles, so
    // slice i covers i*b + c .. (i+1)*b + c). The wedges are filled without anti-aliasing: every
    // edge lies under the gold border, which is drawn smooth afterwards (one stroke per radius
    // and one round the rim, the same picture as stroking each wedge in turn, at a fraction of
    // the cost).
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
    p.setRenderHint(QPainter::Antialiasing, true);
    // Outside the rim the picture stays transparent.
    {
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, side, side));
        outside.addEllipse(QRectF(0, 0, side, side));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(outside, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QColor gold = QColor::fromRgba(0xFFE9C463);
    gold.setAlphaF(0.9f);
    QPen goldPen(gold, 5);
    goldPen.setCapStyle(Qt::FlatCap);
    p.setPen(goldPen);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < n; ++i) {
        const double a = i * b + c;
        p.drawLine(centre, centre + QPointF(std::cos(a), -std::sin(a)) * R);
    }
    p.drawEllipse(QRectF(0, 0, side, side));

    // Labels.
    for (int j = 0; j < n; ++j) {
        const QString& label = labels[j];
        if (label.isEmpty())
            continue;
        const WheelFaceLabelFit fit = fitWheelFaceLabel(label, n, side);
        const QFont font = wheelFaceLabelFont(fit.fontSize);
        const QFontMetricsF metrics(font);
        const double lineHeight = metrics.height();
        const double blockHeight = lineHeight * fit.lines.size();
        const double theta = -(kPi / 2 + j * b);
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
                    const double a = 2 * kPi * k / steps;
                    sp.drawImage(QPointF(r * std::cos(a), r * std::sin(a)), black);
                }
            }
            sp.drawImage(QPointF(0, 0), black);
        }
        // The block's left edge (radial) or centre (upright) sits at the anchor.
        const QPointF origin = layout.radial
                                   ? QPointF(-pad, -blockHeight / 2 - pad)
                                   : QPointF(-blockWidth / 2 - pad, -blockHeight / 2 - pad);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!layout.radial) {
            p.translate(centre + QPointF(std::cos(theta), std::sin(theta)) * 0.61 * R);
        } else if (std::cos(theta) < 0) {
            p.translate(centre + QPointF(std::cos(theta), std::sin(theta)) * 0.86 * R);
            p.rotate((theta + kPi) * 180 / kPi);
        } else {
            p.translate(centre + QPointF(std::cos(theta), std::sin(theta)) * 0.3 * R);
            p.rotate(theta * 180 / kPi);
        }
        p.setOpacity(0.82);
        p.drawImage(origin, shadow);
        p.setOpacity(1);
        p.drawImage(origin, fill);
        p.restore();
    }

    // Badges.
    const double t = layout.badgeRadius * side / 1024.0;
    for (int k = 0; k < n; ++k) {
        const double theta = -(kPi / 2 + k * b);
        const QPointF at =
            centre + QPointF(std::cos(theta), std::sin(theta)) * layout.badgeDistance * R;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.35 * 255))));
        p.drawEllipse(at + QPointF(0, 0.14 * t), 1.08 * t, 1.08 * t);
        p.setBrush(QColor::fromRgba(0xE617101E));
        p.drawEllipse(at, t, t);
        QPen ring(QColor::fromRgba(0xFFFFE998));
        ring.setWidthF(std::max(0.16 * t, 2.0));
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, t, t);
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
