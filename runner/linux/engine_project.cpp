/*
 * Builds the engine's start settings: fromDataFolder derives the three paths from a data folder,
 * readCommandLineArguments collects the arguments, and EngineProperties points the C struct at
 * that project's strings.
 */
#include "runner/linux/engine_project.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace vaylo::runner {

EngineProject EngineProject::fromDataFolder(const std::string& dataFolder,
                                            std::vector<std::string> arguments) {
    EngineProject project;
    project.assetsPath = dataFolder + "/" + VAYLO_ENGINE_ASSET_FOLDER_NAME;
    project.icuDataPath = dataFolder + "/icudtl.dat";
    project.appLibraryPath = dataFolder + "/app.so";
    project.arguments = std::move(arguments);
    return project;
}

EngineProperties::EngineProperties(const EngineProject& project) {
    for (const std::string& argument : project.arguments) {
        // These point into the project's strings, so the project must outlive this object and stay
        // unchanged while it is in use.
        m_argv.push_back(argument.c_str());
    }
    m_properties.struct_size = sizeof(VayloEngineProperties);
    m_properties.assets_path = project.assetsPath.c_str();
    m_properties.icu_data_path = project.icuDataPath.c_str();
    m_properties.app_library_path = project.appLibraryPath.c_str();
    m_properties.entrypoint = project.entrypoint.c_str();
    m_properties.entrypoint_argc = static_cast<int>(m_argv.size());
    // With no arguments, argc is 0 and argv is null rather than a pointer to an empty array.
    m_properties.entrypoint_argv = m_argv.empty() ? nullptr : m_argv.data();
}

std::string toUtf8Argument(const char* argument) {
    if (argument == nullptr) {
        return {};
    }
    const QByteArrayView bytes(argument);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // Decoding here only checks the bytes; invalid UTF-8 gives an empty text that keeps its place
    // in the list.
    if (decoder.hasError()) {
        return {};
    }
    return std::string(argument);
}

std::vector<std::string> readCommandLineArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    if (argv == nullptr) {
        return arguments;
    }
    // Index 0, the program path, is skipped.
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(toUtf8Argument(argv[i]));
    }
    return arguments;
}

}  // namespace vaylo::runner
