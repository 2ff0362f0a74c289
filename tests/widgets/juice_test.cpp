/*
 * Drives the app's animated widgets (JuiceButton, JuicyResultText with its fitFontSize, PulseGlow,
 * JuiceTitle, EmojiText and RollResultToast) through test::VirtualFrames, whose advance moves
 * animation time by a given duration so that scales, opacities and swap states can be read at
 * exact moments. Several tests switch the reduced-motion override to check that motion stops or
 * completes at once. Painted output is checked by rendering a widget alone and counting opaque
 * pixels or averaging pixel differences, and expected sizes are derived from QFontMetricsF on the
 * widgets' own fonts.
 */
#include "app/widgets/emoji_text.h"
#include "app/widgets/juice_button.h"
#include "app/widgets/juice_title.h"
#include "app/widgets/juicy_result_text.h"
#include "app/widgets/pulse_glow.h"
#include "app/widgets/roll_result_toast.h"

#include "frames.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

using test::opaquePixels;
using test::paintedAlone;

// Fixture alias so the widget tests share VirtualFrames' setup, including advance.
class Components : public test::VirtualFrames {};

// --- JuiceButton ---------------------------------------------------------------------------

TEST_F(Components, JuiceButtonShrinksWhileHeldAndRunsItsActionOnRelease) {
    for (bool reduced : {false, true}) {  // reduce motion does not change the button
        setReducedMotionOverride(reduced);
        int runs = 0;
        JuiceButton button([&] { ++runs; }, 0xE5D5, QStringLiteral("Flip Again"),
                           {Qt::cyan, Qt::magenta});
        button.show();
        const QPoint centre = button.rect().center();
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        EXPECT_TRUE(button.isPressedState());
        // After 90 ms held, the shrink has settled at kPressedScale; the action waits for release.
        advance(90ms);
        EXPECT_DOUBLE_EQ(button.currentScale(), JuiceButton::kPressedScale);
        EXPECT_EQ(runs, 0);
        // Release runs the action once, and the scale is back to 1.0 after another 90 ms.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
        EXPECT_FALSE(button.isPressedState());
        EXPECT_EQ(runs, 1);
        advance(90ms);
        EXPECT_DOUBLE_EQ(button.currentScale(), 1.0);
        EXPECT_GT(opaquePixels(paintedAlone(button)), 0);
    }
}

