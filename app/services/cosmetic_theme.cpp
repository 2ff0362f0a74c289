/*
 * Builds the fixed theme catalogue once, on the first call to cosmeticThemeCatalogue(), and
 * returns the same vector afterwards. The classic theme takes part of its colours from a table of
 * "#RRGGBB" brand tokens, which brandColor() converts to opaque ARGB. The other themes use literal
 * ARGB values. The per-theme lookups for die and wheel colours never fail: each falls back to
 * another colour when its key or list is missing.
 */
#include "app/services/cosmetic_theme.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vaylo {
namespace {

// Brand tokens of the classic theme, kept as the design tool writes them.
const std::map<QString, QString>& brandTokens() {
    // Built on first use; any key that brandColor() asks for and that is missing here makes it
    // throw.
    static const std::map<QString, QString> tokens = {
        {"accent", "#E08050"},  {"accent_hi", "#FFC247"}, {"bg", "#0A050A"},
        {"danger", "#F44336"},  {"ink", "#FFFFFF"},       {"muted", "#B9A8B9"},
        {"panel", "#222233"},   {"particle", "#E9C463"},  {"secondary", "#905090"},
        {"surface", "#1A0F1A"}, {"tertiary", "#C07070"},
    };
    return tokens;
}

std::vector<CosmeticTheme> buildCatalogue() {
    std::vector<CosmeticTheme> themes;
    // Positional aggregate initialisation in CosmeticTheme's member order (id, name, description,
    // emoji, category, then the nine colours, dice map, wheel list), so adding or reordering a
    // struct member shifts every value below.
    themes.push_back({
        "classic",
        "Classic Ember",
        "Warm coin glow and deep table shadows.",
        QString::fromUtf8("\U0001F525"),
        "starter",
        brandColor("bg"),
        brandColor("accent"),
        brandColor("secondary"),
        brandColor("tertiary"),
        brandColor("surface"),
        brandColor("accent_hi"),
        0xFF8A99A8,
        brandColor("panel"),
        0xFF071018,
        {{6, 0xFF1565C0}, {8, 0xFF6A1B9A}, {12, 0xFFC62828}, {20, 0xFF2E7D32}},
        {0xFF3F51B5, 0xFFE91E63, 0xFF9C27B0, 0xFFFF9800, 0xFF009688, 0xFFFFC107, 0xFF00BCD4,
         0xFF673AB7, 0xFF8BC34A, 0xFFF44336, 0xFF2196F3, 0xFFCDDC39},
    });
    // This theme and those after it have eight wheel colours against classic's twelve, so one
    // slice index wraps to different positions in different themes.
    themes.push_back({
        "neon",
        "Neon Arcade",
        "Electric cyan, violet cards, bright coin faces.",
        QString::fromUtf8("\U0001F4A0"),
        "arcade",
        0xFF030712,
        0xFF25F4EE,
        0xFFB55CFF,
        0xFFFF4FD8,
        0xFF10142A,
        0xFF38F8FF,
        0xFFB55CFF,
        0xFF10142A,
        0xFF020617,
        {{6, 0xFF16E4FF}, {8, 0xFFB55CFF}, {12, 0xFFFF4FD8}, {20, 0xFF7CFF6B}},
        {0xFF25F4EE, 0xFFFF4FD8, 0xFFB55CFF, 0xFFFFFF59, 0xFF34D399, 0xFFFF6B6B, 0xFF60A5FA,
         0xFFFFB86C},
    });
    themes.push_back({
        "verdant",
        "Verdant Luck",
        "Green table felt, gold highlights, forest coin shine.",
        QString::fromUtf8("\U0001F340"),
        "casino",
        0xFF04100C,
        0xFF61E294,
        0xFF2D8F6F,
        0xFFFFD166,
        0xFF102019,
        0xFFFFD166,
        0xFF69D6A0,
        0xFF163322,
        0xFF04100C,
        {{6, 0xFF2D8F6F}, {8, 0xFFFFD166}, {12, 0xFF61E294}, {20, 0xFFD9485F}},
        {0xFF2D8F6F, 0xFFFFD166, 0xFF61E294, 0xFFD9485F, 0xFF1D4E89, 0xFFF9A03F, 0xFF7FB069,
         0xFFB85C38},
    });
    themes.push_back({
        "royal",
        "Royal Velvet",
        "Plush violet, crown gold, and dramatic table lights.",
        QString::fromUtf8("\U0001F451"),
        "theme_pack",
        0xFF100615,
        0xFFFFC857,
        0xFF8B5CF6,
        0xFFFF5C8A,
        0xFF1B1026,
        0xFFFFD979,
        0xFFC4B5FD,
        0xFF21152E,
        0xFF09030D,
        {{6, 0xFFFFC857}, {8, 0xFF8B5CF6}, {12, 0xFFFF5C8A}, {20, 0xFF38D9C3}},
        {0xFFFFC857, 0xFF8B5CF6, 0xFFFF5C8A, 0xFF38D9C3, 0xFFEF4444, 0xFF6D28D9, 0xFFFFA726,
         0xFF22C55E},
    });
    themes.push_back({
        "ocean",
        "Ocean Glass",
        "Sea glass blues, coral sparks, clean coin shimmer.",
        QString::fromUtf8("\U0001F30A"),
        "calm",
        0xFF031018,
        0xFF45D4FF,
        0xFF2DD4BF,
        0xFFFF7A66,
        0xFF0A1E28,
        0xFF8BE9FD,
        0xFFFFA384,
        0xFF0D2A36,
        0xFF020B10,
        {{6, 0xFF45D4FF}, {8, 0xFF2DD4BF}, {12, 0xFFFF7A66}, {20, 0xFFB9FBC0}},
        {0xFF45D4FF, 0xFF2DD4BF, 0xFFFF7A66, 0xFF7C3AED, 0xFFFDE047, 0xFF0891B2, 0xFFFB7185,
         0xFF4ADE80},
    });
    themes.push_back({
        "prism",
        "Prism Pop",
        "Bright toy-box colors for maximal decision energy.",
        QString::fromUtf8("\U0001FAA9"),
        "playful",
        0xFF090A12,
        0xFFFF6B9D,
        0xFF4ECDC4,
        0xFFFFD93D,
        0xFF171727,
        0xFFFFD93D,
        0xFF4ECDC4,
        0xFF202033,
        0xFF05050B,
        {{6, 0xFFFF6B9D}, {8, 0xFF4ECDC4}, {12, 0xFFFFD93D}, {20, 0xFF7B61FF}},
        {0xFFFF6B9D, 0xFF4ECDC4, 0xFFFFD93D, 0xFF7B61FF, 0xFFFF8A3D, 0xFF2AD66F, 0xFF38BDF8,
         0xFFFF4D6D},
    });
    themes.push_back({
        "midnight",
        "Midnight Gold",
        "Black-tie navy, champagne gold, velvet table drama.",
        QString::fromUtf8("\U0001F30C"),
        "luxury",
        0xFF05070F,
        0xFFE8C468,
        0xFF3E5C82,
        0xFF9DB4D4,
        0xFF0D1322,
        0xFFF2D488,
        0xFF8FA3BC,
        0xFF131B2E,
        0xFF030509,
        {{6, 0xFFE8C468}, {8, 0xFF3E5C82}, {12, 0xFF9DB4D4}, {20, 0xFFD45D79}},
        {0xFFE8C468, 0xFF3E5C82, 0xFF9DB4D4, 0xFFD45D79, 0xFF5D8A6E, 0xFF8A6DB8, 0xFFC9894A,
         0xFF4A7A8C},
    });
    themes.push_back({
        "sakura",
        "Sakura Drift",
        "Petal pinks over plum dusk with a soft spring glow.",
        QString::fromUtf8("\U0001F338"),
        "calm",
        0xFF140810,
        0xFFFF9EBB,
        0xFFB7749A,
        0xFFFFD7E4,
        0xFF221019,
        0xFFFFC2D4,
        0xFFC9A0B8,
        0xFF2A141F,
        0xFF0B0409,
        {{6, 0xFFFF9EBB}, {8, 0xFFB7749A}, {12, 0xFFFFD7E4}, {20, 0xFF9ED6A8}},
        {0xFFFF9EBB, 0xFFB7749A, 0xFFFFD7E4, 0xFF9ED6A8, 0xFFD4A24E, 0xFF8E7CC3, 0xFFE2637E,
         0xFF6FA8B8},
    });
    themes.push_back({
        "volt",
        "Volt Surge",
        "Acid lime and live-wire yellow on midnight asphalt.",
        QString::fromUtf8("\u26A1"),
        "arcade",
        0xFF090C04,
        0xFFC6FF3E,
        0xFF5A8A1E,
        0xFFFFE94A,
        0xFF131A0A,
        0xFFDFFF6E,
        0xFF9AA68A,
        0xFF18220E,
        0xFF040602,
        {{6, 0xFFC6FF3E}, {8, 0xFF5A8A1E}, {12, 0xFFFFE94A}, {20, 0xFF3ED6C8}},
        {0xFFC6FF3E, 0xFF5A8A1E, 0xFFFFE94A, 0xFF3ED6C8, 0xFFFF7A3E, 0xFF8AC6FF, 0xFFD84AFF,
         0xFF4AFF88},
    });
    themes.push_back({
        "frost",
        "Arctic Frost",
        "Glacier blues and clean ice light for cool-headed calls.",
        QString::fromUtf8("\u2744\uFE0F"),
        "calm",
        0xFF060C14,
        0xFFA8E0FF,
        0xFF4E88B8,
        0xFFE4F4FF,
        0xFF0E1826,
        0xFFC8ECFF,
        0xFF8FA8BE,
        0xFF142334,
        0xFF02060C,
        {{6, 0xFFA8E0FF}, {8, 0xFF4E88B8}, {12, 0xFFE4F4FF}, {20, 0xFF7ED8C0}},
        {0xFFA8E0FF, 0xFF4E88B8, 0xFFE4F4FF, 0xFF7ED8C0, 0xFFB8A8E8, 0xFF5E9E7E, 0xFFE8B0C0,
         0xFF4EC0E8},
    });
    return themes;
}

}  // namespace

