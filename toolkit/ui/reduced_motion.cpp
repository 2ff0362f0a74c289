#include "toolkit/ui/reduced_motion.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vaylo {
namespace {

std::optional<bool> g_override;

bool platformReducedMotion() {
#ifdef Q_OS_WIN
    // "Show animations in Windows" off means the user wants reduced motion.
    BOOL animate = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return !animate;
    return false;
#else
    // Linux desktops have no common setting that Qt exposes; absent counts as off.
    return false;
#endif
}

}  // namespace

bool reducedMotion() {
    if (g_override)
        return *g_override;
    return platformReducedMotion();
}

void setReducedMotionOverride(std::optional<bool> value) {
    g_override = value;
}

}  // namespace vaylo
