// Face labels: the shortening rules as tables, grapheme-safe cuts, and the fitting of long labels
// into dense wheels.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>

#include "app/services/text_cut.h"
#include "app/widgets/wheel3d/wheel3d_face.h"
#include "app/widgets/wheel3d/wheel3d_face_fit.h"
#include "app/widgets/wheel3d/wheel3d_face_labels.h"

using namespace vaylo;

namespace {

struct LabelCase {
    const char* text;
    int options;
    const char* label;
};

const LabelCase kLabelCases[] = {
    {"Visit the Louvre museum", 8, "Louvre museum"},
    {"Visit the Louvre museum", 10, "Louvre\u2026"},
    {"Visit a zoo today", 4, "Zoo today"},
    {"Go to a bar", 4, "Go to a bar"},
    {"Try a pho place", 4, "Pho place"},
    {"Check out the art", 4, "The art"},
    {"Visit an inn", 4, "Visit an inn"},
    {"Take a nap at noon, then", 4, "Nap at noon,\u2026"},
    {"Visit an eel fair", 4, "Eel fair"},
    {"VISIT THE harbour cruise", 4, "Harbour cruise"},
    {"Rent/Buy a cabin", 4, "Rent Buy a cabin"},
    {"  spaced \t  out   words ", 4, "spaced out words"},
    {"Supercalifra", 13, "Superca\u2026"},
    {"", 4, ""},
    {"   ", 4, ""},
    // Right-to-left text is cut by the same word rule.
    {"\u05de\u05e1\u05e2\u05d3\u05d4 \u05d8\u05d5\u05d1\u05d4 \u05de\u05d0\u05d5\u05d3", 13,
     "\u05de\u05e1\u05e2\u05d3\u05d4\u2026"},
};

}  // namespace

TEST(WheelFaceLabel, ShortensByPrefixWordsAndLimit) {
    for (const LabelCase& c : kLabelCases) {
        EXPECT_EQ(wheelFaceLabel(QString::fromUtf8(c.text), c.options).toStdString(),
                  std::string(c.label))
            << c.text << " on " << c.options;
    }
}

TEST(WheelFaceLabel, ConciseLabelsDropLeadingVerbs) {
    EXPECT_EQ(conciseWheelLabel(QStringLiteral("Take a nap at noon, then")),
              QStringLiteral("Nap at noon, then"));
    EXPECT_EQ(conciseWheelLabel(QStringLiteral("  Attend an opera gala ")),
              QStringLiteral("Opera gala"));
    EXPECT_EQ(conciseWheelLabel(QStringLiteral("Visit an inn")), QStringLiteral("Visit an inn"));
}

