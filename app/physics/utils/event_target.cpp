/*
 * Keeps, for each event type, a list of boxed listeners and calls them in the order they were
 * added. Each list counts nested dispatches: a removal made while the count is above zero only
 * marks the entry, and the outermost dispatch erases every marked entry when it finishes. Handles
 * compare by owner, name and token, so adding an equal handle twice is ignored.
 */
#include "app/physics/utils/event_target.h"

#include <algorithm>

namespace vaylo::physics {

namespace {
// The counter starts at 0 and increments before returning, so the first token is 1; owner handles
// keep token 0 and can never equal a token handle.
unsigned long long nextListenerToken() {
    thread_local unsigned long long counter = 0;
    return ++counter;
}
}  // namespace

EventListener::EventListener(const void* owner, std::string name, Callback callback)
    : m_owner(owner), m_name(std::move(name)), m_callback(std::move(callback)) {}

// The owner stays null and the token is new for this thread, so only copies of this handle compare
// equal to it.
EventListener::EventListener(Callback callback)
    : m_token(nextListenerToken()), m_callback(std::move(callback)) {}

EventTarget::EventTarget() = default;
EventTarget::~EventTarget() = default;

// A linear search over the type lists; null when no listener of that type was ever added.
EventTarget::TypeList* EventTarget::find(std::string_view type) {
    if (!m_listeners) {
        return nullptr;
    }
    for (auto& list : *m_listeners) {
        if (list->type == type) {
            return list.get();
        }
    }
    return nullptr;
}

const EventTarget::TypeList* EventTarget::find(std::string_view type) const {
    return const_cast<EventTarget*>(this)->find(type);
}

// Returns the target so that calls can be chained.
EventTarget& EventTarget::addEventListener(std::string_view type, EventListener listener) {
    if (!m_listeners) {
        m_listeners = std::make_unique<std::vector<std::unique_ptr<TypeList>>>();
    }
    TypeList* list = find(type);
    if (!list) {
        m_listeners->push_back(
            std::make_unique<TypeList>(TypeList{std::string(type), {}, 0, false}));
        list = m_listeners->back().get();
    }
    // Marked entries do not count, so re-adding a listener removed during the same dispatch
    // appends a fresh entry.
    const bool present =
        std::any_of(list->entries.begin(), list->entries.end(),
                    [&](const Entry& e) { return !e.removed && *e.listener == listener; });
    if (!present) {
        list->entries.push_back(Entry{std::make_unique<EventListener>(std::move(listener)), false});
    }
    return *this;
}

EventTarget& EventTarget::removeEventListener(std::string_view type,
                                              const EventListener& listener) {
    TypeList* list = find(type);
    if (!list) {
        return *this;
    }
    // Removes only the first live equal entry; a handle that matches nothing leaves the list
    // unchanged.
    auto it = std::find_if(list->entries.begin(), list->entries.end(),
                           [&](const Entry& e) { return !e.removed && *e.listener == listener; });
    if (it == list->entries.end()) {
        return *this;
    }
    if (list->dispatchDepth > 0) {
        // The dispatch in progress walks this vector by index: mark now, compact afterwards.
        it->removed = true;
        list->needsCompaction = true;
    } else {
        list->entries.erase(it);
    }
    return *this;
}

// Type lists are never erased, so once a type has had a listener this stays true.
bool EventTarget::hasAnyEventListener(std::string_view type) const {
    return find(type) != nullptr;
}

EventTarget& EventTarget::dispatchEvent(Event& event) {
    TypeList* list = find(event.type);
    if (!list) {
        return *this;
    }
    event.target = this;
    // Listeners added during the dispatch wait for the next one.
    const std::size_t n = list->entries.size();
    // The depth is per type list, so a dispatch of one type nested inside a dispatch of another
    // does not hold back the other's compaction.
    ++list->dispatchDepth;
    for (std::size_t i = 0; i < n && i < list->entries.size(); ++i) {
        if (list->entries[i].removed) {
            continue;
        }
        // The listener's address is read before the call because a callback that adds listeners
        // can reallocate the entries vector; the boxed listener itself does not move.
        const EventListener* listener = list->entries[i].listener.get();
        (*listener)(event);
    }
    // Only the outermost dispatch compacts, since inner dispatches run while outer loops still
    // walk the vector by index.
    if (--list->dispatchDepth == 0 && list->needsCompaction) {
        std::erase_if(list->entries, [](const Entry& e) { return e.removed; });
        list->needsCompaction = false;
    }
    return *this;
}

}  // namespace vaylo::physics
