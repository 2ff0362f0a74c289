// The application library (data/app.so), loaded with the platform's loader. Once loaded, it stays
// mapped until the process ends, whatever becomes of this object: its static objects are destroyed
// when the process exits, not when the engine shuts down.
#pragma once

#include "vaylo/app_entry.h"

#include <string>

namespace vaylo::engine {

class AppLibrary {
public:
    AppLibrary() = default;
    AppLibrary(const AppLibrary&) = delete;
    AppLibrary& operator=(const AppLibrary&) = delete;
    ~AppLibrary();

    // Loads the library at an absolute path; false with error() set when it cannot be loaded.
    bool load(const std::string& path);
    // The entry point for a name ("" means "main"), or null with error() set.
    VayloAppEntryPoint entryPoint(const std::string& name);
    // Gives up the handle (entryPoint() then fails); the library's code stays mapped.
    void close();

    const std::string& error() const { return m_error; }

    static std::string entrySymbol(const std::string& name);

private:
    void* m_handle = nullptr;
    std::string m_error;
};

}  // namespace vaylo::engine
