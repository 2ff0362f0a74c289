#include "app/widgets/wheel3d/wheel3d_face.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vaylo {
namespace {

const QString kEllipsis = QStringLiteral("\u2026");

QString longestWord(const QString& label) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString best;
    for (const QString& word : label.split(spaces, Qt::SkipEmptyParts))
        if (word.size() > best.size())
            best = word;
    return best;
}

// Clears everything outside the disc inscribed in the square image, with the disc's edge
// anti-aliased (each edge pixel keeps the part of it that lies inside).
void clearOutsideDisc(QImage& image) {
    const int side = image.width();
    const double R = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y + 0.5 - R;
        const double inner2 = (R - 0.5) * (R - 0.5) - dy * dy;
        const double outer2 = (R + 0.5) * (R + 0.5) - dy * dy;
        // Pixels whose centres lie within R - 0.5 are whole; beyond R + 0.5 none is left.
        const double outerHalf = outer2 > 0 ? std::sqrt(outer2) : -1;
        const double innerHalf = inner2 > 0 ? std::sqrt(inner2) : -1;
        const int edgeFrom = std::clamp(static_cast<int>(std::floor(R - outerHalf - 0.5)), 0, side);
        const int edgeTo =
            std::clamp(static_cast<int>(std::ceil(R + outerHalf - 0.5)) + 1, 0, side);
        const int wholeFrom =
            innerHalf >= 0 ? static_cast<int>(std::ceil(R - innerHalf - 0.5)) : side;
        const int wholeTo = innerHalf >= 0 ? static_cast<int>(std::floor(R + innerHalf - 0.5)) : -1;
        std::fill(row, row + edgeFrom, 0u);
        std::fill(row + edgeTo, row + side, 0u);
        for (int x = edgeFrom; x < edgeTo; ++x) {
            if (x >= wholeFrom && x <= wholeTo) {
                x = wholeTo;
                continue;
            }
            const double dx = x + 0.5 - R;
            const double coverage = std::clamp(R - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            const QRgb px = row[x];
            const auto scale = [coverage](int v) { return static_cast<int>(v * coverage + 0.5); };
            row[x] = qRgba(scale(qRed(px)), scale(qGreen(px)), scale(qBlue(px)), scale(qAlpha(px)));
        }
    }
}

// Premultiplied pixel arithmetic on four 8-bit channels at once (two per 32-bit lane pair).
inline QRgb scaleArgb(QRgb x, std::uint32_t a256) {
    std::uint32_t t = ((x & 0x00FF00FFu) * a256) >> 8;
    std::uint32_t u = ((x >> 8) & 0x00FF00FFu) * a256;
    return (t & 0x00FF00FFu) | (u & 0xFF00FF00u);
}

inline QRgb mixArgb(QRgb x, std::uint32_t a, QRgb y, std::uint32_t b) {
    std::uint32_t t = ((x & 0x00FF00FFu) * a + (y & 0x00FF00FFu) * b) >> 8;
    std::uint32_t u = ((x >> 8) & 0x00FF00FFu) * a + ((y >> 8) & 0x00FF00FFu) * b;
    return (t & 0x00FF00FFu) | (u & 0xFF00FF00u);
}

// Source-over of the premultiplied `src` onto the premultiplied `dst`.
inline void sourceOver(QRgb& dst, QRgb src) {
    const std::uint32_t alpha = qAlpha(src);
    if (alpha == 0)
        return;
    dst = alpha == 255 ? src : src + scaleArgb(dst, 256 - alpha);
}

// Source-over of the premultiplied colour at `coverage` (0..1) onto a premultiplied pixel.
inline void blendPixel(QRgb& px, QRgb premultiplied, double coverage) {
    const auto a256 = static_cast<std::uint32_t>(coverage * 256 + 0.5);
    if (a256 == 0)
        return;
    sourceOver(px, a256 >= 256 ? premultiplied : scaleArgb(premultiplied, a256));
}