TEST(WheelFaceLabel, CutsAtGraphemeBoundaries) {
    // A family emoji (one character of 7 code points), a flag, and e + combining acute.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QString::fromUtf8("\U0001F1EF\U0001F1F5");
    const QString accent = QStringLiteral("e\u0301");
    struct Case {
        QString text;
        QString label;
    } cases[] = {
        // Thirteen characters in one word on a wheel of 13: seven characters and the ellipsis.
        {family.repeated(13), family.repeated(7) + QStringLiteral("\u2026")},
        {flag.repeated(9), flag.repeated(7) + QStringLiteral("\u2026")},
        {accent.repeated(12), accent.repeated(7) + QStringLiteral("\u2026")},
        // Eight characters fit the limit of 8 whole, however many code units they take.
        {family.repeated(8), family.repeated(8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wheelFaceLabel(c.text, 13), c.label) << c.text.toStdString();
    EXPECT_EQ(characterCount(family + accent + flag), 3);
}

TEST(WheelFaceLayout, FollowsTheSliceCount) {
    struct Case {
        int n;
        bool radial;
        double base;
        int lines;
        int limit;
    } cases[] = {{2, false, 56, 2, 16}, {6, false, 56, 2, 16}, {7, true, 56, 2, 13},
                 {8, true, 56, 2, 13},  {12, true, 46, 2, 10}, {13, true, 37, 1, 8},
                 {20, true, 29, 1, 8},  {32, true, 29, 1, 8}};
    for (const Case& c : cases) {
        const WheelFaceLayout l = wheelFaceLayoutFor(c.n);
        EXPECT_EQ(l.radial, c.radial) << c.n;
        EXPECT_EQ(l.labelBaseSize, c.base) << c.n;
        EXPECT_EQ(l.maxLines, c.lines) << c.n;
        EXPECT_EQ(l.labelLimit, c.limit) << c.n;
    }
}

TEST(WheelFaceLabel, LongOptionsOnDenseWheelsFitTheirSlice) {
    // 32 options of 200 characters: each label is shortened with the ellipsis and fitted at a
    // readable size inside its slice's width and height, on one line.
    const QString word = QStringLiteral("Extraordinary");
    QString longText;
    while (longText.size() < 200)
        longText += word + QLatin1Char(' ');
    longText = longText.left(200);
    const QString unbroken = QString(200, QLatin1Char('W'));
    for (const QString& text : {longText, unbroken}) {
        const QString label = wheelFaceLabel(text, 32);
        EXPECT_TRUE(label.endsWith(QStringLiteral("\u2026")));
        EXPECT_LE(characterCount(label), 9);
        for (int side : {1024, 2048}) {
            const WheelFaceLabelFit fit = fitWheelFaceLabel(label, 32, side);
            ASSERT_EQ(fit.lines.size(), 1) << label.toStdString();
            EXPECT_LE(fit.width, fit.maxWidth + 0.5);
            EXPECT_LE(fit.height, fit.maxHeight + 0.5);
            // Legible: at least 12 px on a 1024 face.
            EXPECT_GE(fit.fontSize * 1024 / side, 12.0) << label.toStdString();
        }
    }
}

TEST(WheelFaceLabel, ShrinksAWideWordUntilItFits) {
    const WheelFaceLabelFit small = fitWheelFaceLabel(QStringLiteral("Go"), 4, 1024);
    const WheelFaceLabelFit wide = fitWheelFaceLabel(QStringLiteral("Kaleidoscopes"), 4, 1024);
    EXPECT_EQ(small.fontSize, 56);
    EXPECT_LT(wide.fontSize, 56);
    EXPECT_LE(QFontMetricsF(wheelFaceLabelFont(wide.fontSize))
                  .horizontalAdvance(QStringLiteral("Kaleidoscopes")),
              wide.maxWidth);
    EXPECT_EQ(wide.lines, QStringList{QStringLiteral("Kaleidoscopes")});
}

TEST(WheelFace, PaintsSlicesCounterClockwiseFromTheTop) {
    const std::vector<QColor> colours = {QColor(255, 0, 0), QColor(0, 0, 255)};
    for (const auto& colourList : {colours, std::vector<QColor>{}}) {
        const QImage face = paintWheelFace(colourList, {QString(), QString()}, 256);
        ASSERT_EQ(face.size(), QSize(256, 256));
        if (colourList.empty()) {
            // No colours: a grey wheel, never a division by zero.
            EXPECT_EQ(face.pixelColor(128, 40), face.pixelColor(128, 216));
            continue;
        }
        const QColor top = face.pixelColor(128, 40);
        const QColor bottom = face.pixelColor(128, 216);
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 60);
        EXPECT_GT(bottom.blue(), 200);
        EXPECT_LT(bottom.red(), 60);
        EXPECT_EQ(face.pixelColor(2, 2).alpha(), 0);  // outside the disc
    }
    // Three slices: slice 1 follows counter-clockwise, on the left as the picture is seen.
    const QImage three = paintWheelFace({QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)},
                                        {QString(), QString(), QString()}, 300);
    EXPECT_GT(three.pixelColor(60, 180).green(), 200);
    EXPECT_GT(three.pixelColor(240, 180).blue(), 200);
}

TEST(WheelFace, TextureSideFollowsDensityAndSize) {
    EXPECT_EQ(wheelFaceTextureSide(1.0, 1080), 1024);
    EXPECT_EQ(wheelFaceTextureSide(1.5, 700), 2048);
    EXPECT_EQ(wheelFaceTextureSide(2.0, 699), 1024);
    EXPECT_EQ(wheelFaceTextureSide(1.49, 1440), 1024);
}

