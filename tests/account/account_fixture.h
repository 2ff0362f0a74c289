// A session service against the fake game server over loopback HTTPS, in virtual time: the
// service's clock, its deadlines and the server's token times all follow one VirtualClock.
#pragma once

#include "app/platform/nakama/nakama_session_envelope.h"
#include "app/platform/nakama/nakama_session_service.h"
#include "tests/account/account_test_harness.h"
#include "tests/account/fake_game_server.h"
#include "tests/account/memory_secure_storage.h"
#include "tests/account/test_certificate_authority.h"
#include "toolkit/base/secure_random.h"
#include "toolkit/base/virtual_clock.h"

#include <gtest/gtest.h>

namespace vaylo::test {

class AccountFixture : public ::testing::Test {
protected:
    // Members are initialised in declaration order (clock, storage, server, service), so the
    // server's time lambda and the service's clock and storage refer to objects already built;
    // moving a member above clock or storage would break that.
    AccountFixture()
        : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)),
          server([this] { return clock.nowUtc().toSecsSinceEpoch(); }),
          service(std::make_unique<NakamaSessionService>(
              server.endpoint(), storage,
              AccountHttpEnvironment{&clock, testAuthority().clientConfiguration()}, clock,
              SecureRandom::system())) {}

    // Whole seconds on the virtual clock, the same scale the server's time lambda gives for token
    // times.
    qint64 now() const { return clock.nowUtc().toSecsSinceEpoch(); }

    NakamaSessionPtr sessionOf(const MintedSession& minted) const {
        return restoreIdentityVars(restoreNakamaSession(minted.token, minted.refreshToken));
    }
    // Puts an encoded session under the service's storage key directly, so a runtime started
    // afterwards finds it as stored.
    void storeEnvelope(const MintedSession& minted) {
        storage.values[kNakamaSessionStorageKey] =
            NakamaSessionEnvelope::encode(*sessionOf(minted));
    }
    // None when the key is absent; otherwise the stored envelope is decoded and its token
    // returned.
    std::optional<std::string> storedToken() const {
        const auto it = storage.values.find(kNakamaSessionStorageKey);
        if (it == storage.values.end())
            return std::nullopt;
        return NakamaSessionEnvelope::decode(it->second)->token;
    }
    // Counts only log entries that are exactly "write " followed by the session key.
    std::size_t envelopeWrites() const {
        return std::count(storage.log.begin(), storage.log.end(),
                          std::string("write ") + kNakamaSessionStorageKey);
    }

    VirtualClock clock;
    MemorySecureStorage storage;
    FakeGameServer server;
    std::unique_ptr<NakamaSessionService> service;
};

}  // namespace vaylo::test
