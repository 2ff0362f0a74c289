#include "app/screens/wheel/wheel_screen_layout.h"

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

constexpr int kNarrowPanelHeight = 270;
// The narrow panel gives up height (down to its counter, toolbar, switch and the top of a row) so
// that the wheel's box is 0.85 of the width tall, up to 420: the wheel, which shows at about 0.75
// of its box's shorter side, is then at least 60 % of the width.
constexpr int kNarrowPanelMinHeight = 150;
constexpr double kNarrowStageShare = 0.85;
constexpr int kNarrowStageWanted = 420;
// While a winner shows, the narrow panel keeps at least its counter, toolbar and switch, or
// gives way altogether where the wheel and the banner need its room.
constexpr int kNarrowPanelHeaderHeight = 120;
// Below the wheel in the wide layout: the pointer readout (60 high, 14 from the bottom) and a
// gap of 4.
constexpr int kReadoutSlot = 14 + 60 + 4;
// The wheel's box inside the area: 18 at the sides, 8 at the top and 12 at the bottom.
constexpr int kStageTop = 8;
constexpr int kStageBottom = 12;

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
        // The readout stands over the bottom of the wheel's box, below the rotor at rest.
        const int wantStage = std::min(
            {W - 36, static_cast<int>(std::ceil(kNarrowStageShare * W)), kNarrowStageWanted});
        int panelHeight = std::min(H, std::clamp(H - kStageTop - kStageBottom - wantStage,
                                                 kNarrowPanelMinHeight, kNarrowPanelHeight));
        stageBottom = H - panelHeight - kStageBottom;
        if (bannerHeight) {
            // The wheel keeps its size (and its view): the banner below it takes its room from
            // the panel, down to the panel's header, else all of it.
            const int bannerSlot = 8 + *bannerHeight;
            const int room = H - stageBottom - 4 - bannerSlot;
            if (room < panelHeight)
                panelHeight = room >= kNarrowPanelHeaderHeight ? room : 0;
            stageBottom = std::min(stageBottom, H - panelHeight - bannerSlot - 4);
        }
        layout.area = QRect(0, 0, W, std::max(0, H - panelHeight));
        layout.panel = QRect(0, layout.area.height(), W, panelHeight);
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