TEST_F(Components, JuiceButtonReleasedOutsideIsACancel) {
    int runs = 0;
    JuiceButton button([&] { ++runs; }, 0, QStringLiteral("GO"), {Qt::cyan});
    button.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    // A move to (-50,-50) with the left button still held takes the pointer off the button and
    // clears the pressed state, so the later release outside runs nothing.
    QMouseEvent away(QEvent::MouseMove, QPointF(-50, -50), button.mapToGlobal(QPointF(-50, -50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &away);
    EXPECT_FALSE(button.isPressedState());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(-50, -50));
    EXPECT_EQ(runs, 0);
    advance(90ms);
    EXPECT_DOUBLE_EQ(button.currentScale(), 1.0);
}

TEST_F(Components, JuiceButtonWithoutActionIsInertAndDimmer) {
    // An empty action leaves the button disabled and ignoring presses, with its glow at 0.12;
    // giving it an action raises the glow to 0.35.
    JuiceButton button({}, 0, QStringLiteral("GO"), {});
    button.show();
    EXPECT_FALSE(button.isEnabled());
    EXPECT_DOUBLE_EQ(button.glowOpacity(), 0.12);
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    advance(90ms);
    EXPECT_FALSE(button.isPressedState());
    EXPECT_DOUBLE_EQ(button.currentScale(), 1.0);

    button.setOnPressed([] {});
    EXPECT_DOUBLE_EQ(button.glowOpacity(), 0.35);
}

// Inert and hovered buttons must be told apart at a glance, whatever rim a screen gives them:
// the rims here are each catalogue theme's accent and secondary.
TEST_F(Components, JuiceButtonLooksDifferentWhenInertAndUnderThePointer) {
    // Averages the absolute difference of all four channels over every pixel, on a 0-255 scale;
    // both images must be the same size.
    auto meanDifference = [](const QImage& a, const QImage& b) {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
            }
        return sum / (4.0 * a.width() * a.height());
    };
    const std::vector<std::pair<QRgb, QRgb>> rims = {
        {0xFFE08050, 0xFF905090}, {0xFF25F4EE, 0xFFB55CFF}, {0xFF61E294, 0xFF2D8F6F},
        {0xFFFFC857, 0xFF8B5CF6}, {0xFF45D4FF, 0xFF2DD4BF}, {0xFFFF6B9D, 0xFF4ECDC4},
        {0xFFE8C468, 0xFF3E5C82}, {0xFFFF9EBB, 0xFFB7749A}, {0xFFC6FF3E, 0xFF5A8A1E},
        {0xFFA8E0FF, 0xFF4E88B8}};
    for (const auto& [first, second] : rims) {
        JuiceButton button([] {}, 0xE5D5, QStringLiteral("NEW CACHE"),
                           {QColor::fromRgba(first), QColor::fromRgba(second)});
        // Sized to its hint so the rendered images cover the whole button.
        button.resize(button.sizeHint());
        button.show();
        const QImage rest = paintedAlone(button);
        // Hover is set both as the WA_UnderMouse attribute and by a HoverEnter event; the hovered
        // glow is 0.6 and must change the picture by more than 3 on average.
        button.setAttribute(Qt::WA_UnderMouse, true);
        const QPointF centre = QRectF(button.rect()).center();
        QHoverEvent enter(QEvent::HoverEnter, centre, button.mapToGlobal(centre), QPointF(-1, -1));
        QApplication::sendEvent(&button, &enter);
        EXPECT_TRUE(button.isHovered());
        EXPECT_DOUBLE_EQ(button.glowOpacity(), 0.6);
        EXPECT_GT(meanDifference(rest, paintedAlone(button)), 3.0) << std::hex << first;
        // Leaving must restore the resting image exactly, difference 0.
        button.setAttribute(Qt::WA_UnderMouse, false);
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), centre);
        QApplication::sendEvent(&button, &leave);
        EXPECT_EQ(meanDifference(rest, paintedAlone(button)), 0.0);

        // Removing the action gives the inert look, which must differ by more than 8, more than
        // hover does.
        button.setOnPressed({});
        EXPECT_GT(meanDifference(rest, paintedAlone(button)), 8.0) << std::hex << first;
        // A screen that disables the button directly gets the same look.
        button.setOnPressed([] {});
        button.setEnabled(false);
        EXPECT_GT(meanDifference(rest, paintedAlone(button)), 8.0) << std::hex << first;
    }
}

// rimColors yields at least two colours: none become two whites, one is repeated, and three are
// kept as given, with firstColor the first.
TEST_F(Components, JuiceButtonRimColoursFallBackToTheFirstOrWhite) {
    JuiceButton none({}, 0, QStringLiteral("A"), {});
    EXPECT_EQ(none.rimColors(), (std::vector<QColor>{Qt::white, Qt::white}));
    JuiceButton one({}, 0, QStringLiteral("A"), {Qt::red});
    EXPECT_EQ(one.rimColors(), (std::vector<QColor>{Qt::red, Qt::red}));
    JuiceButton three({}, 0, QStringLiteral("A"), {Qt::red, Qt::green, Qt::blue});
    EXPECT_EQ(three.rimColors().size(), 3u);
    EXPECT_EQ(three.firstColor(), QColor(Qt::red));
}

// --- JuicyResultText -----------------------------------------------------------------------

TEST(FitFontSize, EdgeWidthsAndLimits) {
    // Columns are available width, maximum size, allowed lines and expected size. Infinite, NaN,
    // zero or negative widths return the maximum; otherwise the result never goes below 11, even
    // with a maximum of 10 or a width of 3.
    const QString text = QStringLiteral("HEADS");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double width;
        double max;
        int lines;
        double expected;
    };
    for (const Row& row :
         {Row{inf, 46, 2, 46}, Row{nan, 46, 1, 46}, Row{0, 46, 1, 46}, Row{-5, 30, 1, 30},
          Row{1000, 10, 1, 11}, Row{1000, 11, 2, 11}, Row{3, 56, 1, 11}, Row{3, 56, 2, 11}})
        EXPECT_EQ(JuicyResultText::fitFontSize(text, row.width, row.max, row.lines), row.expected)
            << row.width << " " << row.max << " " << row.lines;
}

