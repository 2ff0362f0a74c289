// Loading the die models a set does not use yet, in the background of a ready scene.
#include "app/widgets/dice3d/die_model_prewarm.h"
#include "app/tactile/die_kind.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

using namespace vaylo;

namespace {

// The other die models load in the background of a ready scene, one kind at a time.
TEST(DieModelPrewarm, LoadsTheKindsTheSetDoesNotUseAfterTheSceneSettles) {
    VirtualClock clock;
    DieModelPrewarm prewarm(clock);
    std::vector<DieKind> loaded;
    std::vector<DieKind> inUse{DieKind::d6, DieKind::d12};
    const auto schedule = [&] {
        prewarm.schedule(
            [&](DieKind kind) {
                return std::find(inUse.begin(), inUse.end(), kind) != inUse.end();
            },
            [&](DieKind kind) { loaded.push_back(kind); });
    };
    schedule();
    clock.advance(649);
    EXPECT_TRUE(loaded.empty());
    clock.advance(1);  // d6: in use
    EXPECT_TRUE(loaded.empty());
    clock.advance(70);  // d8
    EXPECT_EQ(loaded, std::vector<DieKind>{DieKind::d8});
    inUse = {DieKind::d6};  // the set changed meanwhile: read at every step
    clock.advance(70);      // d12
    clock.advance(70);      // d20
    EXPECT_EQ(loaded, (std::vector<DieKind>{DieKind::d8, DieKind::d12, DieKind::d20}));
    EXPECT_FALSE(prewarm.isPending());

    // Cancelled (the view went) or replaced by a new schedule: the old run does nothing more.
    loaded.clear();
    schedule();
    clock.advance(720);
    prewarm.cancel();
    clock.advance(1000);
    EXPECT_EQ(loaded, std::vector<DieKind>{DieKind::d8});
    loaded.clear();
    schedule();
    clock.advance(300);
    schedule();
    clock.advance(649);
    EXPECT_TRUE(loaded.empty());
    clock.advance(1 + 3 * 70);
    EXPECT_EQ(loaded.size(), 3u);

    // A load that fails is logged and the next kind still loads.
    loaded.clear();
    prewarm.schedule([](DieKind) { return false; },
                     [&](DieKind kind) {
                         if (kind == DieKind::d6)
                             throw std::runtime_error("unreadable");
                         loaded.push_back(kind);
                     });
    clock.advance(650 + 3 * 70);
    EXPECT_EQ(loaded.size(), 3u);
}

}  // namespace
