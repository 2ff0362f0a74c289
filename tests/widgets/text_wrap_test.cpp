// Wrapped text breaks between words and breaks a word only when it alone is wider than its line;
// a flow row gives an item wider than itself its own width; a menu opens inside its window.
#include "toolkit/ui/text_wrap.h"
#include "app/widgets/clamped_text.h"
#include "app/widgets/flow_layout.h"
#include "toolkit/ui/popup_menu.h"

#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

QFont boldFont(int pixelSize) {
    QFont f;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    return f;
}

struct WrapCase {
    const char* text;
    // The line width as a multiple of the widest word's width.
    double widthPerWidestWord;
    bool wordMayBreak;
};

TEST(TextWrap, BreaksAWordOnlyWhenItAloneIsWiderThanItsLine) {
    const WrapCase cases[] = {
        {"Lucky seat", 1.0, false},  // each word just fits
        {"Heads up", 1.05, false},   // both words do not fit on one line
        {"Seafood", 1.0, false},     // one word that fits exactly
        {"Seafood", 0.6, true},      // one word wider than the line
        {"Royal Velvet", 1.3, false},
        {"a b c d e f g h", 1.0, false},  // many short words
        {"Supercalifragilistic fun", 0.5, true},
    };
    const QFont font = boldFont(34);
    for (const WrapCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const double width = ClampedText::widestWord(text, font) * c.widthPerWidestWord;
        const QStringList lines = wrapTextLines(text, font, width);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClampedText::wordsFit(text, font, width), !c.wordMayBreak);
        // Every line fits, and the lines hold the text's characters in order.
        QString joined;
        for (const QString& line : lines) {
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width + 0.5)
                << line.toStdString();
            joined += line;
        }
        EXPECT_EQ(joined, QString(text).remove(QLatin1Char(' ')));
        if (!c.wordMayBreak) {
            // Unbroken words: the lines joined by blanks give the text back.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
        }
    }
}

TEST(TextWrap, ClampedLinesEndInAnEllipsisOnlyWhenTheTextIsLonger) {
    const QFont font = boldFont(16);
    const QString text = QStringLiteral("Royal Velvet is a deep and regal purple theme");
    const double width = ClampedText::widestWord(text, font) * 1.2;
    const QStringList all = wrapTextLines(text, font, width);
    ASSERT_GT(all.size(), 2);
    const QStringList two = ClampedText::clampLines(text, font, width, 2);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], all[0]);
    EXPECT_TRUE(two[1].endsWith(QChar(0x2026))) << two[1].toStdString();
    EXPECT_EQ(ClampedText::clampLines(text, font, width, 100), all);
}

// Cut or broken anywhere, a text of emoji sequences ends every line and every ellipsis after a
// whole character: never between a flag's two halves or inside a joined family.
TEST(TextWrap, EllipsesAndBrokenWordsKeepWholeCharacters) {
    const QStringList characters = {
        QStringLiteral("a"),
        QString::fromUcs4(U"\U0001F600"),
        QString::fromUcs4(U"\U0001F1EF\U0001F1F5"),
        QString::fromUcs4(U"\U0001F1EB\U0001F1F7"),
        QString::fromUcs4(U"\U0001F469\u200D\U0001F469\u200D\U0001F467"),
        QString::fromUcs4(U"\U0001F44D\U0001F3FD"),
        QStringLiteral("e\u0301"),
        QString::fromUcs4(U"\U0001F1EF\U0001F1F5"),
    };
    QString text;
    QList<qsizetype> boundaries{0};
    for (int round = 0; round < 3; ++round) {
        for (const QString& c : characters) {
            text += c;
            boundaries.append(text.size());
        }
    }
    const QChar ellipsis(0x2026);
    const QFont font = boldFont(20);
    const QFontMetricsF metrics(font);
    const double full = metrics.horizontalAdvance(text);
    for (double width = metrics.horizontalAdvance(ellipsis); width < full; width += 7) {
        SCOPED_TRACE(width);
        for (const QString& cut : {ClampedText::clampLines(text, font, width, 1).value(0),
                                   ClampedText::firstThatFits({text}, font, width)}) {
            ASSERT_TRUE(cut.endsWith(ellipsis));
            const QString kept = cut.chopped(1);
            EXPECT_TRUE(text.startsWith(kept));
            EXPECT_TRUE(boundaries.contains(kept.size())) << "cut after " << kept.size();
            EXPECT_LE(metrics.horizontalAdvance(cut), width + 0.5);
        }
        qsizetype end = 0;
        for (const QString& line : wrapTextLines(text, font, width)) {
            EXPECT_EQ(text.mid(end, line.size()), line);
            end += line.size();
            EXPECT_TRUE(boundaries.contains(end)) << "line ends at " << end;
        }
        EXPECT_EQ(end, text.size());
    }
}

TEST(FlowLayout, GivesAnItemWiderThanTheRowTheRowAndWrapsItsText) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 8);
    auto* name = new ClampedText(QStringLiteral("A theme name far too long for one narrow row"), 2,
                                 Qt::white);
    auto* pill = new QWidget();
    pill->setFixedSize(60, 20);
    flow->addWidget(name);
    flow->addWidget(pill);
    const int width = name->sizeHint().width() / 2;
    host.resize(width, flow->heightForWidth(width));
    flow->setGeometry(QRect(0, 0, width, flow->heightForWidth(width)));
    EXPECT_EQ(name->geometry().width(), width);
    EXPECT_EQ(name->geometry().height(), name->heightForWidth(width));
    EXPECT_GT(name->geometry().height(), name->sizeHint().height());  // two lines
    EXPECT_GE(pill->geometry().top(), name->geometry().bottom());     // the pill wraps below
    EXPECT_EQ(flow->heightForWidth(width), pill->geometry().bottom() + 1);
}

TEST(PopupMenu, OpensInsideTheWindow) {
    const QRect window(100, 50, 400, 560);
    const QSize menu(180, 120);
    struct Case {
        QRect anchor;
        QPoint expected;
    };
    const Case cases[] = {
        {{110, 60, 40, 40}, {110, 100}},   // room below and to the right: under the button
        {{452, 60, 40, 40}, {312, 100}},   // at the right edge: ends at the button's right
        {{110, 560, 40, 40}, {110, 440}},  // at the bottom: above the button
        {{452, 560, 40, 40}, {312, 440}},  // bottom right corner
    };
    for (const Case& c : cases) {
        const QPoint at = menuPositionInside(c.anchor, menu, window);
        EXPECT_EQ(at, c.expected);
        EXPECT_TRUE(window.contains(QRect(at, menu)));
    }
    // A menu larger than the window starts at its top left corner.
    EXPECT_EQ(menuPositionInside({452, 60, 40, 40}, {500, 700}, window), window.topLeft());
}

}  // namespace
}  // namespace vaylo