// The gold border, the fitted labels (upright and radial, never upside down) and the badges land
// where the face's geometry puts them.
TEST(WheelFace, BorderLabelsAndBadgesSitWhereTheGeometrySays) {
    constexpr int side = 512;
    constexpr double R = side / 2.0;
    const double pi = std::acos(-1.0);
    auto at = [&](const QImage& face, double angle, double distance) {
        // Angles with y up, as the slices are laid out.
        return face.pixelColor(static_cast<int>(R + std::cos(angle) * distance),
                               static_cast<int>(R - std::sin(angle) * distance));
    };
    auto isGold = [](const QColor& c) {
        return c.red() > 180 && c.green() > 150 && c.blue() < 140;
    };
    auto isWhite = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; };
    auto isDark = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 80; };
    auto count = [](const QImage& face, int y, int x0, int x1, auto test) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += test(face.pixel(x, y));
        return n;
    };

    const QStringList six(6, QStringLiteral("WWW"));
    const QImage upright = paintWheelFace({QColor(0, 0, 255)}, six, side);
    const double b6 = 2 * pi / 6;
    EXPECT_TRUE(isGold(at(upright, pi / 2 - b6 / 2, 0.9 * R)));  // a radius
    EXPECT_TRUE(isGold(at(upright, pi / 2, R - 1.5)));           // the rim
    const QColor open = at(upright, pi / 2, 0.45 * R);           // bare slice
    EXPECT_GT(open.blue(), 200);
    EXPECT_LT(open.red(), 40);
    // Slice 0's label is centred straight up at 0.61 R: white text in a dark outline.
    const int labelRow = static_cast<int>(R - 0.61 * R);
    EXPECT_GT(count(upright, labelRow, int(R) - 60, int(R) + 60, isWhite), 5);
    EXPECT_GT(count(upright, labelRow, int(R) - 60, int(R) + 60, isDark), 2);
    // Slice 0's badge at 0.255 R: a light ring of radius t = 24 * 512 / 1024.
    const double t = 12;
    const QColor ring =
        upright.pixelColor(static_cast<int>(R + t - 0.5), static_cast<int>(R - 0.255 * R));
    EXPECT_GT(ring.red(), 230);
    EXPECT_GT(ring.green(), 200);

    // Eight slices: radial labels. Slice 2 points left (text from 0.86 R inward), slice 6 right
    // (from 0.3 R outward); both read along the row through the centre.
    const QStringList eight(8, QStringLiteral("WWW"));
    const QImage radial = paintWheelFace({QColor(0, 0, 255)}, eight, side);
    const int row = static_cast<int>(R);
    const int leftFrom = static_cast<int>(R - 0.86 * R), rightFrom = static_cast<int>(R + 0.3 * R);
    EXPECT_GT(count(radial, row, leftFrom, leftFrom + int(0.54 * R), isWhite), 5);
    EXPECT_GT(count(radial, row, rightFrom, rightFrom + int(0.54 * R), isWhite), 5);
    // Nothing of either label spills onto the other side of its anchor.
    EXPECT_EQ(count(radial, row, 0, leftFrom - 4, isWhite), 0);
    EXPECT_EQ(count(radial, row, int(R) + 40, rightFrom - 4, isWhite), 0);
}

