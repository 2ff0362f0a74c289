#include "app/shell/app_fonts.h"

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

}  // namespace
}  // namespace vaylo
