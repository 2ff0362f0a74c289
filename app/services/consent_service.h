// The advertising-consent flag. Nothing in this build asks for consent, so it stays false; the
// legal-links row creates the service and reads nothing from it.
//
// Threading: UI thread only.
#pragma once

namespace vaylo {

class ConsentService {
public:
    // The single service of the run, created on first use.
    static ConsentService& instance();

private:
    [[maybe_unused]] bool m_consent = false;  // nothing in this build reads or changes it
};

}  // namespace vaylo
