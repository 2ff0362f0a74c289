/*
 * Counts live engines and, when the process has no QCoreApplication yet, creates a QApplication on
 * the first acquire and deletes it when the count drops back to zero. A QApplication the host
 * already made is only used, never deleted, because g_ownedApplication stays null for it.
 */
#include "engine/src/application_owner.h"

#include "engine/src/executable_paths.h"

#include <QApplication>

#include <filesystem>
#include <string>

namespace vaylo::engine {

namespace {
int g_engines = 0;
QApplication* g_ownedApplication = nullptr;
// QApplication keeps references to its argc and argv for its whole life.
int g_argc = 1;
std::string g_programName;
char* g_argv[2] = {nullptr, nullptr};
}  // namespace

bool acquireApplication() {
    QCoreApplication* existing = QCoreApplication::instance();
    if (existing != nullptr && qobject_cast<QApplication*>(existing) == nullptr) {
        return false;
    }
    if (existing == nullptr) {
        g_programName = (std::filesystem::path(executableDirectory()) / "vaylo").string();
        g_argv[0] = g_programName.data();
        g_argc = 1;
        g_ownedApplication = new QApplication(g_argc, g_argv);
    }
    ++g_engines;
    return true;
}

void releaseApplication() {
    // The positive-count check keeps an unmatched release from driving the count below zero.
    if (g_engines > 0 && --g_engines == 0 && g_ownedApplication != nullptr) {
        delete g_ownedApplication;
        g_ownedApplication = nullptr;
    }
}

}  // namespace vaylo::engine
