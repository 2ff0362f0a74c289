// Packaged assets: the bundle keeps them under data/assets/ beside the program.
#pragma once

#include <QString>

namespace vaylo {

// The file of an asset named relative to assets/ (e.g. "logo.png"), or an empty string when the
// bundle has no such file.
QString appAssetPath(const QString& relative);

}  // namespace vaylo