// A straight band `halfWidth` to each side of the segment from `from` along the unit vector
// `dir` for `length`, with flat ends: each pixel gets the part of it the band covers.
void blendBand(QImage& image, QPointF from, QPointF dir, double length, double halfWidth,
               const QColor& color) {
    const QRgb premultiplied = qPremultiply(color.rgba());
    const QPointF to = from + dir * length;
    const double reach = halfWidth + 1;
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(from.y(), to.y()) - reach)));
    const int y1 = std::min(image.height() - 1,
                            static_cast<int>(std::ceil(std::max(from.y(), to.y()) + reach)));
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(from.x(), to.x()) - reach)));
    const int x1 = std::min(image.width() - 1,
                            static_cast<int>(std::ceil(std::max(from.x(), to.x()) + reach)));
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double py = y + 0.5 - from.y();
        // Across the band: |dx * -dir.y + py * dir.x| <= reach gives the row's x range.
        int from_x = x0, to_x = x1;
        if (std::abs(dir.y()) > 1e-9) {
            const double xa = (py * dir.x() - reach) / dir.y();
            const double xb = (py * dir.x() + reach) / dir.y();
            from_x = std::max(x0, static_cast<int>(std::floor(from.x() + std::min(xa, xb) - 0.5)));
            to_x = std::min(x1, static_cast<int>(std::ceil(from.x() + std::max(xa, xb) - 0.5)));
        }
        for (int x = from_x; x <= to_x; ++x) {
            const double px = x + 0.5 - from.x();
            const double along = px * dir.x() + py * dir.y();
            const double across = std::abs(-px * dir.y() + py * dir.x());
            const double coverage = std::clamp(halfWidth + 0.5 - across, 0.0, 1.0) *
                                    std::clamp(along + 0.5, 0.0, 1.0) *
                                    std::clamp(length - along + 0.5, 0.0, 1.0);
            if (coverage > 0)
                blendPixel(row[x], premultiplied, coverage);
        }
    }
}

// The annulus between the circles of radius `inner` and `outer` about `centre` (a disc when
// `inner` is 0 or less), both edges anti-aliased.
void blendAnnulus(QImage& image, QPointF centre, double inner, double outer, const QColor& color) {
    const QRgb premultiplied = qPremultiply(color.rgba());
    const double reach = outer + 0.5;
    const double hole = inner - 0.5;  // pixels whose centres lie within are untouched
    const int y0 = std::max(0, static_cast<int>(std::floor(centre.y() - reach)));
    const int y1 = std::min(image.height() - 1, static_cast<int>(std::ceil(centre.y() + reach)));
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y + 0.5 - centre.y();
        const double o2 = reach * reach - dy * dy;
        if (o2 < 0)
            continue;
        const double oh = std::sqrt(o2);
        const double i2 = hole > 0 ? hole * hole - dy * dy : 0;
        const double ih = i2 > 0 ? std::sqrt(i2) : 0;
        // The left and right arcs on this row, or one span where the row misses the hole.
        std::pair<double, double> spans[2] = {{centre.x() - oh, centre.x() - ih},
                                              {centre.x() + ih, centre.x() + oh}};
        const int count = ih > 0 ? 2 : 1;
        if (count == 1)
            spans[0].second = centre.x() + oh;
        for (int k = 0; k < count; ++k) {
            const int xs = std::max(0, static_cast<int>(std::floor(spans[k].first - 0.5)));
            const int xe =
                std::min(image.width() - 1, static_cast<int>(std::ceil(spans[k].second - 0.5)));
            for (int x = xs; x <= xe; ++x) {
                const double dx = x + 0.5 - centre.x();
                const double d = std::sqrt(dx * dx + dy * dy);
                double coverage = outer + 0.5 - d;
                if (inner > 0)
                    coverage = std::min(coverage, d - inner + 0.5);
                if (coverage > 0)
                    blendPixel(row[x], premultiplied, std::min(coverage, 1.0));
            }
        }
    }
}