TEST(FitFontSize, OneLineNeedsFourPixelsToSpare) {
    const QString text = QStringLiteral("12 + 6 = 18");
    // width is the text's advance at size 40: with 4 px to spare 40 fits, with 3.9 it does not,
    // and a maximum of 40 caps the result there.
    const double width = QFontMetricsF(JuicyResultText::headlineFont(40)).horizontalAdvance(text);
    EXPECT_EQ(JuicyResultText::fitFontSize(text, width + 4, 56, 1), 40);
    EXPECT_LT(JuicyResultText::fitFontSize(text, width + 3.9, 56, 1), 40);
    EXPECT_EQ(JuicyResultText::fitFontSize(text, width + 4, 40, 1), 40);
}

TEST(FitFontSize, SeveralLinesShrinkOnlyWhileMoreLinesAreNeeded) {
    const QString text = QStringLiteral("Pizza with friends tonight");
    const double oneLine = QFontMetricsF(JuicyResultText::headlineFont(30)).horizontalAdvance(text);
    // Two lines at 30 fit in a bit more than half the one-line width.
    const double size = JuicyResultText::fitFontSize(text, oneLine * 0.6, 30, 2);
    EXPECT_EQ(size, 30);
    // At 0.3 of the one-line width two lines no longer hold it at 30, so the size shrinks.
    EXPECT_LT(JuicyResultText::fitFontSize(text, oneLine * 0.3, 30, 2), 30);
}

TEST_F(Components, ResultTextSpringsInOnEachNewTextAndAnimatesAnOldTextOut) {
    // Built with no text, the headline is keyed empty-result and paints nothing.
    JuicyResultText headline(std::nullopt, Qt::cyan, 46, 2);
    headline.resize(300, 120);
    headline.show();
    EXPECT_EQ(headline.currentKey(), QStringLiteral("empty-result"));
    EXPECT_EQ(opaquePixels(paintedAlone(headline)), 0);

    // A new text starts a swap whose incoming scale passes 0.55 by 100 ms and which is over by 520
    // ms.
    headline.setText(QStringLiteral("HEADS"));
    EXPECT_TRUE(headline.isSwapping());
    advance(100ms);
    EXPECT_GT(headline.incomingScale(), 0.55);
    advance(420ms);
    EXPECT_FALSE(headline.isSwapping());
    EXPECT_GT(opaquePixels(paintedAlone(headline)), 0);

    headline.setText(QStringLiteral("HEADS"));  // same text: no replay
    EXPECT_FALSE(headline.isSwapping());

    headline.setText(QString());  // going away still animates out
    EXPECT_TRUE(headline.isSwapping());
    // The old text becomes the outgoing key and fades and shrinks; by 520 ms nothing is painted.
    EXPECT_EQ(headline.outgoingKey(), QStringLiteral("HEADS"));
    EXPECT_EQ(headline.currentKey(), QStringLiteral("empty-result"));
    advance(260ms);
    EXPECT_LT(headline.outgoingOpacity(), 1.0);
    EXPECT_LT(headline.outgoingScale(), 1.0);
    advance(260ms);
    EXPECT_EQ(opaquePixels(paintedAlone(headline)), 0);
}

TEST_F(Components, ResultTextSwapsAtOnceUnderReducedMotion) {
    // Under reduced motion setText replaces the key at once and leaves no outgoing text.
    setReducedMotionOverride(true);
    JuicyResultText headline(QStringLiteral("7"), Qt::cyan, 56, 1);
    headline.resize(200, 80);
    headline.setText(QStringLiteral("11"));
    EXPECT_FALSE(headline.isSwapping());
    EXPECT_EQ(headline.currentKey(), QStringLiteral("11"));
    EXPECT_TRUE(headline.outgoingKey().isEmpty());
    EXPECT_GT(opaquePixels(paintedAlone(headline)), 0);
}

TEST_F(Components, ResultTextTooLongForElevenIsStillShownAtEleven) {
    // A 40x40 box is far too narrow, yet the fitted size stops at 11 and the text is still
    // painted.
    JuicyResultText headline(QStringLiteral("An extremely long winner name"), Qt::red, 25, 1);
    headline.resize(40, 40);
    EXPECT_EQ(headline.fittedFontSize(), 11);
    EXPECT_GT(opaquePixels(paintedAlone(headline)), 0);
}

