// Drawing of the idle gesture hint: a ghost finger that flicks upward, runs around a circle or
// shakes from side to side, with a faint guide and a glowing trail. The figure lives in a
// 160 by 160 square scaled into the shorter side of the surface; each 3 s loop fades in, moves,
// holds, and rests faint (opacity 0.18) until it restarts.
//
// Pure functions of their arguments: the same phase always gives the same picture.
#pragma once

#include <QColor>
#include <QPainter>
#include <QSizeF>

#include <optional>

namespace vaylo {

// The order is the index the painter branches on.
enum class TactileGestureCueMode { upwardFlick, circularSpin, shake };

// The phase drawn when motion is reduced (a still frame at full opacity).
inline constexpr double kGestureCueStillPhase = 0.48;

double gestureCueLoopOpacity(double phase);
double gestureCueMotionTravel(double phase);
double gestureCueFlickTravel(double phase);

// Side of the hint's square in an area of `available` (unbounded sides taken from `screen`): 0
// when not finite or not above 0; otherwise 0.2 of the shorter side from 600 up, else 0.31 of it,
// kept within [min(96, side), min(216, side)].
double gestureCueExtent(QSizeF available, QSizeF screen = {});

// Paints the figure into a surface of `size` at the origin of `painter`. Without a phase the
// still frame is drawn. A surface without area draws nothing.
void paintGestureCue(QPainter& painter, QSizeF size, TactileGestureCueMode mode,
                     const QColor& color, std::optional<double> phase);

}  // namespace vaylo
