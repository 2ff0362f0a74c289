/*
 * Reads the whole file into memory, lets libpng's simplified API parse the header, then decodes
 * straight into the buffer of a new ARGB32 QImage of that size; any failure returns a null QImage.
 */
#include "app/shell/png_picture.h"

#include <QFile>
#include <QSysInfo>

#include <png.h>

namespace vaylo {

QImage readPngPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(),
                                          static_cast<size_t>(bytes.size())))
        return {};
    // The byte order of QImage::Format_ARGB32, whose pixels are 0xAARRGGBB words.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage picture(static_cast<int>(png.width), static_cast<int>(png.height),
                   QImage::Format_ARGB32);
    if (picture.isNull()) {
        png_image_free(&png);
        return {};
    }
    // Passing bytesPerLine as the row stride keeps any padding at the end of QImage rows out of
    // the pixel data.
    if (!png_image_finish_read(&png, nullptr, picture.bits(),
                               static_cast<png_int_32>(picture.bytesPerLine()), nullptr))
        return {};  // libpng has released the image
    return picture;
}

}  // namespace vaylo
