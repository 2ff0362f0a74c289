// The engine settings the runner hands to the engine library.
#pragma once

#include "vaylo/engine.h"

#include <string>
#include <vector>

namespace vaylo::runner {

// Paths relative to the executable's folder; the engine library resolves them.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string appLibraryPath;
    std::string entrypoint;  // empty: the application's "main"
    std::vector<std::string> arguments;

    static EngineProject fromDataFolder(const std::string& dataFolder,
                                        std::vector<std::string> arguments);
};

// Keeps the pointers of a project alive in the engine's C settings while it is created.
class EngineProperties {
public:
    explicit EngineProperties(const EngineProject& project);
    const VayloEngineProperties* get() const { return &m_properties; }

private:
    std::vector<const char*> m_argv;
    VayloEngineProperties m_properties{};
};

// A command-line argument as UTF-8: valid UTF-8 stays as it is; null or bytes that are not
// UTF-8 give an empty text, which keeps its place in the list.
std::string toUtf8Argument(const char* argument);

// The process's arguments less the program path.
std::vector<std::string> readCommandLineArguments(int argc, const char* const* argv);

}  // namespace vaylo::runner
