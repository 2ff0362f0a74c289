// Advertising: this build shows no advertisement, so the service never holds one. The lifecycle
// observer asks it to release the held one when the app is detached.
//
// Threading: UI thread only.
#pragma once

namespace vaylo {

class AdService {
public:
    // The single service of the run, created on first use.
    static AdService& instance();

    // Releases the held advertisement; there is none in this build.
    void dispose() {}
};

}  // namespace vaylo
