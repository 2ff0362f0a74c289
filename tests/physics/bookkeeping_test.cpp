/*
 * Checks the physics engine's bookkeeping helpers. EventTarget keeps listeners per event type,
 * matches them by owner and name, and copes with changes made during a dispatch.
 * ArrayCollisionMatrix stores one slot per unordered pair in a triangular array. OverlapKeeper
 * packs body-id pairs into sorted 64-bit keys and reports what changed between ticks.
 * TupleDictionary keys values by an unordered pair of ints.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/physics/collision/array_collision_matrix.h"
#include "app/physics/collision/overlap_keeper.h"
#include "app/physics/utils/event_target.h"
#include "app/physics/utils/tuple_dictionary.h"

namespace vaylo::physics {
namespace {

TEST(EventTargetTest, RegistrationRules) {
    EventTarget target;
    int owner = 0;
    int calls = 0;
    // Each call builds a new listener with the same owner and method name; the expectations show
    // that these count as equal whatever the lambda object is.
    auto handle = [&] { return EventListener(&owner, "onHit", [&](Event&) { ++calls; }); };

    EXPECT_FALSE(target.hasAnyEventListener("collide"));
    target.addEventListener("collide", handle());
    target.addEventListener("collide", handle());  // equal handle: registered once
    Event event("collide");
    target.dispatchEvent(event);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event.target, &target);

    // Neither a different method name nor an unknown event type removes anything, so the next
    // dispatch still calls the listener once.
    target.removeEventListener("collide", EventListener(&owner, "other", [](Event&) {}));
    target.removeEventListener("missing", handle());
    target.dispatchEvent(event);
    EXPECT_EQ(calls, 2);

    target.removeEventListener("collide", handle());  // a fresh handle of the same method
    target.dispatchEvent(event);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(target.hasAnyEventListener("collide"));  // the emptied list stays

    Event unknown("sleep");
    target.dispatchEvent(unknown);
    // With no listeners for the type, dispatch does not even set the event's target.
    EXPECT_EQ(unknown.target, nullptr);
}

TEST(EventTargetTest, ListenerRemovingListenersDuringDispatch) {
    EventTarget target;
    std::vector<int> order;
    EventListener second([&](Event&) { order.push_back(2); });
    EventListener third([&](Event&) { order.push_back(3); });
    EventListener first([&](Event&) {
        order.push_back(1);
        // These removals hit listeners still ahead in the current dispatch, and they are skipped
        // at once.
        target.removeEventListener("collide", second);
        target.removeEventListener("collide", third);
    });
    target.addEventListener("collide", first);
    target.addEventListener("collide", second);
    target.addEventListener("collide", third);
    Event event("collide");
    target.dispatchEvent(event);
    EXPECT_EQ(order, (std::vector<int>{1}));  // removed listeners are not called
    target.dispatchEvent(event);
    EXPECT_EQ(order, (std::vector<int>{1, 1}));

    // A listener that removes itself and adds others: the new ones wait for the next dispatch.
    EventTarget other;
    int added = 0;
    EventListener late([&](Event&) { ++added; });
    EventListener once([&](Event&) {});
    // once is rebuilt with an owner and a name so that the handle below, with a null callback,
    // matches it; the callback plays no part in matching.
    once = EventListener(&other, "once", [&](Event&) {
        other.removeEventListener("tick", EventListener(&other, "once", nullptr));
        for (int i = 0; i < 20; ++i) {
            other.addEventListener("tick", EventListener(&other, "late" + std::to_string(i),
                                                         [&](Event&) { ++added; }));
        }
    });
    other.addEventListener("tick", once);
    Event tick("tick");
    other.dispatchEvent(tick);
    EXPECT_EQ(added, 0);
    other.dispatchEvent(tick);
    EXPECT_EQ(added, 20);
}

TEST(ArrayCollisionMatrixTest, TriangularIndexIsDenseAndBounded) {
    ArrayCollisionMatrix matrix;
    matrix.setNumObjects(1);
    matrix.setNumObjects(2);
    matrix.setNumObjects(3);
    EXPECT_EQ(matrix.matrix().size(), 3u);  // n·(n − 1)/2, not a running total
    matrix.setNumObjects(2);
    EXPECT_EQ(matrix.matrix().size(), 1u);

    // Every pair of 50 bodies has its own slot inside the storage.
    std::set<std::size_t> used;
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < i; ++j) {
            // Over all 50 × 49 / 2 = 1225 pairs the index is symmetric, below 1225 and never
            // shared, so the storage has no gaps.
            const std::size_t k = ArrayCollisionMatrix::pairIndex(i, j);
            EXPECT_EQ(k, ArrayCollisionMatrix::pairIndex(j, i));
            EXPECT_LT(k, 50u * 49u / 2u);
            used.insert(k);
        }
    }
    EXPECT_EQ(used.size(), 50u * 49u / 2u);

    matrix.setNumObjects(3);
    // Setting (2, 0) shows up under (0, 2) only; the other pairs stay 0.
    matrix.set(2, 0);
    EXPECT_EQ(matrix.get(0, 2), 1.0);
    EXPECT_EQ(matrix.get(1, 2), 0.0);
    EXPECT_EQ(matrix.get(1, 0), 0.0);
    matrix.reset();
    EXPECT_EQ(matrix.get(2, 0), 0.0);
}

TEST(OverlapKeeperTest, KeysAndDiff) {
    OverlapKeeper keeper;
    keeper.set(5, 3);
    keeper.set(3, 5);
    ASSERT_EQ(keeper.current.size(), 1u);
    // The smaller id goes in the high 32 bits, so (5, 3) and (3, 5) both give (3 << 32) | 5, and
    // the second set adds no duplicate.
    EXPECT_EQ(keeper.current[0], (std::uint64_t{3} << 32) | 5);

    // Ids beyond 16 bits keep distinct keys.
    EXPECT_NE(OverlapKeeper::getKey(1, 70000), OverlapKeeper::getKey(2, 70000 - 65536));

    OverlapKeeper diff;
    diff.set(1, 2);
    diff.set(1, 3);
    // tick makes the current pairs the previous ones; the sets that follow build the new current
    // list.
    diff.tick();
    diff.set(2, 4);
    diff.set(1, 3);
    EXPECT_TRUE(std::is_sorted(diff.current.begin(), diff.current.end()));
    std::vector<int> additions, removals;
    // Results come as flat id pairs: (2, 4) is new and (1, 2) is gone, while (1, 3) is in both
    // lists and is not reported.
    diff.getDiff(additions, removals);
    EXPECT_EQ(additions, (std::vector<int>{2, 4}));
    EXPECT_EQ(removals, (std::vector<int>{1, 2}));

    OverlapKeeper big;
    big.set(100000, 70000);
    big.tick();
    additions.clear();
    removals.clear();
    big.getDiff(additions, removals);
    // Both ids come back whole, smaller first, even above 65535.
    EXPECT_EQ(removals, (std::vector<int>{70000, 100000}));
}

TEST(TupleDictionaryTest, UnorderedKey) {
    TupleDictionary<int> dictionary;
    // The key is "smaller-larger", so either argument order finds the same entry.
    EXPECT_EQ(TupleDictionary<int>::getKey(7, 3), "3-7");
    EXPECT_EQ(TupleDictionary<int>::getKey(3, 7), "3-7");
    EXPECT_EQ(dictionary.get(3, 7), nullptr);
    dictionary.set(7, 3, 42);
    ASSERT_NE(dictionary.get(3, 7), nullptr);
    EXPECT_EQ(*dictionary.get(3, 7), 42);
}

}  // namespace
}  // namespace vaylo::physics
