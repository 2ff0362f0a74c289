/*
 * Checks the theme catalogue of CosmeticService against a hand-written table, the dice, wheel and
 * brand colour lookups, and the service's load, select and failure paths over an in-memory
 * preferences store. The catalogue test compares the table to CosmeticService::themes() by index,
 * so row order in themeTable must follow the service's order. The fixture tests count listener
 * calls to show when the service notifies: the first initialize notifies once, a later initialize
 * and a failed write do not, and a successful selectTheme notifies after the store holds the new
 * id.
 */
#include "app/services/cosmetic_service.h"
#include "tests/shell/wait_for.h"
#include "toolkit/base/memory_preferences_store.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace vaylo {
namespace {

// One expected theme: ids, names and every single colour are checked exactly, while the wheel
// palette is checked only by its length and its two ends.
struct ThemeRow {
    const char* id;
    const char* name;
    const char* category;
    // Held as code points rather than one char32_t, because an emoji can span more than one, as
    // frost's does.
    std::vector<char32_t> emoji;
    std::uint32_t background, accent, secondary, tertiary, surface, accentHigh, muted, panel,
        deepBackground;
    std::uint32_t d6, d8, d12, d20;
    size_t wheelCount;
    std::uint32_t firstWheel, lastWheel;
};

// Built once on first call and returned by reference; the row order is part of what the catalogue
// test asserts.
const std::vector<ThemeRow>& themeTable() {
    static const std::vector<ThemeRow> rows = {
        {"classic",  "Classic Ember", "starter",  {0x1F525},  0xFF0A050A, 0xFFE08050, 0xFF905090,
         0xFFC07070, 0xFF1A0F1A,      0xFFFFC247, 0xFF8A99A8, 0xFF222233, 0xFF071018, 0xFF1565C0,
         0xFF6A1B9A, 0xFFC62828,      0xFF2E7D32, 12,         0xFF3F51B5, 0xFFCDDC39},
        {"neon",     "Neon Arcade", "arcade",   {0x1F4A0},  0xFF030712, 0xFF25F4EE, 0xFFB55CFF,
         0xFFFF4FD8, 0xFF10142A,    0xFF38F8FF, 0xFFB55CFF, 0xFF10142A, 0xFF020617, 0xFF16E4FF,
         0xFFB55CFF, 0xFFFF4FD8,    0xFF7CFF6B, 8,          0xFF25F4EE, 0xFFFFB86C},
        {"verdant",  "Verdant Luck", "casino",   {0x1F340},  0xFF04100C, 0xFF61E294, 0xFF2D8F6F,
         0xFFFFD166, 0xFF102019,     0xFFFFD166, 0xFF69D6A0, 0xFF163322, 0xFF04100C, 0xFF2D8F6F,
         0xFFFFD166, 0xFF61E294,     0xFFD9485F, 8,          0xFF2D8F6F, 0xFFB85C38},
        {"royal",    "Royal Velvet", "theme_pack", {0x1F451},  0xFF100615, 0xFFFFC857, 0xFF8B5CF6,
         0xFFFF5C8A, 0xFF1B1026,     0xFFFFD979,   0xFFC4B5FD, 0xFF21152E, 0xFF09030D, 0xFFFFC857,
         0xFF8B5CF6, 0xFFFF5C8A,     0xFF38D9C3,   8,          0xFFFFC857, 0xFF22C55E},
        {"ocean",    "Ocean Glass", "calm",     {0x1F30A},  0xFF031018, 0xFF45D4FF, 0xFF2DD4BF,
         0xFFFF7A66, 0xFF0A1E28,    0xFF8BE9FD, 0xFFFFA384, 0xFF0D2A36, 0xFF020B10, 0xFF45D4FF,
         0xFF2DD4BF, 0xFFFF7A66,    0xFFB9FBC0, 8,          0xFF45D4FF, 0xFF4ADE80},
        {"prism",    "Prism Pop", "playful",  {0x1FAA9},  0xFF090A12, 0xFFFF6B9D, 0xFF4ECDC4,
         0xFFFFD93D, 0xFF171727,  0xFFFFD93D, 0xFF4ECDC4, 0xFF202033, 0xFF05050B, 0xFFFF6B9D,
         0xFF4ECDC4, 0xFFFFD93D,  0xFF7B61FF, 8,          0xFFFF6B9D, 0xFFFF4D6D},
        {"midnight", "Midnight Gold", "luxury",   {0x1F30C},  0xFF05070F, 0xFFE8C468, 0xFF3E5C82,
         0xFF9DB4D4, 0xFF0D1322,      0xFFF2D488, 0xFF8FA3BC, 0xFF131B2E, 0xFF030509, 0xFFE8C468,
         0xFF3E5C82, 0xFF9DB4D4,      0xFFD45D79, 8,          0xFFE8C468, 0xFF4A7A8C},
        {"sakura",   "Sakura Drift", "calm",     {0x1F338},  0xFF140810, 0xFFFF9EBB, 0xFFB7749A,
         0xFFFFD7E4, 0xFF221019,     0xFFFFC2D4, 0xFFC9A0B8, 0xFF2A141F, 0xFF0B0409, 0xFFFF9EBB,
         0xFFB7749A, 0xFFFFD7E4,     0xFF9ED6A8, 8,          0xFFFF9EBB, 0xFF6FA8B8},
        {"volt",     "Volt Surge", "arcade",   {0x26A1},   0xFF090C04, 0xFFC6FF3E, 0xFF5A8A1E,
         0xFFFFE94A, 0xFF131A0A,   0xFFDFFF6E, 0xFF9AA68A, 0xFF18220E, 0xFF040602, 0xFFC6FF3E,
         0xFF5A8A1E, 0xFFFFE94A,   0xFF3ED6C8, 8,          0xFFC6FF3E, 0xFF4AFF88},
        {"frost",    "Arctic Frost", "calm",     {0x2744, 0xFE0F}, 0xFF060C14,
         0xFFA8E0FF, 0xFF4E88B8,     0xFFE4F4FF, 0xFF0E1826,       0xFFC8ECFF,
         0xFF8FA8BE, 0xFF142334,     0xFF02060C, 0xFFA8E0FF,       0xFF4E88B8,
         0xFFE4F4FF, 0xFF7ED8C0,     8,          0xFFA8E0FF,       0xFF4EC0E8},
    };
    return rows;
}

TEST(CosmeticCatalogue, MatchesTheThemeTableInOrder) {
    const auto& themes = CosmeticService::themes();
    const auto& table = themeTable();
    // ASSERT rather than EXPECT, so a length mismatch stops the test before the loop indexes past
    // the shorter list.
    ASSERT_EQ(themes.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const ThemeRow& r = table[i];
        const CosmeticTheme& t = themes[i];
        // Tags every failure in this iteration with the theme id, so a wrong colour names its
        // theme.
        SCOPED_TRACE(r.id);
        EXPECT_EQ(t.id, r.id);
        EXPECT_EQ(t.name, r.name);
        EXPECT_EQ(t.category, r.category);
        // Compares whole code point sequences, so a two-code-point emoji must match in full and
        // not just in its first character.
        EXPECT_EQ(t.emoji.toStdU32String(), std::u32string(r.emoji.begin(), r.emoji.end()));
        EXPECT_FALSE(t.description.isEmpty());
        // Gathering the nine colours into vectors lets one EXPECT report every differing slot
        // together.
        const std::vector<std::uint32_t> got = {t.background, t.accent,  t.secondary,
                                                t.tertiary,   t.surface, t.accentHigh,
                                                t.muted,      t.panel,   t.deepBackground};
        const std::vector<std::uint32_t> want = {r.background, r.accent,  r.secondary,
                                                 r.tertiary,   r.surface, r.accentHigh,
                                                 r.muted,      r.panel,   r.deepBackground};
        EXPECT_EQ(got, want);
        // Map equality also fails on any extra or missing die size, so a theme must carry exactly
        // the 6, 8, 12 and 20 entries.
        EXPECT_EQ(t.dieColors,
                  (std::map<int, std::uint32_t>{{6, r.d6}, {8, r.d8}, {12, r.d12}, {20, r.d20}}));
        // ASSERT first so front() and back() are never called on an empty palette.
        ASSERT_EQ(t.wheelColors.size(), r.wheelCount);
        EXPECT_EQ(t.wheelColors.front(), r.firstWheel);
        EXPECT_EQ(t.wheelColors.back(), r.lastWheel);
    }
}

TEST(CosmeticCatalogue, IdsAreUniqueAndEveryColourIsOpaque) {
    std::set<QString> ids;
    for (const CosmeticTheme& t : CosmeticService::themes()) {
        // insert's second member is false when the id is already present, which flags a duplicate
        // id.
        EXPECT_TRUE(ids.insert(t.id).second) << t.id.toStdString();
        std::vector<std::uint32_t> all = {t.background, t.accent,  t.secondary,
                                          t.tertiary,   t.surface, t.accentHigh,
                                          t.muted,      t.panel,   t.deepBackground};
        for (const auto& [sides, c] : t.dieColors)
            all.push_back(c);
        all.insert(all.end(), t.wheelColors.begin(), t.wheelColors.end());
        // Opaque means the top byte, shifted down by 24 bits, is 0xFF.
        for (std::uint32_t c : all)
            EXPECT_EQ(c >> 24, 0xFFu) << t.id.toStdString();
    }
}

TEST(CosmeticCatalogue, BrandTokensResolveAndUnknownOnesThrow) {
    EXPECT_EQ(brandColor("accent"), 0xFFE08050u);
    EXPECT_EQ(brandColor("muted"), 0xFFB9A8B9u);  // present, yet classic's muted is a fixed value
    // Read from the theme itself, which the table lists as classic's muted slot.
    EXPECT_EQ(CosmeticService::themeById("classic").muted, 0xFF8A99A8u);
    // The catch takes only std::logic_error, so a different exception type escapes and fails the
    // test, and the message must match exactly.
    try {
        brandColor("glow");
        FAIL() << "an unknown token must throw";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Invalid generated brand color token: glow");
    }
}

TEST(CosmeticTheme, DiceAndWheelColourLookups) {
    const CosmeticTheme& ocean = CosmeticService::themeById("ocean");
    EXPECT_EQ(ocean.diceColorValue(20), 0xFFB9FBC0u);
    EXPECT_EQ(ocean.diceColorValue(4), 0xFF45D4FFu);  // falls back to the 6-sided colour
    CosmeticTheme bare = ocean;
    bare.dieColors.clear();
    // With no die colours at all, the value returned is classic's six-sided colour from the table,
    // not anything from ocean.
    EXPECT_EQ(bare.diceColorValue(6), 0xFF1565C0u);
    EXPECT_EQ(ocean.diceColor(20), QColor::fromRgba(0xFFB9FBC0));
    // A ten-slice wheel over eight colours repeats the first two.
    EXPECT_EQ(ocean.wheelColorValue(8), ocean.wheelColors[0]);
    // The index wraps over the eight colours: 9 modulo 8 is 1.
    EXPECT_EQ(ocean.wheelColorValue(9), ocean.wheelColors[1]);
    // An empty id and an unknown id both resolve to the classic theme rather than failing.
    EXPECT_EQ(CosmeticService::themeById("").id, "classic");
    EXPECT_EQ(CosmeticService::themeById("nope").id, "classic");
}

// Each test gets a fresh empty store and a service bound to it; notifications counts every
// listener call.
struct ServiceFixture : ::testing::Test {
    MemoryPreferencesStore store;
    CosmeticService service{&store};
    int notifications = 0;
    void SetUp() override {
        service.addListener([this] { ++notifications; });
    }
};

TEST_F(ServiceFixture, InitializeLoadsTheStoredThemeOnce) {
    // activeTheme is readable before initialize and is classic until then.
    EXPECT_EQ(service.activeTheme().id, "classic") << "usable before initialize";
    store.setString(CosmeticService::kSelectedThemeKey, "volt");
    QCoro::waitFor(service.initialize());
    EXPECT_EQ(service.activeTheme().id, "volt");
    EXPECT_EQ(notifications, 1);
    store.setString(CosmeticService::kSelectedThemeKey, "ocean");
    // A second initialize does not reread the store: the value changed to ocean is ignored and no
    // extra notification fires.
    QCoro::waitFor(service.initialize());
    EXPECT_EQ(service.activeTheme().id, "volt");
    EXPECT_EQ(notifications, 1);
}

// An empty store and a stored id that names no theme both fall back to classic.
TEST_F(ServiceFixture, EmptyOrUnknownStoredIdsGiveClassicWithoutRewriting) {
    QCoro::waitFor(service.initialize());
    EXPECT_EQ(service.selectedThemeId(), "classic");

    MemoryPreferencesStore other;
    other.setString(CosmeticService::kSelectedThemeKey, "retired_theme");
    CosmeticService fresh(&other);
    QCoro::waitFor(fresh.initialize());
    EXPECT_EQ(fresh.selectedThemeId(), "classic");
    // The fallback is not written back: the unknown id stays in the store as it was.
    EXPECT_EQ(other.getString(CosmeticService::kSelectedThemeKey), QString("retired_theme"));
}

TEST_F(ServiceFixture, SelectThemeStoresThenSwitchesAndNotifies) {
    // Added after the fixture's counter, this listener checks that the store already holds the new
    // id when notification runs.
    service.addListener([this] {
        // Listeners see the stored value already.
        EXPECT_EQ(store.getString(CosmeticService::kSelectedThemeKey), service.selectedThemeId());
    });
    EXPECT_TRUE(QCoro::waitFor(service.selectTheme("sakura")));
    EXPECT_EQ(service.activeTheme().id, "sakura");
    EXPECT_EQ(notifications, 1);
}

TEST_F(ServiceFixture, AFailedWriteReachesTheCallerAndChangesNothing) {
    QCoro::waitFor(service.selectTheme("neon"));
    // Reset because selecting neon above already notified once.
    notifications = 0;
    store.setFailWrites(true);
    // The store error is rethrown to the caller unchanged as PreferencesError.
    EXPECT_THROW(test::finish(service.selectTheme("royal")), PreferencesError);
    EXPECT_EQ(service.activeTheme().id, "neon");
    EXPECT_EQ(notifications, 0);
}

TEST_F(ServiceFixture, AFailedReadReachesTheCallerOfInitialize) {
    store.setFailReads(true);
    EXPECT_THROW(test::finish(service.initialize()), PreferencesError);
    // A failed read leaves the service uninitialized and still on classic.
    EXPECT_FALSE(service.isInitialized());
    EXPECT_EQ(service.activeTheme().id, "classic");
}

}  // namespace
}  // namespace vaylo
