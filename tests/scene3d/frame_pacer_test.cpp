// Ambient frames: never faster than 30 fps, and slowed until the process stays within its share
// of a core.
#include "scene3d/frame_pacer.h"

#include <gtest/gtest.h>

using vaylo::scene3d::AmbientFramePacer;
using namespace std::chrono_literals;

TEST(AmbientFramePacer, KeepsTheProcessWithinItsBudget) {
    struct Case {
        const char* what;
        double cpuPerFrame;  // seconds of CPU between two ambient frames
        std::chrono::milliseconds settlesAt;
    };
    const Case cases[] = {
        {"cheap frames run at 30 fps", 0.002, AmbientFramePacer::kShortest},
        {"20 ms of CPU a frame: 80 ms apart", 0.020, 80ms},
        {"a second of CPU a frame: the slowest pace", 1.0, AmbientFramePacer::kLongest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AmbientFramePacer pacer;
        double cpu = 10.0, wall = 100.0;
        EXPECT_EQ(pacer.next(cpu, wall), AmbientFramePacer::kShortest);  // nothing measured yet
        std::chrono::milliseconds interval{};
        for (int i = 0; i < 20; ++i) {
            cpu += c.cpuPerFrame;
            wall += 0.001 * double(pacer.interval().count());
            interval = pacer.next(cpu, wall);
        }
        EXPECT_NEAR(double(interval.count()), double(c.settlesAt.count()), 1.0);
        // Below the slowest pace the share of a core stays within the budget.
        if (interval < AmbientFramePacer::kLongest) {
            EXPECT_LE(c.cpuPerFrame / (0.001 * double(interval.count())),
                      AmbientFramePacer::kCpuBudget + 0.01);
        }
    }
}

TEST(AmbientFramePacer, OneSlowFrameHalvesItsEffectAndAResetForgetsMotion) {
    AmbientFramePacer pacer;
    pacer.next(0.0, 0.0);
    // 40 ms of CPU would ask for 160 ms; half way from 34 ms.
    EXPECT_EQ(pacer.next(0.040, 0.034), 97ms);
    // Motion frames in between are not an ambient frame's cost.
    pacer.reset();
    EXPECT_EQ(pacer.next(5.0, 10.0), 97ms);
    EXPECT_EQ(pacer.next(5.0, 10.1), 49ms);  // nothing spent: back towards 30 fps
    // A clock that did not move (or went back) measures nothing.
    EXPECT_EQ(pacer.next(6.0, 10.1), 49ms);
}

TEST(AmbientFramePacer, AViewsOwnPaceSetsTheFastestRateAndTheBudget) {
    AmbientFramePacer pacer({.shortest = 50ms, .cpuBudget = 0.15});
    double cpu = 0.0, wall = 0.0;
    EXPECT_EQ(pacer.next(cpu, wall), 50ms);
    for (int i = 0; i < 20; ++i) {
        cpu += 0.001;
        wall += 0.001 * double(pacer.interval().count());
        pacer.next(cpu, wall);
    }
    EXPECT_EQ(pacer.interval(), 50ms);  // cheap frames: 20 fps, not 30
    for (int i = 0; i < 20; ++i) {
        cpu += 0.015;
        wall += 0.001 * double(pacer.interval().count());
        pacer.next(cpu, wall);
    }
    EXPECT_NEAR(double(pacer.interval().count()), 100.0, 1.0);  // 15 ms a frame within 15 %
}