// Source-over of the premultiplied `src` onto `dst` through `toDst` (a rotation and a
// translation), sampled bilinearly like a smooth pixmap transform. Only the pixels the turned
// picture covers are visited.
void blendTransformed(QImage& dst, const QImage& src, const QTransform& toDst) {
    bool invertible = false;
    const QTransform inv = toDst.inverted(&invertible);
    if (!invertible || src.isNull())
        return;
    const int w = src.width(), h = src.height();
    const QRect bounds =
        toDst.mapRect(QRectF(src.rect())).toAlignedRect().adjusted(-1, -1, 1, 1) & dst.rect();
    // Source position of a destination pixel centre, in texel-centre coordinates.
    const double dxdx = inv.m11(), dydx = inv.m12();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        const QPointF start = inv.map(QPointF(bounds.left() + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
        // The x range on this row whose samples fall within one texel of the picture.
        double lo = bounds.left(), hi = bounds.right();
        const auto limit = [&](double s0, double ds, double max) {
            if (std::abs(ds) < 1e-12) {
                if (s0 <= -1 || s0 >= max)
                    hi = lo - 1;
                return;
            }
            double a = (-1 - s0) / ds, b = (max - s0) / ds;
            if (a > b)
                std::swap(a, b);
            lo = std::max(lo, bounds.left() + std::ceil(a));
            hi = std::min(hi, bounds.left() + std::floor(b));
        };
        limit(start.x(), dxdx, w);
        limit(start.y(), dydx, h);
        auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
        // 16.16 fixed point from here on.
        const auto fixed = [](double v) {
            return static_cast<std::int64_t>(std::floor(v * 65536));
        };
        const std::int64_t stepX = fixed(dxdx), stepY = fixed(dydx);
        std::int64_t fx = fixed(start.x() + dxdx * (lo - bounds.left()));
        std::int64_t fy = fixed(start.y() + dydx * (lo - bounds.left()));
        const auto texel = [&](int tx, int ty) -> QRgb {
            if (tx < 0 || ty < 0 || tx >= w || ty >= h)
                return 0;
            return reinterpret_cast<const QRgb*>(src.constScanLine(ty))[tx];
        };
        for (int x = static_cast<int>(lo); x <= static_cast<int>(hi);
             ++x, fx += stepX, fy += stepY) {
            const int x0 = static_cast<int>(fx >> 16), y0 = static_cast<int>(fy >> 16);
            const auto distX = static_cast<std::uint32_t>((fx & 0xFFFF) >> 8);
            const auto distY = static_cast<std::uint32_t>((fy & 0xFFFF) >> 8);
            QRgb tl, tr, bl, br;
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < w && y0 + 1 < h) {
                const auto* top = reinterpret_cast<const QRgb*>(src.constScanLine(y0)) + x0;
                const auto* bottom = reinterpret_cast<const QRgb*>(src.constScanLine(y0 + 1)) + x0;
                tl = top[0];
                tr = top[1];
                bl = bottom[0];
                br = bottom[1];
            } else {
                tl = texel(x0, y0);
                tr = texel(x0 + 1, y0);
                bl = texel(x0, y0 + 1);
                br = texel(x0 + 1, y0 + 1);
            }
            if ((tl | tr | bl | br) == 0)
                continue;
            const QRgb upper = mixArgb(tl, 256 - distX, tr, distX);
            const QRgb lower = mixArgb(bl, 256 - distX, br, distX);
            sourceOver(row[x], mixArgb(upper, 256 - distY, lower, distY));
        }
    }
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

namespace {

QString plainWheelLabel(const QString& text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString s = conciseWheelLabel(text);
    s.replace(QLatin1Char('/'), QLatin1Char(' '));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
}

// Cut to `limit` characters keeping the last word whole after the ellipsis.
QString cutKeepingLastWord(const QString& s, int limit) {
    const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
    if (space <= 0)
        return {};
    const QString tail = s.mid(space + 1);
    const int room = limit - graphemeCount(tail) - 2;
    if (room < 1)
        return {};
    return graphemePrefix(s, room).trimmed() + kEllipsis + QLatin1Char(' ') + tail;
}

}  // namespace

QStringList wheelFaceLabels(const QStringList& texts) {
    const int n = static_cast<int>(texts.size());
    const WheelFaceLayout layout = wheelFaceLayoutFor(n);
    constexpr int kReferenceSide = 1024;
    QStringList labels;
    QStringList plain;
    for (const QString& text : texts) {
        const QString s = plainWheelLabel(text);
        plain << s;
        const WheelFaceLabelFit fit = fitWheelFaceLabel(s, n, kReferenceSide);
        const bool fits = fit.whole && fit.fontSize >= 0.5 * layout.labelBaseSize;
        labels << (fits ? s : wheelFaceLabel(text, n));
    }
    // Cuts that read alike for different options keep what tells them apart.
    for (int i = 0; i < n; ++i) {
        if (labels[i] == plain[i])
            continue;
        bool clash = false;
        for (int j = 0; j < n && !clash; ++j)
            clash = j != i && labels[j] == labels[i] && plain[j] != plain[i];
        if (!clash)
            continue;
        const QString kept = cutKeepingLastWord(plain[i], layout.labelLimit);
        if (!kept.isEmpty())
            labels[i] = kept;
    }
    return labels;
}

QString wheelFaceLabel(const QString& text, int optionCount) {
    const QString s = plainWheelLabel(text);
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
    const double b = 2 * std::numbers::pi / std::max(n, 1);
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
    // Without a kept size, w is the first value at or below the floor.
    fit.whole = kept;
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
    //
    // Speed: apart from the wedges and the text, everything large is blended by the loops above
    // rather than by QPainter, whose raster engine hands every large fill to its thread pool and
    // waits for it; on a busy machine those waits cost more than the painting itself.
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
        const WheelFaceLabelFit fit = fitWheelFaceLabel(label, n, side);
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
