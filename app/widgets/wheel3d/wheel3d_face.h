// The wheel's face: one square picture of coloured pie slices with a gold border, each slice's
// label fitted into it (wheel3d_face_fit.h) and a numbered badge per slice near the hub. The
// labels come shortened from wheel3d_face_labels.h.
//
// Picture geometry (y downward): slice 0 is centred straight up and the following slices run
// counter-clockwise as the picture is seen, which is where the rotor's slices lie once the picture
// is mapped onto the face with v upward.
//
// Pure functions; painting needs a QGuiApplication (fonts). Threading: UI thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <vector>

namespace vaylo {

// 2048 on dense (ratio >= 1.5), large (shorter side >= 700) screens, else 1024.
int wheelFaceTextureSide(double devicePixelRatio, double shorterSideLogical);

// The slice fill: the colour with its saturation raised and its lightness lowered.
QColor wheelFaceSliceFill(const QColor& color);

// Paints the face: labels.size() slices (colours[j % colours.size()], a grey when there are no
// colours), side x side pixels, premultiplied ARGB. `minFontShare`: the smallest label size as a
// share of the side (see wheelFaceLabels); 0: none.
QImage paintWheelFace(const std::vector<QColor>& colors, const QStringList& labels, int side,
                      double minFontShare = 0);

}  // namespace vaylo
