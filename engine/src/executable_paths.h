// Paths relative to the running executable.
#pragma once

#include <string>

namespace vaylo::engine {

// The folder of the running executable (UTF-8, no trailing separator).
std::string executableDirectory();

// An absolute path stays as it is; a relative one is taken from the executable's folder, never
// from the working directory. An empty path stays empty.
std::string resolveAgainstExecutable(const std::string& path);

}  // namespace vaylo::engine
