// Quality and render-target helpers shared by every 3D stage.
#pragma once

#include <QSize>

#include <optional>

namespace vaylo::scene3d {

class ViewHost;

// Device pixel ratio to render 3D views at: the first view's ratio capped at 2, or 1 when the
// platform reports no view.
double capped3dPixelRatio();
double capped3dPixelRatio(std::optional<double> firstViewRatio);

// Whether a 3D view made at `viewSize` is kept for a widget now `offered` in size: every stage
// keeps its GPU surface through small size changes (less than 4 px on both sides) and makes a new
// one, at the new size, otherwise. An empty `viewSize` (no view yet) never keeps.
inline constexpr int kViewRecreateThreshold = 4;
bool viewSizeKeepsView(QSize viewSize, QSize offered);

// Installs, as the host's before-render hook (replacing any earlier one), a reset that makes the
// renderer trust no framebuffer, viewport or scissor it bound in an earlier frame and draw into
// the host's own render target again (the view itself when the host has none). Without a
// renderer the hook does nothing.
void applyAngleFramebufferWorkaround(ViewHost& host);

}  // namespace vaylo::scene3d
