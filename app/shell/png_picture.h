// A PNG file read straight through libpng. Qt's image reader first lists every image-format
// plug-in of the system, even when told the format, which cost the first frame about 2 ms for
// the one picture it shows.
#pragma once

#include <QImage>
#include <QString>

namespace vaylo {

// The picture in the PNG file at path, as QImage::Format_ARGB32 (straight alpha); a null image
// when the file cannot be read or is not a PNG.
QImage readPngPicture(const QString& path);

}  // namespace vaylo
