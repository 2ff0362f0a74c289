/*
 * Finds the executable's folder, first from the /proc/self/exe link and then from Qt's application
 * folder, and resolves relative paths against it.
 */
#include "engine/src/executable_paths.h"

#include <QCoreApplication>

#include <filesystem>
#include <system_error>

namespace vaylo::engine {

std::string executableDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return self.parent_path().string();
    }
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath().toStdString();
    }
    return {};
}

std::string resolveAgainstExecutable(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    const std::filesystem::path given(path);
    if (given.is_absolute()) {
        // lexically_normal drops "." and "dir/.." segments without touching the file system, so
        // symbolic links in the path stay unresolved.
        return given.lexically_normal().string();
    }
    return (std::filesystem::path(executableDirectory()) / given).lexically_normal().string();
}

}  // namespace vaylo::engine
