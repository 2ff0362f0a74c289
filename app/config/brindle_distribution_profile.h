// How this build is distributed; it selects the sign-in redirect of the account settings.
#pragma once

namespace vaylo {

enum class BrindleDistributionProfile {
    officialIos,
    officialAndroid,
    sideloadAndroid,
    web,
    desktopSelfDistributed,
};

// This build.
inline constexpr BrindleDistributionProfile kBrindleDistributionProfile =
    BrindleDistributionProfile::desktopSelfDistributed;

}  // namespace vaylo
