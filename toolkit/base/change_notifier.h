// A change notifier: state that views follow. Owners call notifyListeners() after a change;
// followers either connect to changed() (with a context object) or add a plain listener.
//
// Threading: UI thread only. A listener may add or remove listeners (itself included) while
// being notified; removed listeners are not called afterwards, added ones from the next change.
#pragma once

#include <QObject>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vaylo {

class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    explicit ChangeNotifier(QObject* parent = nullptr) : QObject(parent) {}

    ListenerId addListener(Listener listener) {
        const ListenerId id = ++m_lastId;
        m_listeners.push_back({id, std::make_shared<Listener>(std::move(listener))});
        return id;
    }

    void removeListener(ListenerId id) {
        std::erase_if(m_listeners, [id](const Entry& e) { return e.id == id; });
    }

    void notifyListeners() {
        const auto snapshot = m_listeners;
        for (const auto& entry : snapshot) {
            const bool stillThere = std::any_of(m_listeners.begin(), m_listeners.end(),
                                                [&](const Entry& e) { return e.id == entry.id; });
            if (stillThere)
                (*entry.fn)();
        }
        emit changed();
    }

signals:
    void changed();

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> m_listeners;
    ListenerId m_lastId = 0;
};

}  // namespace vaylo