// --- PulseGlow -----------------------------------------------------------------------------

TEST_F(Components, PulseGlowPulsesBetweenItsScalesAndStillsUnderReducedMotion) {
    // Arguments as the checks use them: a child, a colour, the active flag, the low and high
    // scales, and the time of one swing between them.
    PulseGlow glow(new QWidget, Qt::cyan, true, 0.97, 1.05, 1150ms);
    std::vector<double> scales;
    // Records every scaleChanged value so the test can see what was handed out.
    QObject::connect(&glow, &PulseGlow::scaleChanged, &glow,
                     [&scales](double s) { scales.push_back(s); });
    glow.resize(200, 200);
    glow.show();
    EXPECT_TRUE(glow.isAnimating());
    // The child sits inset by kGlowMargin on each side: a 200 px glow gives a child of 200 - 2 x
    // kGlowMargin square, which the pulse never changes.
    const int inner = 200 - 2 * PulseGlow::kGlowMargin;
    const QRect box(PulseGlow::kGlowMargin, PulseGlow::kGlowMargin, inner, inner);
    advance(1150ms);  // one swing: at the top
    EXPECT_NEAR(glow.currentScale(), 1.05, 1e-3);
    EXPECT_NEAR(glow.glowOpacity(), 0.41, 1e-3);
    // The pulse is a paint transform: the child keeps its box, the scale is handed out.
    EXPECT_EQ(glow.child()->geometry(), box);
    ASSERT_FALSE(scales.empty());
    EXPECT_NEAR(scales.back(), 1.05, 1e-3);
    EXPECT_GT(opaquePixels(paintedAlone(glow)), 0);

    setReducedMotionOverride(true);
    advance(16ms);  // the next frame notices
    EXPECT_FALSE(glow.isAnimating());
    // Stilled, the scale is 1.0 and the glow 0, and a last scaleChanged carries 1.0.
    EXPECT_EQ(glow.currentScale(), 1.0);
    EXPECT_EQ(glow.glowOpacity(), 0.0);
    EXPECT_EQ(glow.child()->geometry(), box);
    EXPECT_EQ(scales.back(), 1.0);

    setReducedMotionOverride(false);
    // After the override is lifted, a ThemeChange event restarts the pulse at once from phase 0,
    // so half of a 1150 ms swing later the pulse value is near 0.5.
    QEvent themeChange(QEvent::ThemeChange);
    QApplication::sendEvent(&glow, &themeChange);
    EXPECT_TRUE(glow.isAnimating());
    advance(575ms);
    EXPECT_NEAR(glow.pulseValue(), 0.5, 0.02);  // restarted from 0
}

TEST_F(Components, PulseGlowHonoursItsPeriodAndActiveFlag) {
    // Created inactive, it neither animates nor paints; setActive(true) takes it to the high scale
    // after one 500 ms period and back to the low one after the next.
    PulseGlow glow(new QWidget, Qt::red, false, 0.985, 1.015, 500ms);
    glow.resize(120, 120);
    glow.show();
    EXPECT_FALSE(glow.isAnimating());
    EXPECT_EQ(opaquePixels(paintedAlone(glow)), 0);
    glow.setActive(true);
    advance(500ms);
    EXPECT_NEAR(glow.currentScale(), 1.015, 1e-3);
    advance(500ms);  // back again
    EXPECT_NEAR(glow.currentScale(), 0.985, 1e-3);
    // Deactivating stops it and snaps the scale back to 1.0.
    glow.setActive(false);
    EXPECT_FALSE(glow.isAnimating());
    EXPECT_EQ(glow.currentScale(), 1.0);
}

// --- Small text components ------------------------------------------------------------------

TEST_F(Components, TextsAreDrawnAsPlainText) {
    // Markup must be shown literally: the title upper-cases the raw string, and both widths equal
    // the plain advance of that string, so no tag or entity is interpreted.
    const QString markup = QStringLiteral("<b>Bold</b> &amp; co");
    const QFont base;

    JuiceTitle title(markup, Qt::cyan);
    EXPECT_EQ(title.displayText(), markup.toUpper());
    EXPECT_EQ(title.sizeHint().width(), std::ceil(QFontMetricsF(JuiceTitle::titleFont(title.font()))
                                                      .horizontalAdvance(markup.toUpper())));

    EmojiText emoji(markup, 16);
    EXPECT_EQ(emoji.sizeHint().width(),
              std::ceil(QFontMetricsF(emoji.effectiveFont()).horizontalAdvance(markup)));
    // The accessible name is the raw string too.
    EXPECT_EQ(emoji.accessibleName(), markup);

    title.resize(title.sizeHint());
    EXPECT_GT(opaquePixels(paintedAlone(title)), 0);
}

