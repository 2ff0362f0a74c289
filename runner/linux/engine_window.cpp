#include "runner/linux/engine_window.h"

#include "runner/linux/native_plugins.h"
#include "runner/linux/window_placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vaylo::runner {

namespace {
void revealWindow(void* window) {
    static_cast<EngineWindow*>(window)->reveal();
}
}  // namespace

EngineWindow::EngineWindow(EngineProject project) : m_project(std::move(project)) {}

EngineWindow::~EngineWindow() {
    releaseViewController();
}

bool EngineWindow::open(const QString& title, QPoint origin, QSize size) {
    releaseViewController();
    hide();
    const double scale = VayloDesktopGetDpiForMonitor(nullptr) / 96.0;
    // Truncated toward zero, as the Windows program does.
    const auto scaled = [scale](int logical) { return static_cast<int>(logical * scale); };
    setWindowTitle(title);
    QRect geometry(QPoint(scaled(origin.x()), scaled(origin.y())),
                   QSize(scaled(size.width()), scaled(size.height())));
    // Neither the first size nor the minimum exceeds the screen's available area.
    QRect available;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    geometry = fitFirstWindow(geometry, available);
    setMinimumSize(minimumWindowSize(available));
    move(geometry.topLeft());
    resize(geometry.size());
    return onWindowCreated();
}

bool EngineWindow::onWindowCreated() {
    const qreal ratio = devicePixelRatioF();
    const EngineProperties properties(m_project);
    // open() has released any earlier controller.
    m_controllers.beginRun();
    m_controller = VayloViewControllerCreate(static_cast<int>(width() * ratio),
                                             static_cast<int>(height() * ratio),
                                             VayloEngineCreate(properties.get()));
    VayloEngineRef engine = VayloViewControllerGetEngine(m_controller);
    VayloViewRef view = VayloViewControllerGetView(m_controller);
    if (engine == nullptr || view == nullptr) {
        return false;
    }
    registerNativePlugins(engine);
    attachContent(static_cast<QWidget*>(VayloViewGetNativeHandle(view)));
    VayloEngineSetNextFrameCallback(engine, &revealWindow, this);
    VayloViewControllerForceRedraw(m_controller);
    return true;
}

void EngineWindow::attachContent(QWidget* content) {
    m_content = content;
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    content->setFocus();
}

void EngineWindow::reveal() {
    show();
}

void EngineWindow::releaseViewController() {
    if (m_controller == nullptr) {
        return;
    }
    VayloViewControllerRef controller = m_controller;
    m_controller = nullptr;
    m_content = nullptr;
    VayloViewControllerDestroy(controller);
}

void EngineWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    hide();
    if (m_quitWhenClosed) {
        // The run ends: the loop stops, and the controller is released after it (the window's
        // owner destroys the window), so nothing the application left pending (a timer, a posted
        // call) runs after its release. exit() rather than quit(): no other top-level widget can
        // hold the loop up. From the loop, so that a close before it has started counts too.
        QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
        return;
    }
    // The close may come from the application's own code (a button, a timer), whose objects the
    // release deletes: the controller goes on the next turn of the event loop, once no
    // application code is on the stack. Only the one that was closed: a window opened again
    // before that turn keeps its new engine.
    QTimer::singleShot(0, this, [this, closed = m_controllers.current()] {
        if (closed)
            releaseViewController();
    });
}

void EngineWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_content != nullptr) {
        m_content->setGeometry(rect());
    }
}

}  // namespace vaylo::runner
