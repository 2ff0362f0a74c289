// vaylo: creates the hidden window, starts the engine from the folder data beside the executable
// with the command-line arguments, and shows the window at the engine's first frame.

#include "runner/linux/accessibility_bus.h"
#include "runner/linux/engine_project.h"
#include "runner/linux/engine_window.h"
#include "runner/linux/font_warm_up.h"
#include "runner/linux/quit_signals.h"

#include <QApplication>

#include <csignal>
#include <memory>

int main(int argc, char** argv) {
    // Read before QApplication takes its own options out of argv.
    std::vector<std::string> arguments = vaylo::runner::readCommandLineArguments(argc, argv);

    // Before the QApplication: no other thread reads the environment yet.
    const bool noSessionBus = vaylo::runner::pointAccessibilityAwayFromAMissingSessionBus();

    // This program owns the QApplication for the whole run; the engine uses it.
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (noSessionBus)
        vaylo::runner::createAccessibilityBridgeAndRestoreEnvironment();
    // Declared after the QApplication, so it ends before it.
    const vaylo::runner::FontDatabaseWarmUp fonts;

    auto project = vaylo::runner::EngineProject::fromDataFolder("data", std::move(arguments));
    auto window = std::make_unique<vaylo::runner::EngineWindow>(std::move(project));
    // A logout's SIGTERM, a terminal's SIGINT and the SIGHUP of a terminal that closes close the
    // window like its close button, so the application is shut down in order and the program
    // exits with 0. Once this object is gone they are ignored, to the end of the process.
    const vaylo::runner::QuitSignals quitSignals({SIGTERM, SIGINT, SIGHUP}, [&window](int) {
        if (window)
            window->close();
    });
    if (!window->open(QStringLiteral("Vaylo"), QPoint(10, 10), QSize(1280, 720))) {
        window.reset();
        return 1;
    }
    window->setQuitWhenClosed(true);
    QApplication::exec();
    // The engine shuts the application down here, after the loop: nothing the application left
    // pending runs once it is released.
    window.reset();
    return 0;
}
