#include "runner/linux/window_placement.h"

#include <algorithm>
#include <cmath>

namespace vaylo::runner {

namespace {
// Space kept between the window and the edges of the available area.
constexpr int kInset = 10;
}  // namespace

QSize minimumWindowSize(const QRect& available) {
    if (available.isEmpty())
        return kMinimumWindowSize;
    return kMinimumWindowSize
        .boundedTo(QSize(available.width() - 2 * kInset,
                         available.height() - 2 * kInset - kFrameAllowance))
        .expandedTo(QSize(1, 1));
}

QRect fitFirstWindow(const QRect& wanted, const QRect& available) {
    if (available.isEmpty() || wanted.isEmpty())
        return wanted;
    // The requested origin, moved into the area where a panel or the edge covers it.
    QPoint origin(std::clamp(wanted.x(), available.x(), available.x() + available.width() - 1),
                  std::clamp(wanted.y(), available.y(), available.y() + available.height() - 1));
    const int roomWidth = available.x() + available.width() - origin.x() - kInset;
    const int roomHeight =
        available.y() + available.height() - origin.y() - kInset - kFrameAllowance;
    QSize size = wanted.size();
    if (size.width() > roomWidth || size.height() > roomHeight) {
        const double factor =
            std::min(double(roomWidth) / size.width(), double(roomHeight) / size.height());
        size = QSize(static_cast<int>(std::floor(size.width() * factor)),
                     static_cast<int>(std::floor(size.height() * factor)));
    }
    // Never below the designed minimum, unless the area itself is smaller.
    size = size.expandedTo(minimumWindowSize(available));
    // A window that had to grow back to the minimum moves in so it stays on the screen.
    origin.setX(std::max(available.x(),
                         std::min(origin.x(), available.x() + available.width() - size.width())));
    origin.setY(std::max(available.y(), std::min(origin.y(), available.y() + available.height() -
                                                                 size.height() - kFrameAllowance)));
    return QRect(origin, size);
}

}  // namespace vaylo::runner
