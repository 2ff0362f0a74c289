/*
 * Derives the paths of the engine's asset folder, ICU data file and application library from one
 * data folder.
 */
#include "engine_project.h"

#include "vaylo/engine.h"

EngineProject EngineProject::FromDataFolder(const std::wstring& data_folder) {
    EngineProject project;
    project.assets_path = data_folder + L"\\" + (L"" VAYLO_ENGINE_ASSET_FOLDER_NAME);
    project.icu_data_path = data_folder + L"\\icudtl.dat";
    project.app_library_path = data_folder + L"\\app.so";
    return project;
}
