// Soft shadows and glows for painted widgets: a Gaussian-like blur (three box passes) and a
// box-shadow painter in the usual "blur radius + spread" terms of UI design tools.
//
// Threading: any thread (QImage only).
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace vaylo {

// The Gaussian sigma that a design blur radius stands for.
double blurRadiusToSigma(double blurRadius);

// Blurs a premultiplied ARGB32 image in place with three box passes approximating a Gaussian of
// `sigma` pixels (of the image, not logical pixels).
void blurImage(QImage& image, double sigma);

// Paints the shadow of `shape` in `color`: the shape grown by `spread` (shrunk when negative),
// moved by `offset` and blurred by `blurRadius`. The painter's transform applies; the blur is done
// at the painter device's pixel ratio.
void paintBoxShadow(QPainter& painter, const QPainterPath& shape, const QColor& color,
                    double blurRadius, double spread, QPointF offset = {});

// The coverage (alpha) of `mask` blurred by a Gaussian of `sigma` image pixels and painted in
// `color`: a soft silhouette, premultiplied ARGB32, of the mask's size and pixel ratio. Only one
// channel is blurred, a quarter of the work of blurring the picture.
QImage blurredSilhouette(const QImage& mask, double sigma, const QColor& color);

// Fills `shape` in `color` blurred by a Gaussian of `sigma` logical pixels (a canvas "normal blur"
// of that sigma). Wide blurs are worked at half resolution; the painter's transform applies.
void paintBlurredFill(QPainter& painter, const QPainterPath& shape, const QColor& color,
                      double sigma);

// A blurred fill made once and painted many times: `image` (often at a fraction of the pixel
// ratio, for wide blurs) stretched over `target`, in the logical coordinates of the shape.
struct BlurredLayer {
    QImage image;
    QRectF target;
};

// What paintBlurredFill paints, for a device of pixel ratio `dpr`; empty when the colour is
// transparent, the shape empty or sigma under half a pixel.
BlurredLayer blurredFillLayer(const QPainterPath& shape, const QColor& color, double sigma,
                              double dpr);
void paintBlurredLayer(QPainter& painter, const BlurredLayer& layer);

// Paints `source` (drawn at `at`, in logical pixels) as a blurred silhouette in `color`: only the
// alpha of the source counts. Used for text glows.
void paintBlurredSilhouette(QPainter& painter, const QImage& source, QPointF at,
                            const QColor& color, double blurRadius, QPointF offset = {});

}  // namespace vaylo
