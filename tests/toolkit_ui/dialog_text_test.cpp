// The toolkit's dialog with a text, in a real window at the first size and at the smallest: the
// text is broken into lines as wrapTextLines breaks them (a word wider than the dialog breaks
// inside it, never runs past the box), its box is as tall as those lines at the width it is laid
// out in, and it shows whole; a text longer than the window scrolls, with its bar from the start.
#include "tests/support/sheet_checks.h"
#include "tests/support/wait.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/modal_overlay.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/text_wrap.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace vaylo {
namespace {

// The lines of `text` at `width`, as the project breaks them: a line break in the text is kept.
QStringList expectedLines(const QString& text, const QFont& font, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QStringList wrapped = wrapTextLines(paragraph, font, width);
        lines.append(wrapped.isEmpty() ? QStringList{QString()} : wrapped);
    }
    return lines;
}

class DialogTextTest : public ::testing::Test {
protected:
    DialogTextTest() { setReducedMotionOverride(true); }
    ~DialogTextTest() override {
        nav.reset();
        QApplication::processEvents();
        setReducedMotionOverride(std::nullopt);
    }
    std::unique_ptr<Navigator> nav;
};

TEST_F(DialogTextTest, TheTextIsBrokenAsTheProjectBreaksItAndShowsWhole) {
    const QString word = QStringLiteral("https://example.org/") + QString(60, QLatin1Char('w'));
    QString longText;
    for (int i = 1; i <= 120; ++i)
        longText += QStringLiteral("Sentence %1 of a text longer than any window. ").arg(i);
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"short", QStringLiteral("Delete all history entries?")},
        {"one long word", word},
        {"long word in a sentence", QStringLiteral("Open ") + word + QStringLiteral(" later.")},
        {"line break", QStringLiteral("First line\nSecond line")},
        {"emoji", QString::fromUtf8("\U0001F355 Pizza, \U0001F363 Sushi, \U0001F32E Tacos, "
                                    "\U0001F1EF\U0001F1F5 Ramen, \U0001F96F Bagels")},
        {"a sentence", QStringLiteral("Flip a coin for quick yes/no decisions. Tap the coin to "
                                      "flip and let fate decide!")},
        {"longer than the window", longText.trimmed()},
    };
    for (const QSize size : {QSize(1280, 720), QSize(400, 560)}) {
        nav = std::make_unique<Navigator>(Scheduler::system());
        nav->resize(size);
        nav->setRoot(new QWidget());
        nav->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(nav.get(), test::kHangMs));
        for (const auto& row : rows) {
            const std::string where =
                std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " + row.name;
            auto answer =
                showDialog(nav->currentRoute(), new AlertDialog(nullptr, row.text, {{"OK", true}}));
            ASSERT_EQ(nav->depth(), 2) << where;
            ASSERT_TRUE(test::waitUntil([&] { return nav->currentRoute()->isVisible(); }));
            QApplication::processEvents();
            auto* route = qobject_cast<ModalOverlay*>(nav->currentRoute());
            ASSERT_TRUE(route) << where;
            auto* body = route->findChild<QLabel*>("dialogContent");
            ASSERT_TRUE(body) << where;
            EXPECT_EQ(body->text(), row.text) << where;
            EXPECT_EQ(body->textFormat(), Qt::PlainText) << where;

            // Not squeezed below the least it needs: a word that cannot break would be cut.
            EXPECT_LE(body->minimumSizeHint().width(), body->width())
                << where << ": needs at least " << body->minimumSizeHint().width() << " px and has "
                << body->width();
            // As tall as its lines at its width.
            const int width = body->contentsRect().width();
            const QStringList lines = expectedLines(row.text, body->font(), width);
            const int needed =
                int(std::ceil(lines.size() * QFontMetricsF(body->font()).lineSpacing()));
            EXPECT_GE(body->height(), needed)
                << where << ": " << lines.size() << " lines at " << width << " px take " << needed
                << " and the text has " << body->height();
            EXPECT_GE(body->height(), body->heightForWidth(body->width())) << where;

            // Whole where it is seen, unless the dialog is as tall as the window lets it be and
            // the bar that scrolls to the rest is there.
            const QWidget* panel = route->panel();
            const bool limit = panel->heightForWidth(panel->width()) > panel->height();
            auto* scroll = route->findChild<QScrollArea*>();
            const bool bar = scroll && scroll->verticalScrollBar()->isVisible();
            EXPECT_TRUE(limit || !bar) << where << ": a scroll bar beside text that has room";
            const QRect rect(body->mapTo(nav.get(), QPoint()), QSize(body->width(), needed));
            const QRect seen = test::visiblePart(body, nav.get()) & rect;
            EXPECT_TRUE(seen == rect || (limit && bar))
                << where << ": shows " << seen.height() << " of " << needed << " px";
            if (QString(row.name) == QLatin1String("longer than the window")) {
                EXPECT_TRUE(limit && bar) << where << ": the long text does not scroll";
            }
            nav->pop();
            EXPECT_TRUE(QCoro::waitFor(answer).isNull()) << where;
        }
        nav.reset();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace vaylo
