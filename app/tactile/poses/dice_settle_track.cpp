#include "app/tactile/poses/dice_settle_parts.h"

#include "app/tactile/poses/dice_replay.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vaylo {

using poses::Vec3d;
using namespace settle_parts;

namespace {

// Most a die moves (share of its width) and turns (radians) from one 1/60 s frame of the settle's
// shortest window to the next.
constexpr double kSettleFrameMove = 0.18;
constexpr double kSettleFrameTurn = 20.0 * std::numbers::pi / 180.0;
// Even steps the motion is first sampled in; where a step strays from the straight way between its
// ends (share of a die's width) it is halved, at most kSettleSplits times, within a budget of
// further samples.
constexpr int kSettleSamples = 96;
constexpr double kSettleStray = 0.005;
constexpr int kSettleSplits = 6;
constexpr int kSettleExtraSamples = 2000;
// Share of a push kept from one even step to the next where the track keeps the pushes it had.
constexpr double kSettlePushFade = 0.85;
// How near (in frames of movement) kept pushes must come to the pushes as they come to rejoin them.
constexpr double kSettleRejoin = 0.05;

// Frames the step from a to b needs so that no die moves or turns beyond its frame limits.
double framesNeeded(const std::vector<DiePose>& a, const std::vector<DiePose>& b,
                    const std::vector<double>& widths) {
    double frames = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size() && i < widths.size(); ++i) {
        const double move = (poses::toD(b[i].position) - poses::toD(a[i].position)).length();
        frames = std::max(frames, move / (kSettleFrameMove * widths[i]));
        const double turn =
            poses::angleBetween(poses::toD(a[i].orientation), poses::toD(b[i].orientation));
        frames = std::max(frames, turn / kSettleFrameTurn);
    }
    return frames;
}

// How far the middle of the motion from a to b strays from the straight blend of its ends: for
// each die its centre's distance plus the arc its farthest corner makes, as a share of its width.
double strayOf(const DiceSettle& settle, const std::vector<DiePose>& a,
               const std::vector<DiePose>& middle, const std::vector<DiePose>& b,
               const std::vector<double>& widths) {
    double stray = 0.0;
    for (std::size_t i = 0; i < middle.size() && i < widths.size(); ++i) {
        const DiePose blend = blendPose(a[i], b[i], 0.5);
        const double off =
            (poses::toD(middle[i].position) - poses::toD(blend.position)).length() +
            poses::angleBetween(poses::toD(middle[i].orientation), poses::toD(blend.orientation)) *
                settle.hulls[i].radius;
        stray = std::max(stray, off / widths[i]);
    }
    return stray;
}

// The motion as shown: samples of it, each holding every die's pose, at frame times of the
// shortest window. A step takes the frames its share of the window gives it, or as many as its
// dice need to keep within their frame limits where it is faster (a sudden push among them):
// played at any window no shorter, no shown frame moves or turns a die beyond them.
class TrackBuilder {
public:
    TrackBuilder(DiceSettle& settle, const std::vector<double>& widths, double frames)
        : m_settle(settle), m_widths(widths), m_frames(frames) {}

    // Lays the track through the motion's even samples (kSettleSamples + 1 of them).
    void build(const std::vector<std::vector<DiePose>>& samples);

private:
    // Adds a step to poses, taking `share` of the window or the frames its dice need.
    void append(const std::vector<DiePose>& poses, double share);
    bool canSplit(int splits) const { return splits < kSettleSplits && m_extra > 0; }
    // The motion from share `from` (where the track stands) to `to`, whose poses are `end`.
    void through(double from, double to, const std::vector<DiePose>& end, int splits);
    // The motion with the pushes as they come, halved where it strays or is too fast; false
    // where a push changes sides too fast to show, once the pushes the dice had are carried.
    bool followPushes(double from, double to, const std::vector<DiePose>& end, int splits);
    // The motion with the carried pushes, fading, until the pushes as they come are near again.
    void followCarriedPushes(double from, double to, const std::vector<DiePose>& end, int splits);
    // The dice at share t with the carried pushes faded over `share` of the motion and pushed
    // out of each other from there, and the pushes that makes.
    std::pair<std::vector<DiePose>, std::vector<Vec3d>> keptPushes(double t, double share) const;

    DiceSettle& m_settle;
    const std::vector<double>& m_widths;
    const double m_frames;
    int m_extra = kSettleExtraSamples;
    std::vector<DiePose> m_last;
    // Where the pushes change sides all at once (a die pushed past the other side of a
    // neighbour), the dice keep the pushes they had instead, fading, and pushed out of each other
    // again from there, until the pushes as they come are within reach again: no die passes
    // through another.
    std::vector<Vec3d> m_carried;
};

void TrackBuilder::build(const std::vector<std::vector<DiePose>>& samples) {
    m_settle.track.clear();
    m_settle.trackFrames.clear();
    if (samples.empty())
        return;
    // Starts where the replay left the dice, before any push.
    m_settle.track = m_settle.from;
    m_settle.trackFrames.push_back(0.0);
    m_last = m_settle.from;
    append(samples.front(), 0.0);
    for (int s = 1; s < static_cast<int>(samples.size()); ++s)
        through(static_cast<double>(s - 1) / kSettleSamples,
                static_cast<double>(s) / kSettleSamples, samples[static_cast<std::size_t>(s)], 0);
    if (m_settle.trackFrames.size() < 2) {
        // Nothing moves: one still step keeps the track playable.
        m_settle.track.insert(m_settle.track.end(), m_last.begin(), m_last.end());
        m_settle.trackFrames.push_back(1.0);
    }
}

