// Fixture helpers: virtual frame time and the reduced-motion switch, both reset after each test.
#pragma once

#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace vaylo::test {

class VirtualFrames : public ::testing::Test {
protected:
    void SetUp() override {
        FrameClock::instance().setManualForTesting(true);
        setReducedMotionOverride(false);
    }
    void TearDown() override {
        setReducedMotionOverride(std::nullopt);
        FrameClock::instance().setManualForTesting(false);
    }
    static void advance(std::chrono::milliseconds by) { FrameClock::instance().advance(by); }
};

// The widget painted alone onto a transparent image.
inline QImage paintedAlone(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
    return count;
}

}  // namespace vaylo::test
