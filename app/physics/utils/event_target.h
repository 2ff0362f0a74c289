// Listener registry by event type, base of World and Body.
//
// Listeners compare by handle: two listeners are equal when they name the same owner and the
// same name, so a caller can remove a listener through a fresh handle of the same method.
// Removing listeners from inside a dispatch is safe: a removed listener is not called again and
// the list is compacted once the outermost dispatch ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/physics/utils/event.h"

namespace vaylo::physics {

class EventListener {
public:
    using Callback = std::function<void(Event&)>;

    // A handle equal to every other handle with the same owner and name.
    EventListener(const void* owner, std::string name, Callback callback);
    // A handle that only its own copies equal.
    explicit EventListener(Callback callback);

    bool operator==(const EventListener& other) const {
        return m_owner == other.m_owner && m_name == other.m_name && m_token == other.m_token;
    }
    void operator()(Event& event) const { m_callback(event); }

private:
    const void* m_owner = nullptr;
    std::string m_name;
    unsigned long long m_token = 0;
    Callback m_callback;
};

class EventTarget {
public:
    EventTarget();
    virtual ~EventTarget();
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;

    EventTarget& addEventListener(std::string_view type, EventListener listener);
    EventTarget& removeEventListener(std::string_view type, const EventListener& listener);
    // True when the type has a list, even an emptied one.
    bool hasAnyEventListener(std::string_view type) const;
    EventTarget& dispatchEvent(Event& event);

private:
    struct Entry {
        // Boxed so that a listener that adds listeners (and so grows the vector) is not moved
        // while it runs.
        std::unique_ptr<EventListener> listener;
        bool removed = false;
    };
    struct TypeList {
        std::string type;
        std::vector<Entry> entries;
        int dispatchDepth = 0;
        bool needsCompaction = false;
    };
    TypeList* find(std::string_view type);
    const TypeList* find(std::string_view type) const;

    // Absent until the first listener is added. Lists are boxed so that adding a type during a
    // dispatch never moves the list being dispatched.
    std::unique_ptr<std::vector<std::unique_ptr<TypeList>>> m_listeners;
};

}  // namespace vaylo::physics