void TrackBuilder::append(const std::vector<DiePose>& poses, double share) {
    const double step = std::max(m_frames * share, framesNeeded(m_last, poses, m_widths));
    if (step <= 0.0)
        return;
    m_settle.track.insert(m_settle.track.end(), poses.begin(), poses.end());
    m_settle.trackFrames.push_back(m_settle.trackFrames.back() + step);
    m_last = poses;
}

std::pair<std::vector<DiePose>, std::vector<Vec3d>> TrackBuilder::keptPushes(double t,
                                                                             double share) const {
    std::vector<DiePose> own, kept;
    unpushedPoses(m_settle, t, own);
    kept = own;
    const double fade = std::pow(kSettlePushFade, share * kSettleSamples);
    for (std::size_t i = 0; i < kept.size() && i < m_carried.size(); ++i)
        kept[i].position = poses::toF(poses::toD(kept[i].position) + m_carried[i] * fade);
    if (pushesApply(m_settle, t))
        pushApart(m_settle, t, kept);
    std::vector<Vec3d> pushes;
    for (std::size_t i = 0; i < kept.size(); ++i)
        pushes.push_back(poses::toD(kept[i].position) - poses::toD(own[i].position));
    return {kept, pushes};
}

void TrackBuilder::through(double from, double to, const std::vector<DiePose>& end, int splits) {
    if (m_carried.empty() && followPushes(from, to, end, splits))
        return;
    followCarriedPushes(from, to, end, splits);
}

bool TrackBuilder::followPushes(double from, double to, const std::vector<DiePose>& end,
                                int splits) {
    const double share = to - from, middle = 0.5 * (from + to);
    const double needed = framesNeeded(m_last, end, m_widths);
    if (canSplit(splits)) {
        std::vector<DiePose> half;
        motionPoses(m_settle, middle, half);
        --m_extra;
        if (needed > m_frames * share ||
            strayOf(m_settle, m_last, half, end, m_widths) > kSettleStray) {
            through(from, middle, half, splits + 1);
            through(middle, to, end, splits + 1);
            return true;
        }
    }
    if (needed <= m_frames * share || !pushesApply(m_settle, to)) {
        append(end, share);
        return true;
    }
    std::vector<DiePose> own;
    unpushedPoses(m_settle, from, own);
    for (std::size_t i = 0; i < m_last.size() && i < own.size(); ++i)
        m_carried.push_back(poses::toD(m_last[i].position) - poses::toD(own[i].position));
    return false;
}

void TrackBuilder::followCarriedPushes(double from, double to, const std::vector<DiePose>& end,
                                       int splits) {
    const double share = to - from, middle = 0.5 * (from + to);
    if (!pushesApply(m_settle, to)) {
        m_carried.clear();
        append(end, share);
        return;
    }
    auto [kept, pushes] = keptPushes(to, share);
    if (canSplit(splits)) {
        m_extra -= 2;
        if (strayOf(m_settle, m_last, keptPushes(middle, 0.5 * share).first, kept, m_widths) >
            kSettleStray) {
            std::vector<DiePose> half;
            motionPoses(m_settle, middle, half);
            through(from, middle, half, splits + 1);
            through(middle, to, end, splits + 1);
            return;
        }
    }
    // Back to the pushes as they come once the kept ones have faded into them.
    if (framesNeeded(kept, end, m_widths) <= kSettleRejoin) {
        m_carried.clear();
        append(end, share);
    } else {
        m_carried = std::move(pushes);
        append(kept, share);
    }
}

}  // namespace

namespace settle_parts {

void timeSettle(DiceSettle& settle, const DiceSpec& spec, double restFrames) {
    // The pushes that keep dice out of each other on the way add to the moves to rest: the whole
    // motion is looked at in small steps, and the window made long enough for its fastest stretch.
    const int n = static_cast<int>(settle.to.size());
    std::vector<double> widths;
    for (int i = 0; i < n; ++i)
        widths.push_back(dieWidth(spec, i));
    std::vector<std::vector<DiePose>> samples(kSettleSamples + 1);
    for (int s = 0; s <= kSettleSamples; ++s)
        motionPoses(settle, static_cast<double>(s) / kSettleSamples,
                    samples[static_cast<std::size_t>(s)]);
    double frames = restFrames;
    for (int s = 1; s <= kSettleSamples; ++s)
        frames = std::max(
            frames, kSettleSamples * framesNeeded(samples[static_cast<std::size_t>(s - 1)],
                                                  samples[static_cast<std::size_t>(s)], widths));
    TrackBuilder(settle, widths, frames).build(samples);
    settle.minimumSeconds = std::ceil(settle.trackFrames.back() - 1e-9) / 60.0;
}

}  // namespace settle_parts
}  // namespace vaylo
