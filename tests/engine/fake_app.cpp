// A stand-in for data/app.so: reports what the engine gave it and draws a plain widget, so tests
// see the engine's loading, entry-point, frame and shutdown behaviour from the library's side.
//
// Arguments it understands: --fail (entry point returns 7), --content (puts a widget into the
// view), --close-when-shown (closes the window shortly after its first on-screen paint),
// --quit-when-shown (quits the QApplication instead), --work-at-detach (starts 150 ms of work
// when detached, which the engine must let finish), --leave-work-with-qt (when detached, leaves
// Qt a timer without a context object and a call posted to the QApplication, which no shutdown
// step reaches; each writes a line to standard error when it runs).
// It reports on standard output and on the channels "fake/entry", "fake/painted",
// "fake/destroyed", "fake/deferred-destroyed" and "fake/shutdown" (one message per step of the
// engine's shutdown: "detach", "work-finished", "view-destroyed", "release").
// Like the real application, it hangs something on the QApplication: a connection that its
// release takes off again (a run that skipped the release step would leave it connected, and
// "about-to-quit" would come after the shutdown).

#include "vaylo/app_entry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const VayloAppHost* g_host = nullptr;
bool g_closeWhenShown = false;
bool g_quitWhenShown = false;
bool g_workAtDetach = false;
bool g_leaveWorkWithQt = false;
bool g_working = false;
QObject* g_appObject = nullptr;  // lives from the entry point to the release step

void report(const char* channel, const std::string& text) {
    g_host->send_message(g_host->messenger, channel, reinterpret_cast<const uint8_t*>(text.data()),
                         text.size(), nullptr, nullptr);
}

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void shutdownStep(const std::string& step) {
    print("shutdown " + step);
    report("fake/shutdown", step);
}

class DeferredTracker : public QObject {
public:
    ~DeferredTracker() override { report("fake/deferred-destroyed", "yes"); }
};

class Content : public QWidget {
public:
    explicit Content(QWidget* view) : QWidget(view) {
        setGeometry(view->rect());
        // The host places the view in its window before showing it; nothing paints before that.
        view->installEventFilter(this);
    }

    ~Content() override {
        print("shows=" + std::to_string(m_shows));
        report("fake/destroyed", "yes");
        shutdownStep("view-destroyed");
        (new DeferredTracker)->deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::ParentChange)
            watchWindow();
        if (watched == m_watched && event->type() == QEvent::Show) {
            ++m_shows;
            print("window-shown");
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        watchWindow();
        QPainter(this).fillRect(rect(), QColor(30, 90, 160));
        const bool visible = window()->isVisible();
        print(std::string("paint visible=") + (visible ? "1" : "0"));
        report("fake/painted", visible ? "shown" : "hidden");
        if (visible && !m_geometryPrinted) {
            m_geometryPrinted = true;
            const QWidget* top = window();
            const QRect frame = top->frameGeometry();
            print("window " + std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                  std::to_string(top->width()) + " " + std::to_string(top->height()) + " dpi " +
                  std::to_string(qRound(top->screen()->logicalDotsPerInch())) + " title " +
                  top->windowTitle().toStdString());
            if (g_closeWhenShown) {
                QTimer::singleShot(200, this, [this] { window()->close(); });
            }
            if (g_quitWhenShown) {
                QTimer::singleShot(200, this, [] { QCoreApplication::quit(); });
            }
        }
    }

private:
    void watchWindow() {
        if (m_watched == window())
            return;
        if (m_watched != nullptr)
            m_watched->removeEventFilter(this);
        m_watched = window();
        m_watched->installEventFilter(this);
    }

    QPointer<QWidget> m_watched;
    int m_shows = 0;
    bool m_geometryPrinted = false;
};

void onDetach(void*) {
    shutdownStep("detach");
    if (g_workAtDetach) {
        g_working = true;
        QTimer::singleShot(150, g_appObject, [] {
            g_working = false;
            shutdownStep("work-finished");
        });
    }
    if (g_leaveWorkWithQt) {
        QTimer::singleShot(5, [] { std::fputs("late timer ran\n", stderr); });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { std::fputs("late call ran\n", stderr); },
            Qt::QueuedConnection);
    }
}

bool isBusy(void*) {
    return g_working;
}

void onRelease(void*) {
    shutdownStep("release");
    delete std::exchange(g_appObject, nullptr);
}

int start(const char* name, const VayloAppHost* host, int argc, const char* const* argv) {
    g_host = host;
    g_closeWhenShown = false;
    g_quitWhenShown = false;
    g_workAtDetach = false;
    g_leaveWorkWithQt = false;
    g_working = false;
    std::string entry = name;
    bool fail = false;
    bool content = false;
    print(std::string("entry ") + name + " argc=" + std::to_string(argc));
    for (int i = 0; i < argc; ++i) {
        entry += "\n";
        entry += argv[i];
        print("arg[" + std::to_string(i) + "]=" + argv[i]);
        fail = fail || std::strcmp(argv[i], "--fail") == 0;
        content = content || std::strcmp(argv[i], "--content") == 0;
        g_closeWhenShown = g_closeWhenShown || std::strcmp(argv[i], "--close-when-shown") == 0;
        g_quitWhenShown = g_quitWhenShown || std::strcmp(argv[i], "--quit-when-shown") == 0;
        g_workAtDetach = g_workAtDetach || std::strcmp(argv[i], "--work-at-detach") == 0;
        g_leaveWorkWithQt = g_leaveWorkWithQt || std::strcmp(argv[i], "--leave-work-with-qt") == 0;
    }
    if (argv[argc] != nullptr) {
        entry += "\n<argv not terminated>";
    }
    report("fake/entry", entry);
    if (fail) {
        return 7;
    }
    g_appObject = new QObject();
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, g_appObject,
                     [] { print("about-to-quit"); });
    const VayloAppShutdownHooks hooks{sizeof(VayloAppShutdownHooks), &onDetach, &isBusy, &onRelease,
                                      nullptr};
    host->set_shutdown_hooks(host->engine_data, &hooks);
    if (content) {
        new Content(static_cast<QWidget*>(host->view));
    }
    return 0;
}

}  // namespace

FAKE_EXPORT int vaylo_entry_main(const VayloAppHost* host, int argc, const char* const* argv) {
    return start("main", host, argc, argv);
}

FAKE_EXPORT int vaylo_entry_alternate(const VayloAppHost* host, int argc, const char* const* argv) {
    return start("alternate", host, argc, argv);
}
