// A settled scene steps without touching the heap: equations come from the pools and every
// scratch list keeps its capacity.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/physics/dice_fixtures.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vaylo::physics {
namespace {

TEST(AllocationTest, SettledDiceStepWithoutAllocating) {
    auto world = fixtures::buildDiceTable();
    const fixtures::Die kinds[] = {fixtures::Die::d6, fixtures::Die::d8, fixtures::Die::d12,
                                   fixtures::Die::d20};
    for (int i = 0; i < 6; ++i) {
        const auto kind = kinds[i % 4];
        auto body = fixtures::makeDie(kind, fixtures::dieScale(kind) * 0.82,
                                      Vec3(-6 + 4.0 * (i % 3), 3 + i, -3 + 6.0 * (i / 3)));
        body->velocity.set(3 - i, 0, 2);
        world->addBody(body);
    }
    for (int i = 0; i < 600; ++i) {
        world->internalStep(1.0 / 120);
    }
    ASSERT_FALSE(world->contactEquations.empty());
    const long before = gAllocations.load();
    ASSERT_GT(before, 0);  // the counting operator new is in use
    for (int i = 0; i < 120; ++i) {
        world->internalStep(1.0 / 120);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
}

}  // namespace
}  // namespace vaylo::physics
