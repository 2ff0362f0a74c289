// A colour theme of the catalogue: an immutable value. Colours are 32-bit ARGB.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace vaylo {

struct CosmeticTheme {
    QString id;
    QString name;
    QString description;
    QString emoji;
    QString category;
    std::uint32_t background;
    std::uint32_t accent;
    std::uint32_t secondary;
    std::uint32_t tertiary;
    std::uint32_t surface;
    std::uint32_t accentHigh;
    std::uint32_t muted;
    std::uint32_t panel;
    std::uint32_t deepBackground;
    std::map<int, std::uint32_t> dieColors;  // by number of sides: 6, 8, 12, 20
    std::vector<std::uint32_t> wheelColors;  // used in order, repeated

    // The die colour for `sides`, else the 6-sided colour, else 0xFF1565C0.
    std::uint32_t diceColorValue(int sides) const;
    QColor diceColor(int sides) const;
    // The colour of wheel slice `index`, wrapping around the list.
    std::uint32_t wheelColorValue(int index) const;
};

// The ten themes in display order; the first ("classic") is the fallback everywhere.
const std::vector<CosmeticTheme>& cosmeticThemeCatalogue();

// The classic theme's brand tokens: "#RRGGBB" looked up by name, read as opaque ARGB. Throws
// std::logic_error "Invalid generated brand color token: <token>" for an unknown token or a
// malformed value.
std::uint32_t brandColor(const QString& token);

}  // namespace vaylo
