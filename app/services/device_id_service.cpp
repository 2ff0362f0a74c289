#include "app/services/device_id_service.h"

namespace vaylo {

DeviceIdService::DeviceIdService(PreferencesStore* store, SecureRandom* random)
    : m_store(store), m_random(random) {}

QCoro::Task<QString> DeviceIdService::get() {
    if (m_state->cached) {
        // A named copy: GCC 12 moves out of the operand of co_return.
        const QString cached = *m_state->cached;
        co_return cached;
    }
    // Built before the co_await: GCC 12 can destroy the temporaries of a co_await expression
    // twice.
    SharedPendingResult<QString>::Operation operation = [store = m_store, random = m_random,
                                                         state = m_state] {
        return load(store, random, state);
    };
    QCoro::Task<QString> pending = m_pending.run(std::move(operation));
    co_await std::move(pending);
    // Every waiter reads the cache that the shared read filled, rather than the shared value
    // (which GCC 12 hands over by moving, leaving later waiters an empty text).
    const QString id = *m_state->cached;
    co_return id;
}

QCoro::Task<QString> DeviceIdService::load(PreferencesStore* store, SecureRandom* random,
                                           std::shared_ptr<State> state) {
    PreferencesStore& prefs = store ? *store : PreferencesStore::instance();
    std::optional<QString> id = prefs.getString(kDeviceIdKey);
    if (!id || id->isEmpty()) {
        id = (random ? *random : SecureRandom::system()).uuidV4();
        prefs.setString(kDeviceIdKey, *id);
    }
    state->cached = *id;
    co_return *id;
}

}  // namespace vaylo
