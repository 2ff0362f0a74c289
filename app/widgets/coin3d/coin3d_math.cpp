#include "app/widgets/coin3d/coin3d_math.h"

#include "toolkit/ui/easing.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

using scene3d::Quat;
using scene3d::Vec3;

CoinCameraHome coinCameraHomeForAspect(double aspect) {
    CoinCameraHome home;
    home.z = aspect < 0.82 ? 5.9 : aspect > 1.35 ? 5.35 : 5.6;
    home.x = aspect < 0.82 ? 0.55 : 0.85;
    return home;
}

double coinRevealedDistanceForAspect(double aspect) {
    return aspect < 0.82 ? 4.4 : aspect > 1.35 ? 4.6 : 4.1;
}

Vec3 coinTrackingCameraPositionForAspect(const Vec3& coin, std::optional<double> distance,
                                         double aspect) {
    const double xOffset = aspect < 0.82 ? 0.55 : 0.85;
    const double d = distance ? *distance : coinCameraHomeForAspect(aspect).z;
    return {std::clamp(coin.x + xOffset, -3.0, 3.0), coin.y + 0.9, coin.z + d};
}

double coinWindupAmplitudeFor(double strength) {
    const double s = std::isnan(strength) ? 0.0 : std::clamp(strength, 0.0, 1.0);
    return 0.22 + 0.28 * s;
}

CoinLauncherRecoil coinLauncherRecoil(bool reducedMotion, double airborneTime, double strength) {
    const double r = std::clamp(airborneTime / (reducedMotion ? 0.1 : 0.36), 0.0, 1.0);
    if (r >= 1.0)
        return {};
    CoinLauncherRecoil recoil;
    recoil.bob = reducedMotion ? 0.0 : 0.055 * std::sin(scene3d::kPi * r);
    recoil.thumbOffset = (-0.28 - 0.18 * strength) * (1.0 - transformCurve(Curve::easeOutBack, r));
    recoil.handRoll = recoil.bob * (0.5 + 0.5 * strength);
    return recoil;
}

Quat coinNlerp(const Quat& a, Quat b, double t) {
    if (a.dot(b) < 0.0)
        b = {-b.x, -b.y, -b.z, -b.w};
    const Quat q{a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t,
                 a.w * (1 - t) + b.w * t};
    return q.normalized();
}

}  // namespace vaylo
