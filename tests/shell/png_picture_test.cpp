/*
 * Checks that readPngPicture returns an ARGB32 image equal pixel for pixel both to a picture Qt
 * saved and to Qt's own reading of that file. It also checks that a missing file, plain text, an
 * empty file and a PNG cut in half each come back as a null image.
 */
#include "app/shell/png_picture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

// Colours and straight alpha as Qt's own reader gives them, at an odd size.
TEST(PngPicture, ReadsWhatQtWritesPixelForPixel) {
    // Every channel stays within 0..255 (red at most 216, green at most 240) while the alpha
    // changes from pixel to pixel, for example 60 at (1,1).
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 36, y * 60, 255 - x * 30, (x * 7 + y * 53) % 256));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(path, "PNG"));

    const QImage read = readPngPicture(path);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.format(), QImage::Format_ARGB32);
    EXPECT_EQ(read, picture);
    EXPECT_EQ(read, QImage(path).convertToFormat(QImage::Format_ARGB32));
}

TEST(PngPicture, NullForWhatIsNotAWholePng) {
    QTemporaryDir dir;
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString good = dir.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(picture.save(good, "PNG"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = goodFile.readAll();

    const auto write = [&](const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    };
    EXPECT_TRUE(readPngPicture(dir.filePath(QStringLiteral("missing.png"))).isNull());
    EXPECT_TRUE(readPngPicture(write("text.png", "not a picture")).isNull());
    EXPECT_TRUE(readPngPicture(write("empty.png", QByteArray())).isNull());
    // Half of a whole PNG still starts with its signature but ends early, so a partial decode must
    // not pass as a picture.
    EXPECT_TRUE(readPngPicture(write("cut.png", bytes.left(bytes.size() / 2))).isNull());
}

}  // namespace
}  // namespace vaylo