std::uint32_t brandColor(const QString& token) {
    // Exactly six hex digits after '#': a three-digit or an eight-digit token fails the match and
    // throws.
    static const QRegularExpression pattern("^#[0-9A-Fa-f]{6}$");
    const auto& tokens = brandTokens();
    const auto it = tokens.find(token);
    if (it == tokens.end() || !pattern.match(it->second).hasMatch())
        throw std::logic_error("Invalid generated brand color token: " + token.toStdString());
    bool ok = false;
    // Prefixes the alpha byte, so "#E08050" becomes "FFE08050", parsed base 16 to 0xFFE08050;
    // eight hex digits always fit in 32 bits.
    const std::uint32_t value = (QStringLiteral("FF") + it->second.mid(1)).toUInt(&ok, 16);
    if (!ok)
        throw std::logic_error("Invalid generated brand color token: " + token.toStdString());
    return value;
}

std::uint32_t CosmeticTheme::diceColorValue(int sides) const {
    // Exact sides first; an unlisted count such as 10 takes the 6-sided entry, and a map without 6
    // takes the constant below.
    if (const auto it = dieColors.find(sides); it != dieColors.end())
        return it->second;
    if (const auto it = dieColors.find(6); it != dieColors.end())
        return it->second;
    return 0xFF1565C0;
}

QColor CosmeticTheme::diceColor(int sides) const {
    // fromRgba reads the top byte as alpha, matching the ARGB layout of the stored values.
    return QColor::fromRgba(diceColorValue(sides));
}

std::uint32_t CosmeticTheme::wheelColorValue(int index) const {
    // An empty list gives every slice the theme's accent, which also keeps the modulo below from
    // dividing by zero.
    if (wheelColors.empty())
        return accent;
    const int n = static_cast<int>(wheelColors.size());
    // The double modulo maps negative indices into range as well: with n = 8, index -1 gives ((-1
    // % 8) + 8) % 8 = 7, and index 9 gives 1.
    return wheelColors[static_cast<std::size_t>(((index % n) + n) % n)];
}

const std::vector<CosmeticTheme>& cosmeticThemeCatalogue() {
    // If building throws (for example, a bad brand token), the static stays uninitialised and the
    // next call tries to build it again.
    static const std::vector<CosmeticTheme> catalogue = buildCatalogue();
    return catalogue;
}

}  // namespace vaylo
