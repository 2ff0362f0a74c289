#include "app/widgets/soft_shadow.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

// A wide shadow is blurred at reduced resolution; it must still land centred and at full size.
TEST(SoftShadow, ShadowStaysCentredOnItsShapeAtEveryBlurAndPixelRatio) {
    for (double dpr : {1.0, 2.0}) {
        for (double blur : {0.0, 4.0, 18.0, 34.0}) {
            QImage image(QSize(200, 200) * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                QPainterPath square;
                square.addRect(QRectF(80, 80, 40, 40));
                paintBoxShadow(p, square, Qt::black, blur, 2);
            }
            const int c = static_cast<int>(100 * dpr);
            const int d = static_cast<int>(35 * dpr);
            // Near-opaque inside, except that the widest blur (sigma 20 over a 44 px square)
            // leaves about half.
            EXPECT_GT(alphaAt(image, c, c), blur > 20 ? 110 : 200) << dpr << " " << blur;
            // Symmetric about the centre, within rounding of the half-resolution pass.
            EXPECT_NEAR(alphaAt(image, c - d, c), alphaAt(image, c + d, c), 8) << blur;
            EXPECT_NEAR(alphaAt(image, c, c - d), alphaAt(image, c, c + d), 8) << blur;
            EXPECT_EQ(alphaAt(image, 0, 0), 0);
            if (blur == 0) {
                EXPECT_EQ(alphaAt(image, static_cast<int>(123 * dpr), c), 0);  // spread 2 only
            } else {
                EXPECT_GT(alphaAt(image, static_cast<int>(125 * dpr), c), 0) << blur;
            }
        }
    }
}

TEST(SoftShadow, BlurSpreadsWithoutLosingCoverage) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(32, 32, qRgba(255, 255, 255, 255));
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            image.setPixel(32 + dx, 32 + dy, qRgba(255, 255, 255, 255));
    auto total = [](const QImage& im) {
        long sum = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                sum += qAlpha(im.pixel(x, y));
        return sum;
    };
    const long before = total(image);
    blurImage(image, 3.0);
    EXPECT_NEAR(static_cast<double>(total(image)), static_cast<double>(before), before * 0.05);
    EXPECT_GT(alphaAt(image, 32 + 6, 32), 0);
    EXPECT_LT(alphaAt(image, 32, 32), 255);
}

}  // namespace
}  // namespace vaylo
