/*
 * Blurs coverage maps or whole premultiplied images with three running-sum box passes per axis,
 * sized by boxSizes to approximate a Gaussian, and builds shadows from them. Shapes are rasterised
 * to a white coverage layer, only that coverage is blurred and coloured by blurredSilhouette, and
 * the result is stretched back over its logical rectangle. Wide blurs rasterise at a reduced pixel
 * ratio first. Pixels beyond an image's edge count as transparent in every pass, so blurs fade
 * toward the edges, and callers pad their layers by three sigma to leave room for the tail.
 */
#include "app/widgets/soft_shadow.h"

#include <QPaintDevice>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vaylo {
namespace {

// Box widths for n passes whose combined variance matches sigma (the usual "boxes for Gauss").
std::array<int, 3> boxSizes(double sigma) {
    constexpr int n = 3;
    // "ideal" is the one width that n equal boxes would need. It is rounded down to an odd width
    // with the next odd width above it, and m is how many passes take the smaller. For sigma 2:
    // ideal sqrt(17) ≈ 4.12, lower 3, upper 5, m = (48 − 27 − 36 − 9)/(−16) = 1.5, rounded to 2,
    // giving {3, 3, 5}.
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    // Widths must be odd so each window centres on its own pixel.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                     (-4.0 * lower - 4.0);
    // At sigma 0.5 m rounds to 3 and every width is 1 (radius 0), so the smallest accepted sigma
    // blurs nothing.
    const int below = static_cast<int>(std::lround(m));
    std::array<int, 3> sizes{};
    for (int i = 0; i < n; ++i)
        sizes[i] = i < below ? lower : upper;
    return sizes;
}

// One running-sum box pass along rows (stride 1) or columns over 4 channels.
void boxPass(const quint32* src, quint32* dst, int length, int lines, int lineStride, int step,
             int radius) {
    // A radius of 0 is a one-pixel window. The pass still copies, so the row-then-column trip
    // through scratch leaves the result in the right buffer.
    if (radius <= 0) {
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < length; ++i)
                dst[line * lineStride + i * step] = src[line * lineStride + i * step];
        return;
    }
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const quint32* in = src + line * lineStride;
        quint32* out = dst + line * lineStride;
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int index, int sign) {
            if (index < 0 || index >= length)
                return;  // outside counts as transparent
            const quint32 px = in[index * step];
            for (int c = 0; c < 4; ++c)
                sum[c] += sign * static_cast<int>((px >> (8 * c)) & 0xFF);
        };
        // Seeds indices −radius..radius−1 so that adding i+radius at the top of each step
        // completes the 2·radius+1 window centred on i.
        for (int i = -radius; i < radius; ++i)
            add(i, 1);
        for (int i = 0; i < length; ++i) {
            add(i + radius, 1);
            quint32 px = 0;
            for (int c = 0; c < 4; ++c)
                px |= static_cast<quint32>((sum[c] + window / 2) / window) << (8 * c);
            out[i * step] = px;
            add(i - radius, -1);
        }
    }
}

// One running-sum box pass over a single 8-bit channel, along rows (step 1) or columns.
void alphaBoxPass(const quint8* src, quint8* dst, int length, int lines, int lineStride, int step,
                  int radius) {
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const quint8* in = src + static_cast<std::ptrdiff_t>(line) * lineStride;
        quint8* out = dst + static_cast<std::ptrdiff_t>(line) * lineStride;
        int sum = 0;
        // The same window as boxPass, seeded from index 0 only because negative indices add
        // nothing. The length bound covers lines shorter than the radius.
        for (int i = 0; i < radius && i < length; ++i)
            sum += in[i * step];
        for (int i = 0; i < length; ++i) {
            if (i + radius < length)
                sum += in[(i + radius) * step];
            out[i * step] = static_cast<quint8>((sum + window / 2) / window);
            if (i - radius >= 0)
                sum -= in[(i - radius) * step];
        }
    }
}

// Blurs a one-channel coverage map in place (outside counts as empty).
void blurCoverage(std::vector<quint8>& coverage, int w, int h, double sigma) {
    std::vector<quint8> scratch(coverage.size());
    for (int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        if (radius <= 0)
            continue;
        // Each box goes rows into scratch, then columns back, so coverage holds the running result
        // after every size.
        alphaBoxPass(coverage.data(), scratch.data(), w, h, w, 1, radius);  // rows
        alphaBoxPass(scratch.data(), coverage.data(), h, w, 1, w, radius);  // columns
    }
}

}  // namespace

QImage blurredSilhouette(const QImage& mask, double sigma, const QColor& color) {
    if (mask.isNull())
        return {};
    // The loops read QRgb words, so any other format is converted first.
    const QImage source = mask.format() == QImage::Format_ARGB32_Premultiplied
                              ? mask
                              : mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width(), h = source.height();
    std::vector<quint8> coverage(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < w; ++x)
            coverage[static_cast<std::size_t>(y) * w + x] = static_cast<quint8>(qAlpha(row[x]));
    }
    // Under half a pixel the blur is skipped, but the colour is still laid on the raw coverage.
    if (sigma >= 0.5)
        blurCoverage(coverage, w, h, sigma);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(mask.devicePixelRatio());
    // The colour is premultiplied once, then every channel is scaled by coverage with rounding. A
    // premultiplied alpha of 200 at coverage 128 gives (200·128 + 127)/255 = 100.
    const QRgb premultiplied = qPremultiply(color.rgba());
    const int cr = qRed(premultiplied), cg = qGreen(premultiplied), cb = qBlue(premultiplied),
              ca = qAlpha(premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = coverage[static_cast<std::size_t>(y) * w + x];
            row[x] = qRgba((cr * a + 127) / 255, (cg * a + 127) / 255, (cb * a + 127) / 255,
                           (ca * a + 127) / 255);
        }
    }
    return out;
}

