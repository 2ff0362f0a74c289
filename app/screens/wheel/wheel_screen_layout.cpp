#include "app/screens/wheel/wheel_screen_layout.h"

#include <algorithm>

namespace vaylo {
namespace {

constexpr int kNarrowPanelHeight = 270;
// On short windows the narrow panel gives up height (down to its counter, toolbar, switch and a
// row) so that the wheel keeps room for its rim, its pointer and the readout.
constexpr int kNarrowPanelMinHeight = 160;
constexpr int kNarrowWheelMinHeight = 260;
// While a winner shows, the narrow panel keeps at least its counter, toolbar and switch.
constexpr int kNarrowPanelHeaderHeight = 120;
// Below the wheel: the pointer readout (60 high, 14 from the bottom) and a gap of 4.
constexpr int kReadoutSlot = 14 + 60 + 4;

}  // namespace

bool WheelScreenLayout::isWide(double width, double height) {
    return width >= 720 && width > 1.12 * height;
}

WheelScreenLayout WheelScreenLayout::forContent(QSize content, std::optional<int> bannerHeight) {
    const int W = content.width();
    const int H = content.height();
    WheelScreenLayout layout;
    layout.wide = isWide(W, H);
    int stageBottom = 0;
    if (layout.wide) {
        const int panelWidth = std::clamp(static_cast<int>(0.4 * W), 320, 470);
        layout.area = QRect(0, 0, W - panelWidth, H);
        layout.panel = QRect(W - panelWidth, 0, panelWidth, H);
        stageBottom = layout.area.height() - kReadoutSlot;
    } else {
        int panelHeight = std::min(
            H, std::clamp(H - kNarrowWheelMinHeight, kNarrowPanelMinHeight, kNarrowPanelHeight));
        stageBottom = std::max(0, H - panelHeight) - kReadoutSlot;
        const int bannerSlot = bannerHeight ? 8 + *bannerHeight : 0;
        if (bannerHeight) {
            const int grow = std::clamp(bannerSlot + 4 - kReadoutSlot, 0,
                                        std::max(0, panelHeight - kNarrowPanelHeaderHeight));
            panelHeight -= grow;
        }
        layout.area = QRect(0, 0, W, std::max(0, H - panelHeight));
        layout.panel = QRect(0, layout.area.height(), W, panelHeight);
        if (bannerSlot > 0)
            stageBottom = std::min(stageBottom, layout.area.height() - bannerSlot - 4);
    }

    const QSize area = layout.area.size();
    const QRect inner = QRect(QPoint(0, 0), area).adjusted(18, 8, -18, -12);
    layout.stageBox = inner.adjusted(0, 0, 0, std::min(0, stageBottom - inner.bottom() - 1));
    const QSize glowSize(static_cast<int>(area.width() * 0.7),
                         static_cast<int>(area.height() * 0.7));
    layout.glow = QRect(
        QPoint((area.width() - glowSize.width()) / 2, (area.height() - glowSize.height()) / 2),
        glowSize);
    const int readoutWidth = std::min(430, area.width() - 40);
    layout.readout =
        QRect((area.width() - readoutWidth) / 2, area.height() - 14 - 60, readoutWidth, 60);
    return layout;
}

}  // namespace vaylo
