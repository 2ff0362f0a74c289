/*
 * Tests that the text field's label floats while the field has focus or text, and that it paints
 * its fill from the palette's Base colour and a top border in Highlight only while focused. Each
 * test first turns reduced motion on so the label and border reach their end state at once. It
 * moves focus between the field and a plain line edit, and clears the override at the end.
 */
#include "toolkit/ui/text_field.h"
#include "toolkit/ui/reduced_motion.h"
#include "toolkit/ui/ticker.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace vaylo {
namespace {

TEST(TextField, LabelFloatsWhileFocusedOrFilled) {
    setReducedMotionOverride(true);
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* field = new TextField("City", &window);
    field->setGeometry(0, 40, 240, TextField::kHeight);
    window.show();
    // Focus is only given to widgets of the active window, so the window is made active before any
    // setFocus.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(field->isLabelFloating());

    field->edit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(field->isLabelFloating());

    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(field->isLabelFloating());
    // With focus elsewhere, the label follows the text alone: set text lifts it, and an empty
    // string drops it again.
    field->setText("Lisbon");
    EXPECT_TRUE(field->isLabelFloating()) << "text keeps the label up";
    field->setText("");
    EXPECT_FALSE(field->isLabelFloating());
    setReducedMotionOverride(std::nullopt);
}

TEST(TextField, PaintsTheFillAndTheFocusBorderFromThePalette) {
    setReducedMotionOverride(true);
    QWidget window;
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(0x1A0F1A));
    palette.setColor(QPalette::Highlight, QColor(0xE08050));
    window.setPalette(palette);
    auto* other = new QLineEdit(&window);
    auto* field = new TextField("Option", &window);
    field->setGeometry(0, 40, 240, TextField::kHeight);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QApplication::processEvents();
    // grab() renders the field alone, so these points are in the field's own coordinates, not the
    // window's, where the field starts at y 40.
    const QPoint inside(120, 45);  // inside the fill, clear of the text and label
    const QPoint edge(120, 0);     // on the top border
    QImage rest = field->grab().toImage();
    EXPECT_EQ(rest.pixelColor(inside).rgb(), QColor(0x1A0F1A).rgb());
    EXPECT_NE(rest.pixelColor(edge).rgb(), QColor(0xE08050).rgb()) << "no border at rest";

    field->edit()->setFocus();
    QApplication::processEvents();
    QImage focused = field->grab().toImage();
    EXPECT_EQ(focused.pixelColor(edge).rgb(), QColor(0xE08050).rgb());
    setReducedMotionOverride(std::nullopt);
}

}  // namespace
}  // namespace vaylo
