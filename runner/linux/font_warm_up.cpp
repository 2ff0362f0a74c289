/*
 * Fills Qt's font database on a std::jthread, which joins on destruction.
 */
#include "runner/linux/font_warm_up.h"

#include <QFontDatabase>
#include <QStringList>

namespace vaylo::runner {

FontDatabaseWarmUp::FontDatabaseWarmUp() : m_thread([] { QFontDatabase::families(); }) {}

}  // namespace vaylo::runner
