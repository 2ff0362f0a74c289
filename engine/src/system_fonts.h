// Re-reading the system's fonts after fonts were installed or removed.
#pragma once

namespace vaylo::engine {

void reloadSystemFonts();

}  // namespace vaylo::engine
