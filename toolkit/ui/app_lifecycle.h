// App-lifecycle states, taken from Qt's application state, and the observers that follow them.
// The binding is created on first use (start-up creates it). Detached is reported once: when the
// engine shuts the application down (detach()), or earlier when the QApplication begins to quit.
// The binding belongs to the application's scope (app_scope.h): its connections to the
// QApplication go at the engine's release step; a binding asked
// for after that follows nothing and stays detached.
//
// Threading: UI thread only.
#pragma once

#include <QObject>

#include <vector>

namespace vaylo {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

const char* toString(AppLifecycleState state);

class AppLifecycleListener {
public:
    virtual ~AppLifecycleListener() = default;
    virtual void didChangeAppLifecycleState(AppLifecycleState state) = 0;
};

class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle& instance();

    static AppLifecycleState fromQt(Qt::ApplicationState state);

    AppLifecycleState state() const { return m_state; }

    // Listeners are not owned; remove one before it dies. Adding twice has no effect.
    void addObserver(AppLifecycleListener* listener);
    void removeObserver(AppLifecycleListener* listener);

    // Moves to a new state and tells every listener (nothing when the state is unchanged; nothing
    // after detached). Qt's signals arrive here, and tests drive the binding through it.
    void handleStateChange(AppLifecycleState state);

    // The engine's detach step: the application is about to go.
    void detach() { handleStateChange(AppLifecycleState::detached); }

private:
    explicit AppLifecycle(bool followQt);
    ~AppLifecycle() override = default;

    AppLifecycleState m_state = AppLifecycleState::resumed;
    std::vector<AppLifecycleListener*> m_listeners;
};

}  // namespace vaylo
