// A stable random identifier of this installation (a lower-case version-4 UUID), stored under
// "device_id_v1" and cached by each instance. The player account's guest credential falls back to
// it.
//
// get() passes failures of the preferences store on to its caller and caches nothing then.
// Overlapping first calls on one instance share one read, so they cannot store two identifiers.
// Threading: UI thread only. Ownership: the store and random source must outlive the instance.
#pragma once

#include "toolkit/base/preferences_store.h"
#include "toolkit/base/secure_random.h"
#include "toolkit/base/shared_pending_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vaylo {

class DeviceIdService {
public:
    static inline const QString kDeviceIdKey = QStringLiteral("device_id_v1");

    // Null store or random source: the process-wide ones.
    explicit DeviceIdService(PreferencesStore* store = nullptr, SecureRandom* random = nullptr);

    QCoro::Task<QString> get();

private:
    struct State {
        std::optional<QString> cached;
    };

    static QCoro::Task<QString> load(PreferencesStore* store, SecureRandom* random,
                                     std::shared_ptr<State> state);

    PreferencesStore* m_store;
    SecureRandom* m_random;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    SharedPendingResult<QString> m_pending;
};

}  // namespace vaylo
