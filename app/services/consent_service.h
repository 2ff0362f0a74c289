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

    bool hasConsent() const { return m_consent; }

private:
    bool m_consent = false;
};

}  // namespace vaylo