TEST(WheelFaceLabels, FitWholeBeforeCuttingAndKeepWhatTellsOptionsApart) {
    // Two options: the long one fits its half of the face, on two lines.
    EXPECT_EQ(wheelFaceLabels({QStringLiteral("Sushi bar downtown"), QStringLiteral("Tacos")}),
              QStringList({QStringLiteral("Sushi bar downtown"), QStringLiteral("Tacos")}));

    // 32 numbered options: every slice keeps its number, and no two slices read alike.
    for (const QString& stem : {QStringLiteral("Choice"), QStringLiteral("Option"),
                                QStringLiteral("Weekend getaway idea")}) {
        QStringList texts;
        for (int i = 1; i <= 32; ++i)
            texts << stem + QLatin1Char(' ') + QString::number(i);
        const QStringList labels = wheelFaceLabels(texts);
        ASSERT_EQ(labels.size(), 32);
        for (int i = 0; i < 32; ++i) {
            EXPECT_TRUE(labels[i].endsWith(QLatin1Char(' ') + QString::number(i + 1)))
                << labels[i].toStdString();
            EXPECT_EQ(labels.count(labels[i]), 1) << labels[i].toStdString();
            const WheelFaceLabelFit fit = fitWheelFaceLabel(labels[i], 32, 1024);
            EXPECT_EQ(fit.lines.size(), 1) << labels[i].toStdString();
            EXPECT_GE(fit.fontSize, 12.0) << labels[i].toStdString();
        }
    }

    // A cut that no other slice shares keeps the plain cut.
    QStringList texts;
    for (int i = 0; i < 20; ++i)
        texts << QStringLiteral("Option %1").arg(i);
    texts[0] = QString(200, QLatin1Char('W'));
    EXPECT_EQ(wheelFaceLabels(texts)[0], wheelFaceLabel(texts[0], 20));
}

// With the face's size on screen known, a label reads at 9 px there or is cut until it does:
// never shrunk below. Faces 365 px across (32 options in the runner's window) and 215 px (the
// smallest window), and the numbered options that only their ends tell apart.
TEST(WheelFaceLabels, KeepToTheSmallestSizeThatReadsAndCutInstead) {
    struct Row {
        int n;
        double face;  // px across on screen
        QString text;
        QString label;
    } rows[] = {
        {32, 365, QStringLiteral("Flower arranging (Ikebana)"), QStringLiteral("Flower\u2026")},
        {32, 365, QStringLiteral("Tacos"), QStringLiteral("Tacos")},
        {2, 215, QStringLiteral("Tacos"), QStringLiteral("Tacos")},
        {2, 215, QStringLiteral("Sushi bar downtown"), QStringLiteral("Sushi bar downtown")},
        {12, 215, QStringLiteral("Flower arranging (Ikebana)"), QStringLiteral("Flower\u2026")},
    };
    for (const Row& r : rows) {
        QStringList texts{r.text};
        for (int i = 1; i < r.n; ++i)
            texts << QStringLiteral("X%1").arg(i);
        const double share = 9 / r.face;
        const QString label = wheelFaceLabels(texts, share)[0];
        EXPECT_EQ(label, r.label) << r.n << " options, " << r.text.toStdString();
        const WheelFaceLabelFit fit = fitWheelFaceLabel(label, r.n, 1024, share * 1024);
        EXPECT_TRUE(fit.whole) << label.toStdString();
        EXPECT_GE(fit.fontSize * r.face / 1024, 9 - 0.5) << label.toStdString();
    }
    // Numbered options keep their numbers when cut, for 9 px or by the limit, the last of them
    // too.
    QStringList numbered;
    for (int i = 1; i <= 12; ++i)
        numbered << QStringLiteral("Weekend getaway idea %1").arg(i);
    QStringList long13;
    for (int i = 1; i <= 13; ++i)
        long13 << QStringLiteral("Supercalifragilistic expialidocious %1").arg(i);
    const QStringList cutByLimit = wheelFaceLabels(long13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_TRUE(cutByLimit[i].endsWith(QLatin1Char(' ') + QString::number(i + 1)))
            << cutByLimit[i].toStdString();
    }
    const QStringList labels = wheelFaceLabels(numbered, 9 / 215.0);
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(labels[i].endsWith(QLatin1Char(' ') + QString::number(i + 1)))
            << labels[i].toStdString();
        EXPECT_EQ(labels.count(labels[i]), 1) << labels[i].toStdString();
        const WheelFaceLabelFit fit = fitWheelFaceLabel(labels[i], 12, 1024, 9 / 215.0 * 1024);
        EXPECT_GE(fit.fontSize * 215 / 1024, 9 - 0.5) << labels[i].toStdString();
    }
}
