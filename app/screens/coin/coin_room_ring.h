// The keyboard focus around the coin room, inset from the window's edge and below the screen's
// bar. Decorative: it takes no input.
#pragma once

#include "app/widgets/decorative_overlay.h"

namespace vaylo {

// Height of the coin screen's top bar, which the ring stays below.
inline constexpr int kCoinBarHeight = 56;

class CoinRoomRing : public DecorativeOverlay {
public:
    using DecorativeOverlay::DecorativeOverlay;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace vaylo
