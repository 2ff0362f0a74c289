/*
 * Blends shapes and pictures straight into premultiplied 32-bit pixel rows. clearOutsideDisc fades
 * everything outside the image's inscribed disc to transparent, with a one-pixel soft edge.
 * blendBand and blendAnnulus composite a solid colour over a straight band or a ring, taking each
 * pixel's coverage from its distance to the shape's edges. blendTransformed draws another
 * premultiplied picture through an affine transform with bilinear sampling. All of them composite
 * source-over through the packed channel helpers, which read four 8-bit channels from each QRgb.
 * clearOutsideDisc takes the image's width as its side for both axes.
 */
#include "app/widgets/wheel3d/wheel3d_face_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vaylo {
namespace {

// Premultiplied pixel arithmetic on four 8-bit channels at once (two per 32-bit lane pair).
inline QRgb scaleArgb(QRgb x, std::uint32_t a256) {
    // Red and blue sit 16 bits apart, so both are multiplied in one word; with a256 at most 256
    // each product stays inside its 16-bit lane. Example: a channel of 200 at a256 128 gives 200 *
    // 128 >> 8 = 100.
    std::uint32_t t = ((x & 0x00FF00FFu) * a256) >> 8;
    // Alpha and green are shifted down, multiplied and left unshifted: the high bytes of each lane
    // are the result, which the 0xFF00FF00 mask keeps.
    std::uint32_t u = ((x >> 8) & 0x00FF00FFu) * a256;
    return (t & 0x00FF00FFu) | (u & 0xFF00FF00u);
}

inline QRgb mixArgb(QRgb x, std::uint32_t a, QRgb y, std::uint32_t b) {
    // Per channel (x * a + y * b) / 256; lanes stay clear of each other only while a + b is at
    // most 256, as callers keep by passing 256 - weight.
    std::uint32_t t = ((x & 0x00FF00FFu) * a + (y & 0x00FF00FFu) * b) >> 8;
    std::uint32_t u = ((x >> 8) & 0x00FF00FFu) * a + ((y >> 8) & 0x00FF00FFu) * b;
    return (t & 0x00FF00FFu) | (u & 0xFF00FF00u);
}

// Source-over of the premultiplied `src` onto the premultiplied `dst`.
inline void sourceOver(QRgb& dst, QRgb src) {
    const std::uint32_t alpha = qAlpha(src);
    if (alpha == 0)
        return;
    // An opaque source replaces the pixel; otherwise the pixel is scaled by 256 - alpha and the
    // source added.
    dst = alpha == 255 ? src : src + scaleArgb(dst, 256 - alpha);
}

// Source-over of the premultiplied colour at `coverage` (0..1) onto a premultiplied pixel.
inline void blendPixel(QRgb& px, QRgb premultiplied, double coverage) {
    // Coverage rounds to 0..256; below about 1/512 the pixel is left as it is.
    const auto a256 = static_cast<std::uint32_t>(coverage * 256 + 0.5);
    if (a256 == 0)
        return;
    sourceOver(px, a256 >= 256 ? premultiplied : scaleArgb(premultiplied, a256));
}

}  // namespace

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
        // A row wholly outside gets edgeFrom at or past edgeTo, so the two fills clear all of it.
        const int edgeFrom = std::clamp(static_cast<int>(std::floor(R - outerHalf - 0.5)), 0, side);
        const int edgeTo =
            std::clamp(static_cast<int>(std::ceil(R + outerHalf - 0.5)) + 1, 0, side);
        // Without an inner span, wholeFrom = side and wholeTo = -1, so no column is skipped.
        const int wholeFrom =
            innerHalf >= 0 ? static_cast<int>(std::ceil(R - innerHalf - 0.5)) : side;
        const int wholeTo = innerHalf >= 0 ? static_cast<int>(std::floor(R + innerHalf - 0.5)) : -1;
        std::fill(row, row + edgeFrom, 0u);
        std::fill(row + edgeTo, row + side, 0u);
        for (int x = edgeFrom; x < edgeTo; ++x) {
            if (x >= wholeFrom && x <= wholeTo) {
                // Jumps to the end of the untouched middle; the loop's ++x resumes just past it.
                x = wholeTo;
                continue;
            }
            const double dx = x + 0.5 - R;
            // Falls linearly from 1 at distance R - 0.5 to 0 at R + 0.5.
            const double coverage = std::clamp(R - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
            const QRgb px = row[x];
            const auto scale = [coverage](int v) { return static_cast<int>(v * coverage + 0.5); };
            // All four channels are scaled alike, so the pixel stays premultiplied.
            row[x] = qRgba(scale(qRed(px)), scale(qGreen(px)), scale(qBlue(px)), scale(qAlpha(px)));
        }
    }
}