double blurRadiusToSigma(double blurRadius) {
    // A design blur radius of 10 gives sigma 10·0.57735 + 0.5 ≈ 6.27. Zero or negative radii give
    // 0, which paintBlurredFill turns into a plain fill.
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

void blurImage(QImage& image, double sigma) {
    if (sigma < 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // The stride comes from bytesPerLine so padded scanlines are stepped over. Scratch uses the
    // same stride so both buffers share one indexing.
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<quint32*>(image.bits());
    std::vector<quint32> scratch(static_cast<std::size_t>(stride) * h);
    for (int size : boxSizes(sigma)) {
        const int radius = (size - 1) / 2;
        boxPass(pixels, scratch.data(), w, h, stride, 1, radius);  // rows
        boxPass(scratch.data(), pixels, h, w, 1, stride, radius);  // columns
    }
}

void paintBoxShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                    double blurRadius, double spread, QPointF offset) {
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    QPainterPath grown = shape;
    if (spread != 0) {
        QPainterPathStroker stroker;
        // The stroke reaches |spread| to both sides of the outline. Uniting adds its outer half to
        // grow the shape, subtracting removes its inner half to shrink it, and round joins keep
        // grown corners round.
        stroker.setWidth(2 * std::abs(spread));
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath rim = stroker.createStroke(shape);
        grown = spread > 0 ? shape.united(rim) : shape.subtracted(rim);
    }
    // The offset is applied after the spread so the growth stays centred on the unmoved shape.
    grown.translate(offset);
    paintBlurredFill(painter, grown, color, blurRadiusToSigma(blurRadius));
}

BlurredLayer blurredFillLayer(const QPainterPath& grown, const QColor& color, double sigma,
                              double dpr) {
    if (color.alpha() == 0 || grown.isEmpty() || sigma < 0.5)
        return {};
    // A wide blur hides resolution: blur at half resolution (a quarter of the pixels), or at a
    // quarter (a sixteenth) when even then the blur spans more than three pixels, and let the
    // smooth upscale fill in.
    if (sigma * dpr >= 6.0)
        dpr *= 0.25;
    else if (sigma * dpr >= 4.0)
        dpr *= 0.5;
    // Three sigma of margin per side keeps the visible tail of the blur inside the layer. For
    // sigma 5 at ratio 1, sigma·dpr is 5, so dpr becomes 0.5 and the layer is blurred with sigma
    // 2.5 image pixels.
    const QRectF bounds =
        grown.boundingRect().adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma);
    // toAlignedRect rounds outward to whole pixels, so the returned target can be slightly larger
    // than bounds.
    const QRect pixelRect = QRectF(bounds.topLeft() * dpr, bounds.size() * dpr).toAlignedRect();
    QImage layer(pixelRect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-pixelRect.topLeft());
        // Translating in pixel units and then scaling puts logical shape coordinates relative to
        // the layer's top-left pixel.
        p.scale(dpr, dpr);
        p.fillPath(grown, Qt::white);  // coverage only: the colour is laid on blurred
    }
    // An explicit target rectangle: QPainter does not honour a pixel ratio below 1 by itself.
    return {blurredSilhouette(layer, sigma * dpr, color),
            QRectF(QPointF(pixelRect.topLeft()) / dpr, QSizeF(pixelRect.size()) / dpr)};
}

void paintBlurredLayer(QPainter& painter, const BlurredLayer& layer) {
    if (layer.image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Smoothing matters most for layers made at a reduced ratio, which are upscaled here.
    painter.drawImage(layer.target, layer.image, QRectF(layer.image.rect()));
    painter.restore();
}

void paintBlurredFill(QPainter& painter, const QPainterPath& grown, const QColor& color,
                      double sigma) {
    if (color.alpha() == 0 || grown.isEmpty())
        return;
    if (sigma < 0.5) {
        painter.fillPath(grown, color);
        return;
    }
    // Without a device the ratio is taken as 1.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    paintBlurredLayer(painter, blurredFillLayer(grown, color, sigma, dpr));
}

void paintBlurredSilhouette(QPainter& painter, const QImage& source, QPointF at,
                            const QColor& color, double blurRadius, QPointF offset) {
    if (source.isNull() || color.alpha() == 0)
        return;
    const double dpr = source.devicePixelRatio();
    // Sigma and padding are in source image pixels, hence the pixel ratio factor. The pad is three
    // sigma rounded up.
    const double sigma = blurRadiusToSigma(blurRadius) * dpr;
    const int pad = static_cast<int>(std::ceil(3 * sigma));
    QImage layer(source.width() + 2 * pad, source.height() + 2 * pad,
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.drawImage(pad, pad, source);
    }
    layer = blurredSilhouette(layer, sigma, color);
    layer.setDevicePixelRatio(dpr);
    // The layer carries the source's ratio so it paints at logical size, shifted up and left by
    // the pad converted to logical pixels.
    painter.drawImage(at + offset - QPointF(pad, pad) / dpr, layer);
}

}  // namespace vaylo
