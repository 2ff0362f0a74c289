// A one-shot guard around the release of a coin stage's 3D host: the release runs once, when the
// stage asked for it and its set-up has settled (succeeded or failed), in whichever order those
// come. A view that closes while its model is still loading is thus released after the load
// returns, and exactly once.
//
// Threading: UI thread only.
#pragma once

#include <functional>

namespace vaylo {

class Coin3dRendererRelease {
public:
    explicit Coin3dRendererRelease(std::function<void()> release) : m_release(std::move(release)) {}

    void requestRelease() {
        m_requested = true;
        maybeRun();
    }
    void markSetupSettled() {
        m_setupSettled = true;
        maybeRun();
    }

    bool requested() const { return m_requested; }

private:
    void maybeRun() {
        if (!m_requested || !m_setupSettled || m_scheduled)
            return;
        m_scheduled = true;
        if (m_release)
            m_release();
    }

    std::function<void()> m_release;
    bool m_requested = false;
    bool m_setupSettled = false;
    bool m_scheduled = false;
};

}  // namespace vaylo
