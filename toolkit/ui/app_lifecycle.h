// App-lifecycle states, taken from Qt's application state, and the observers that follow them.
// The binding is created on first use (start-up creates it); quitting the application reports
// detached once.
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

signals:
    void stateChanged(vaylo::AppLifecycleState state);

private:
    AppLifecycle();

    AppLifecycleState m_state = AppLifecycleState::resumed;
    std::vector<AppLifecycleListener*> m_listeners;
};

}  // namespace vaylo
