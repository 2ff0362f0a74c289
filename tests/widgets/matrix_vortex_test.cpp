// The matrix vortex: how many streams it draws, when it draws at all, and its clock.
#include "app/widgets/matrix_vortex.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <gtest/gtest.h>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>

using namespace vaylo;

namespace {

QImage render(const MatrixVortexPainter& vortex, QSize size = {240, 180}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(20, 20, 40));
    QPainter p(&image);
    vortex.paint(p, size);
    return image;
}

TEST(MatrixVortex, StreamsFollowTheIntensityAndNothingIsDrawnAtTheThreshold) {
    MatrixVortexPainter v;
    v.elapsedSeconds = 1.3;
    const QImage blank = [] {
        QImage image(240, 180, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(20, 20, 40));
        return image;
    }();
    for (const auto& [intensity, streams] : std::vector<std::pair<double, int>>{
             {0.0, 0}, {0.004, 0}, {0.0041, 10}, {1.0, 34}, {5.0, 34}}) {
        SCOPED_TRACE(intensity);
        v.intensity = intensity;
        EXPECT_EQ(v.streamCount(), streams);
        // (Just above the threshold the streams are too faint to reach a pixel.)
        if (streams == 0 || intensity >= 1.0) {
            EXPECT_EQ(render(v) == blank, streams == 0);
        }
    }
    v.intensity = 0.8;
    const QImage a = render(v);
    EXPECT_EQ(render(v), a);  // same seed and time, same picture
    v.seed = 7;
    EXPECT_NE(render(v), a);
    v.seed = 0;
    v.direction = -1;
    EXPECT_NE(render(v), a);
}

TEST(MatrixVortex, ClockRunsOnlyAboveTheThresholdAndRestartsFromZero) {
    FrameClock::instance().setManualForTesting(true);
    MatrixVortex vortex;
    vortex.resize(200, 200);
    vortex.show();
    EXPECT_FALSE(vortex.isRunning());
    vortex.setIntensity(0.5);
    EXPECT_TRUE(vortex.isRunning());
    FrameClock::instance().advance(std::chrono::milliseconds(500));
    EXPECT_NEAR(vortex.painter().elapsedSeconds, 0.5, 0.02);
    vortex.setIntensity(0.9);  // a change while running keeps the time
    EXPECT_NEAR(vortex.painter().elapsedSeconds, 0.5, 0.02);
    vortex.setIntensity(0.004);
    EXPECT_FALSE(vortex.isRunning());
    vortex.setIntensity(0.3);
    EXPECT_EQ(vortex.painter().elapsedSeconds, 0.0);
    vortex.setDirection(0);
    EXPECT_EQ(vortex.painter().direction, 1);
    vortex.setDirection(-0.1);
    EXPECT_EQ(vortex.painter().direction, -1);

    // Under reduced motion the widget draws nothing at any intensity.
    setReducedMotionOverride(true);
    QImage shot(vortex.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    vortex.render(&shot, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(100, 100).alpha(), 0);
    setReducedMotionOverride(std::nullopt);
    FrameClock::instance().setManualForTesting(false);
}

}  // namespace

// Every glyph of the streams is one the loaded fonts can draw: the ones they lack (here the
// katakana when no CJK font is installed) are stood in for by drawable glyphs of the same set,
// and the ones they have stay where they were.
TEST(MatrixVortex, AlphabetHoldsOnlyGlyphsTheFontsHave) {
    const QString original = QStringLiteral(
        "\u30A2\u30AB\u30B5\u30BF\u30CA\u30CF\u30DE\u30E4\u30E9\u30EF\u30A4\u30AD\u30B7\u30C1"
        "\u30CB\u30D2\u30DF\u30EA\u30A6"
        "0123456789\u03A6\u03A8\u03A9\u03A3#$");
    QFont font;
    font.setPixelSize(26);
    font.setWeight(QFont::Bold);
    auto hasGlyph = [&](QChar c) {
        QTextLayout layout(QString(c), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        return !runs.isEmpty() && std::all_of(runs.begin(), runs.end(), [&](const QGlyphRun& r) {
            return r.rawFont().supportsCharacter(c);
        });
    };
    const QString& alphabet = matrixVortexAlphabet();
    ASSERT_EQ(alphabet.size(), original.size());
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(hasGlyph(alphabet[i]));
        EXPECT_TRUE(original.contains(alphabet[i]));
        if (hasGlyph(original[i])) {
            EXPECT_EQ(alphabet[i], original[i]);
        }
    }
    EXPECT_TRUE(alphabet.contains(QStringLiteral("0123456789")));
}
