// The bracket tool's three preset pools of choices (foods, activities, party picks).
#pragma once

#include <QStringList>

namespace vaylo {

enum class BracketPreset { foods, activities, party };

const QStringList& bracketPresetPool(BracketPreset preset);

}  // namespace vaylo
