#include "scene3d/view_quality.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "scene3d/view_host.h"

namespace vaylo::scene3d {

double capped3dPixelRatio(std::optional<double> firstViewRatio) {
    if (!firstViewRatio)
        return 1.0;
    return std::min(*firstViewRatio, 2.0);
}

double capped3dPixelRatio() {
    if (!qGuiApp)
        return capped3dPixelRatio(std::nullopt);
    // The first view: the first top-level window when there is one, else the primary screen.
    const auto windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty())
        return capped3dPixelRatio(windows.first()->devicePixelRatio());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        return capped3dPixelRatio(screen->devicePixelRatio());
    }
    return capped3dPixelRatio(std::nullopt);
}

void applyAngleFramebufferWorkaround(ViewHost& host) {
    // Some GL layers (ANGLE over Direct3D among them) rebind the view's framebuffer between our
    // frames without telling us; a cached binding would then draw into the wrong target.
    host.setBeforeRender([](ViewHost& h) {
        Renderer* renderer = h.renderer();
        if (!renderer)
            return;
        renderer->state().forgetTargetBindings();
        renderer->setRenderTarget(h.renderTarget());
    });
}

bool viewSizeKeepsView(QSize viewSize, QSize offered) {
    if (viewSize.isEmpty())
        return false;
    return std::abs(offered.width() - viewSize.width()) < kViewRecreateThreshold &&
           std::abs(offered.height() - viewSize.height()) < kViewRecreateThreshold;
}

}  // namespace vaylo::scene3d