TEST(EmojiTextStyle, CarriesTheFallbackFontsAndInheritsWhatIsLeftOut) {
    EXPECT_EQ(EmojiText::fallbackFonts(),
              (QStringList{"Apple Color Emoji", "Noto Color Emoji", "Segoe UI Emoji"}));
    QWidget parent;
    QFont inherited = parent.font();
    inherited.setWeight(QFont::Light);
    parent.setFont(inherited);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF123456));
    parent.setPalette(palette);

    // Styling left as nullopt or empty comes from the parent: the light weight and the window-text
    // colour; the pixel size is the given 18, and the families list the fallbacks after the first
    // family.
    auto* plain = new EmojiText(QStringLiteral("🎲 Dice"), 18, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, {}, &parent);
    EXPECT_EQ(plain->effectiveFont().weight(), QFont::Light);
    EXPECT_EQ(plain->effectiveColor(), QColor(0xFF123456));
    EXPECT_EQ(plain->effectiveFont().pixelSize(), 18);
    EXPECT_EQ(plain->effectiveFont().families().mid(1), EmojiText::fallbackFonts());

    // An explicit colour, weight and shadow override the parent.
    auto* styled = new EmojiText(QStringLiteral("🎲"), 20, QColor(Qt::red), QFont::Black, 1.5, 2.0,
                                 {TextShadow{Qt::black, {0, 2}, 4}}, &parent);
    EXPECT_EQ(styled->effectiveFont().weight(), QFont::Black);
    EXPECT_EQ(styled->effectiveColor(), QColor(Qt::red));
    EXPECT_EQ(styled->heightForWidth(500), 30);  // one line of 1.5 x 20
    styled->resize(styled->sizeHint());
    EXPECT_GT(opaquePixels(paintedAlone(*styled)), 0);
}

TEST_F(Components, RollResultToastReplaysOnNewTextOnlyAndTakesNoSpaceWhenEmpty) {
    // An empty toast takes no space, is keyed empty-roll-result and lets mouse events pass
    // through.
    RollResultToast toast(std::nullopt, Qt::cyan);
    EXPECT_EQ(toast.sizeHint(), QSize(0, 0));
    EXPECT_EQ(toast.currentKey(), QStringLiteral("empty-roll-result"));
    EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
    toast.show();

    // Entering runs about 180 ms: at 90 ms the opacity is near 0.5 and the scale above 0.88, and
    // by 180 ms it is done.
    toast.setText(QStringLiteral("You rolled 4"));
    EXPECT_TRUE(toast.isEntering());
    EXPECT_GT(toast.sizeHint().width(), 0);
    advance(90ms);
    EXPECT_NEAR(toast.enteringOpacity(), 0.5, 0.05);
    EXPECT_GT(toast.enteringScale(), 0.88);
    advance(90ms);
    EXPECT_FALSE(toast.isEntering());
    toast.resize(toast.sizeHint());
    EXPECT_GT(opaquePixels(paintedAlone(toast)), 0);

    // The same text does not replay; a changed text replays while the old one leaves, and the
    // accessible name follows the new text.
    toast.setText(QStringLiteral("You rolled 4"));
    EXPECT_FALSE(toast.isEntering());
    toast.setText(QStringLiteral("You rolled 5"));  // only the number changed
    EXPECT_TRUE(toast.isEntering());
    EXPECT_TRUE(toast.isLeaving());
    EXPECT_EQ(toast.leavingText(), QStringLiteral("You rolled 4"));
    EXPECT_EQ(toast.accessibleName(), QStringLiteral("You rolled 5"));

    // Clearing the text lets the old one leave within 140 ms, after which the size hint is back to
    // zero.
    toast.setText(std::nullopt);
    advance(140ms);
    EXPECT_FALSE(toast.isLeaving());
    EXPECT_EQ(toast.sizeHint(), QSize(0, 0));
}

}  // namespace
}  // namespace vaylo
