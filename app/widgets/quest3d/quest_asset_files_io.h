// Files for the quest's actor models that a player may drop beside the app to replace the packaged
// ones: "<folder>/assets/quest_roll/meshy/<relative>" in the application-support folder, then in
// the documents folder. Such files come from outside the app, so they are read under strict
// limits (see kQuestOverrideLimits); the packaged copies are read with the loader's defaults.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "scene3d/gltf_loader.h"

namespace vaylo {

// Caps for an override model: a .glb only (the loader refuses any URI), at most 8 MiB, 32
// joints per skin, 2000 nodes, 200000 vertices, 32 clips, 200000 keys and 4 megapixels of
// images.
scene3d::GlbLimits questOverrideLimits();

// The folders searched, in order: application support, then documents. A folder the system
// cannot name is left out.
QStringList questOverrideFolders();

// Full path of the first existing override for `relative` (e.g. "animations/key_imp_v2_idle.glb")
// in `folders`, or none. A relative name that is absolute or climbs out with ".." finds nothing.
std::optional<QString> resolveQuestAssetFilePath(
    const QString& relative, const QStringList& folders = questOverrideFolders());

// Loads an override model under questOverrideLimits(); none (with the reason in `error`) when the
// file cannot be read or breaks a limit.
std::optional<scene3d::GltfLoadResult> loadQuestGltfFromFile(const QString& path,
                                                             std::string* error = nullptr);

// Loads an override when there is one, else the packaged model. An override that breaks a limit
// or does not load is dropped with one warning naming the file and the reason, and the packaged
// model is loaded instead; none only when the model that was tried last fails too.
std::optional<scene3d::GltfLoadResult> loadQuestGltfPreferringOverride(
    const std::optional<QString>& overridePath, const QString& packagedPath);

}  // namespace vaylo