void blendBand(QImage& image, QPointF from, QPointF dir, double length, double halfWidth,
               const QColor& color) {
    const QRgb premultiplied = qPremultiply(color.rgba());
    const QPointF to = from + dir * length;
    // One pixel beyond the half width covers the soft edge of the band.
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
        // When dir is nearly horizontal the row's bounds cannot be solved for x, so the whole
        // bounding box row is scanned.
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
            // Three one-pixel ramps multiplied: across the band, at the start cap and at the end
            // cap, giving flat ends. Example: half width 2.5 at across = 2.5 gives 0.5.
            const double coverage = std::clamp(halfWidth + 0.5 - across, 0.0, 1.0) *
                                    std::clamp(along + 0.5, 0.0, 1.0) *
                                    std::clamp(length - along + 0.5, 0.0, 1.0);
            if (coverage > 0)
                blendPixel(row[x], premultiplied, coverage);
        }
    }
}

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
        // With inner at 0, hole is negative and the ring is a filled disc.
        const double i2 = hole > 0 ? hole * hole - dy * dy : 0;
        const double ih = i2 > 0 ? std::sqrt(i2) : 0;
        // The left and right arcs on this row, or one span where the row misses the hole.
        std::pair<double, double> spans[2] = {{centre.x() - oh, centre.x() - ih},
                                              {centre.x() + ih, centre.x() + oh}};
        // A row through the hole gets a left and a right span; otherwise one span across the outer
        // circle.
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
                // The smaller of the outer and inner edge ramps, each one pixel wide.
                double coverage = outer + 0.5 - d;
                if (inner > 0)
                    coverage = std::min(coverage, d - inner + 0.5);
                if (coverage > 0)
                    blendPixel(row[x], premultiplied, std::min(coverage, 1.0));
            }
        }
    }
}

void blendTransformed(QImage& dst, const QImage& src, const QTransform& toDst) {
    bool invertible = false;
    const QTransform inv = toDst.inverted(&invertible);
    // A singular transform or a null source draws nothing.
    if (!invertible || src.isNull())
        return;
    const int w = src.width(), h = src.height();
    const QRect bounds =
        toDst.mapRect(QRectF(src.rect())).toAlignedRect().adjusted(-1, -1, 1, 1) & dst.rect();
    // Source position of a destination pixel centre, in texel-centre coordinates.
    const double dxdx = inv.m11(), dydx = inv.m12();
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        // Minus 0.5 moves into texel-centre coordinates, where integer values land on texel
        // centres.
        const QPointF start = inv.map(QPointF(bounds.left() + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
        // The x range on this row whose samples fall within one texel of the picture.
        double lo = bounds.left(), hi = bounds.right();
        // Narrows lo..hi to the x whose sample coordinate lies in (-1, max); a constant coordinate
        // outside that empties the row.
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
            // floor keeps negative positions rounding down, so >> 16 (arithmetic in C++20) gives
            // texel -1 for -1 < v < 0.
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
            // The top 8 bits of the fraction become the bilinear weight, 0..255.
            const auto distX = static_cast<std::uint32_t>((fx & 0xFFFF) >> 8);
            const auto distY = static_cast<std::uint32_t>((fy & 0xFFFF) >> 8);
            QRgb tl, tr, bl, br;
            // All four neighbours inside take the direct reads; elsewhere texel() returns
            // transparent outside the picture, which fades its edges.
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
            // Skips samples with no colour at all.
            if ((tl | tr | bl | br) == 0)
                continue;
            const QRgb upper = mixArgb(tl, 256 - distX, tr, distX);
            const QRgb lower = mixArgb(bl, 256 - distX, br, distX);
            // Interpolates the two rows vertically, then composites source-over.
            sourceOver(row[x], mixArgb(upper, 256 - distY, lower, distY));
        }
    }
}

}  // namespace vaylo
