#pragma once

#include <string>
#include <vector>

// The engine settings the runner hands to the engine library. Settings not listed here stay at
// the engine's defaults.
struct EngineProject {
    std::wstring assets_path;
    std::wstring icu_data_path;
    std::wstring app_library_path;
    std::string entrypoint;  // empty: the application's "main"
    std::vector<std::string> entrypoint_arguments;

    // The engine's files inside data_folder (the folder "data" beside the executable).
    static EngineProject FromDataFolder(const std::wstring& data_folder);
};
