#include "app/shell/app_fonts.h"

#include <QPainter>
#include <QPixmap>
#include <QRawFont>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

// The setup script installs both font packages; without them emoji and icons draw as boxes.
TEST(AppFonts, EmojiAndIconFontsAreFoundAndHoldTheGlyphsInUse) {
    const UiFontStatus status = loadUiFonts();
    EXPECT_TRUE(status.emoji);
    ASSERT_TRUE(status.icons);
    const QRawFont icons = QRawFont::fromFont(iconFont(24));
    EXPECT_EQ(icons.familyName(), kIconFontFamily);
    for (char32_t glyph :
         {MaterialIcon::monetizationOn, MaterialIcon::editNote, MaterialIcon::pieChart,
          MaterialIcon::map, MaterialIcon::casino, MaterialIcon::flashOn, MaterialIcon::accountTree,
          MaterialIcon::autoAwesomeMosaic, MaterialIcon::infoOutline, MaterialIcon::share,
          MaterialIcon::history, MaterialIcon::palette, MaterialIcon::moreVert,
          MaterialIcon::manageAccounts, MaterialIcon::accountCircle})
        EXPECT_TRUE(icons.supportsCharacter(glyph)) << std::hex << uint32_t(glyph);
    const QRawFont emoji = QRawFont::fromFont(QFont(kEmojiFontFamily));
    EXPECT_TRUE(emoji.supportsCharacter(char32_t(0x1F3B2)));  // the dice card's emoji
}

// Screens make their icons on every open; each open's button must draw the same scaled picture
// from the pixmap cache rather than file a new one there.
TEST(AppFonts, GlyphIconsAreSharedSoButtonsReuseTheirScaledPictures) {
    loadUiFonts();
    const QIcon first = glyphIcon(MaterialIcon::share, 22, Qt::white);
    const QIcon again = glyphIcon(MaterialIcon::share, 22, Qt::white);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    EXPECT_FALSE(again.pixmap(QSize(22, 22), 1.0).isNull());
    // A different colour or size is a different icon.
    EXPECT_NE(glyphIcon(MaterialIcon::share, 22, Qt::black).cacheKey(), first.cacheKey());
    EXPECT_NE(glyphIcon(MaterialIcon::share, 24, Qt::white).cacheKey(), first.cacheKey());
}

// Icons are drawn from the glyph itself, unshaped: the picture must be the one the icon font's
// text would give, centred in its square, in both the normal and the faded disabled colour.
TEST(AppFonts, GlyphIconsMatchTheIconFontsTextCentredInTheirSquare) {
    ASSERT_TRUE(loadUiFonts().icons);
    const auto asText = [](char32_t codePoint, int pixelSize, const QColor& color) {
        QPixmap pixmap(pixelSize * 2, pixelSize * 2);
        pixmap.setDevicePixelRatio(2.0);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(iconFont(pixelSize));
        painter.setPen(color);
        painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(codePoint));
        painter.end();
        return pixmap.toImage();
    };
    QColor faded(255, 200, 0);
    faded.setAlphaF(0.35f);
    for (char32_t codePoint : {MaterialIcon::share, MaterialIcon::history,
                               MaterialIcon::accountCircle, MaterialIcon::casino}) {
        for (int pixelSize : {16, 20, 24, 32}) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << uint32_t(codePoint) << std::dec << " at " << pixelSize);
            const QIcon icon = glyphIcon(codePoint, pixelSize, QColor(255, 200, 0));
            const QSize size(pixelSize, pixelSize);
            EXPECT_EQ(icon.pixmap(size, 2.0).toImage(),
                      asText(codePoint, pixelSize, QColor(255, 200, 0)));
            EXPECT_EQ(icon.pixmap(size, 2.0, QIcon::Disabled).toImage(),
                      asText(codePoint, pixelSize, faded));
        }
    }
}

}  // namespace
}  // namespace vaylo
