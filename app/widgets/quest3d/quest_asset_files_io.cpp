/*
 * Finds and loads replacement actor models that sit outside the app, and falls back to the
 * packaged ones. A relative name must first pass as a plain path. It is then joined to each search
 * folder under the model subfolder, and the first existing file is used. Override files are parsed
 * with questOverrideLimits(), while the packaged file is parsed with the loader's own defaults.
 */
#include "app/widgets/quest3d/quest_asset_files_io.h"

#include "toolkit/core/debug_log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vaylo {

namespace {

const QString kModelFolder = QStringLiteral("/assets/quest_roll/meshy/");

// Rejects any name that could leave the model folder. "a/b.glb" passes, while "", "/x.glb",
// "..\\x", "c:x", "a//b" and "a/../b" fail through an absolute form, a backslash, a colon, an
// empty part or a dot part.
bool isPlainRelative(const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith('/') ||
        relative.contains('\\') || relative.contains(':')) {
        return false;
    }
    for (const QString& part : relative.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

}  // namespace

scene3d::GlbLimits questOverrideLimits() {
    scene3d::GlbLimits limits;
    limits.maxBytes = 8u * 1024 * 1024;
    limits.maxJoints = scene3d::kMaxSkinJoints;
    limits.maxNodes = 2000;
    limits.maxVertices = 200000;
    limits.maxAnimations = 32;
    limits.maxKeys = 200000;
    // This cap counts pixels, not bytes: 4 * 1024 * 1024 pixels is 2048 x 2048 for a square image.
    limits.maxImagePixels = 4u * 1024 * 1024;
    return limits;
}

QStringList questOverrideFolders() {
    QStringList folders;
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty())
            folders.push_back(folder);
    }
    return folders;
}

std::optional<QString> resolveQuestAssetFilePath(const QString& relative,
                                                 const QStringList& folders) {
    if (!isPlainRelative(relative))
        return std::nullopt;
    for (const QString& folder : folders) {
        const QString path = folder + kModelFolder + relative;
        const QFileInfo info(path);
        // A directory of that name does not count, and the search moves on to the next folder.
        if (info.exists() && info.isFile())
            return path;
    }
    return std::nullopt;
}

std::optional<scene3d::GltfLoadResult> loadQuestGltfFromFile(const QString& path,
                                                             std::string* error) {
    auto result = scene3d::loadGlbFile(path, questOverrideLimits());
    if (!result) {
        if (error)
            *error = result.error;
        return std::nullopt;
    }
    return result;
}

std::optional<scene3d::GltfLoadResult> loadQuestGltfPreferringOverride(
    const std::optional<QString>& overridePath, const QString& packagedPath) {
    if (overridePath) {
        std::string error;
        if (auto model = loadQuestGltfFromFile(*overridePath, &error))
            return model;
        // Only the file name is logged, not the full path of the folder it came from.
        debugPrint("[Quest3d] actor override " + QFileInfo(*overridePath).fileName().toStdString() +
                   " refused (" + error + "); using the packaged model");
    }
    // With no packaged path there is nothing left to try, so a refused override ends in none.
    if (packagedPath.isEmpty())
        return std::nullopt;
    auto packaged = scene3d::loadGlbFile(packagedPath);
    if (!packaged)
        return std::nullopt;
    return packaged;
}

}  // namespace vaylo
