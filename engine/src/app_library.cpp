#include "engine/src/app_library.h"

#include <dlfcn.h>

namespace vaylo::engine {

namespace {
std::string lastLoaderError(const std::string& fallback) {
    const char* message = dlerror();
    return message != nullptr ? std::string(message) : fallback;
}
}  // namespace

AppLibrary::~AppLibrary() {
    close();
}

bool AppLibrary::load(const std::string& path) {
    close();
    // The path is always absolute here, so the loader's search path plays no part.
    // RTLD_NODELETE: the library's code stays mapped until the process ends. Qt keeps pieces of
    // the application that no shutdown step can reach (a timer without a context object, a
    // functor posted to a longer-lived object, a slot object the event dispatcher deletes when the
    // QApplication goes); each of them runs or is destroyed through the library's code, at any
    // time up to the end of the process.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_handle == nullptr) {
        m_error = lastLoaderError("cannot load " + path);
        return false;
    }
    m_error.clear();
    return true;
}

std::string AppLibrary::entrySymbol(const std::string& name) {
    return std::string(VAYLO_APP_ENTRY_PREFIX) + (name.empty() ? std::string("main") : name);
}

VayloAppEntryPoint AppLibrary::entryPoint(const std::string& name) {
    if (m_handle == nullptr) {
        m_error = "the application library is not loaded";
        return nullptr;
    }
    const std::string symbol = entrySymbol(name);
    dlerror();
    void* address = dlsym(m_handle, symbol.c_str());
    if (address == nullptr) {
        m_error = lastLoaderError("no entry point " + symbol);
        return nullptr;
    }
    return reinterpret_cast<VayloAppEntryPoint>(address);
}

void AppLibrary::close() {
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

}  // namespace vaylo::engine
