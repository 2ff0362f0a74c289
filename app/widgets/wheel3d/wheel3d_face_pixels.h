// Anti-aliased blending straight into the pixels of a premultiplied ARGB picture: the wheel
// face's large shapes (the disc's edge, the gold border, the badges) and its turned labels. Done
// here rather than through QPainter, whose raster engine hands every large fill to its thread pool
// and waits for it; on a busy machine those waits cost more than the painting itself.
//
// Every function takes and leaves a QImage::Format_ARGB32_Premultiplied picture. Pure functions;
// threading: any thread, one picture at a time.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QTransform>

namespace vaylo {

// Clears everything outside the disc inscribed in the square picture, with the disc's edge
// anti-aliased (each edge pixel keeps the part of it that lies inside).
void clearOutsideDisc(QImage& image);

// A straight band `halfWidth` to each side of the segment from `from` along the unit vector
// `dir` for `length`, with flat ends: each pixel gets the part of it the band covers.
void blendBand(QImage& image, QPointF from, QPointF dir, double length, double halfWidth,
               const QColor& color);

// The annulus between the circles of radius `inner` and `outer` about `centre` (a disc when
// `inner` is 0 or less), both edges anti-aliased.
void blendAnnulus(QImage& image, QPointF centre, double inner, double outer, const QColor& color);

// Source-over of the premultiplied `src` onto `dst` through `toDst` (a rotation and a
// translation), sampled bilinearly like a smooth pixmap transform. Only the pixels the turned
// picture covers are visited.
void blendTransformed(QImage& dst, const QImage& src, const QTransform& toDst);

}  // namespace vaylo
