// A hint over a 3D room reads whatever the room shows: drawn over white, over black and over a
// mid grey, the text holds 4.5:1 on its own pill; faded out, it draws nothing at all.
#include "app/widgets/stage_hint.h"
#include "app/shell/label_contrast.h"
#include "tests/support/median_color.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vaylo {
namespace {

TEST(StageHint, ReadsOnItsPillOverAnyRoom) {
    for (const QColor room :
         {QColor(Qt::white), QColor(Qt::black), QColor(128, 128, 128), QColor(255, 230, 120)}) {
        QWidget stage;
        stage.resize(320, 80);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, room);
        stage.setPalette(palette);
        stage.setAutoFillBackground(true);
        auto* hint = new StageHint(&stage);
        QFont font = hint->font();
        font.setPixelSize(11);
        hint->setFont(font);
        hint->setText(QStringLiteral("GRAB + TOSS  RIGHT-DRAG ORBITS"));
        hint->setGeometry(0, 20, 320, 22);

        const QRect pill = hint->pillRect().translated(hint->pos());
        ASSERT_FALSE(pill.isEmpty()) << room.name().toStdString();
        EXPECT_TRUE(stage.rect().contains(pill));
        const QImage shot = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor under = test::medianColor(shot, pill.adjusted(2, 2, -2, -2));
        const QColor ink = hint->palette().color(QPalette::WindowText);
        EXPECT_GE(contrastRatio(composite(ink, under), under), 4.5)
            << "over " << room.name().toStdString() << ": " << under.name().toStdString();

        // Faded out: neither the text nor the pill shows; the room is all there is.
        hint->setOpacity(0.0);
        const QImage faded = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(QColor(faded.pixel(pill.center())), room) << room.name().toStdString();
    }
}

}  // namespace
}  // namespace vaylo
