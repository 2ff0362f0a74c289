// How the quest stage stages its actors: the clip each actor plays for a battle moment, where an
// actor's model comes from, and how a loaded model becomes a private, fitted, animated copy.
// GL-free; runs on the UI thread.
#pragma once

#include <QColor>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "scene3d/animation.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/node.h"

namespace vaylo {

struct QuestRoll3dActor {
    QString modelId;  // names the model files and the preview picture
    QString name;
    QString emoji;
    QColor accent;
};

// ---- battle moments

QString questClipForMoment(const QString& moment, const QString& modelId, bool isHero);
bool questIsHeroActionMoment(const QString& moment);
bool questIsVillainActionMoment(const QString& moment);
double questAttackStrengthFor(const QString& moment);
bool questShouldMirror(const QString& modelId);
bool questShowsStrikeCue(const QString& moment);

// Where a holder stands in a frame: the lunge toward the other actor for 0.72 s after the model
// loaded, a gentle bob and a roll; `sway` (0..1) scales the bob and the roll's sway, which die
// away while the room rests between moments.
struct QuestHolderPose {
    double x = 0;
    double y = 0;
    double roll = 0;
};
QuestHolderPose questHolderPose(double clock, int index, double baseX, double direction,
                                double strength, double loadedAt, double sway = 1.0);

// ---- clips

bool questIsOneShotClip(const QString& clip);
double questOneShotDurationFor(const QString& clip);  // 0 for looping clips
// One-shot clips play once in exactly their table duration and then hold their last frame;
// every other clip loops at its own speed.
void configureQuestAnimationAction(scene3d::AnimationAction& action, const QString& clip);

// ---- sources

struct ResolvedQuestAsset {
    QString filePath;   // an override file
    QString assetPath;  // a packaged asset, relative to the bundle's asset folder
    QString displayName() const;
    bool isRigged() const;
};

// Candidates: for "idle" the idle file then the rigged file; for any other clip the clip file,
// the idle file, the rigged file. An override of a candidate beats its packaged copy, and any
// copy of an earlier candidate beats every later one. `packaged` answers the packaged file of a
// relative name, or an empty string.
std::optional<ResolvedQuestAsset> resolveQuestActorSource(
    const QString& modelId, const QString& clip, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged);

// ---- fitting and loading

struct QuestBounds {
    scene3d::Vec3 min{1e300, 1e300, 1e300};
    scene3d::Vec3 max{-1e300, -1e300, -1e300};
    bool empty() const { return min.x > max.x; }
    void expand(const scene3d::Vec3& p);
    void unite(const QuestBounds& o);
    scene3d::Vec3 size() const { return empty() ? scene3d::Vec3{} : max - min; }
    scene3d::Vec3 center() const { return empty() ? scene3d::Vec3{} : (min + max) * 0.5; }
};
// The model's meshes (skinned ones as posed) united with its named bones' positions.
QuestBounds questVisualBounds(scene3d::Node& model);

struct FittedQuestActor {
    std::shared_ptr<scene3d::Node> root;  // the holder at the slot
    double scale = 1;
    double width = 0, height = 0, depth = 0;
};
// Scales the model into a box 0.64 wide and deep and 0.98 high (thin sides count as 0.1),
// mirrors it when asked, stands it on y = 0 centred on a new holder at (slotX, 0, 0) turned by yaw.
FittedQuestActor fitQuestModel(const std::shared_ptr<scene3d::Node>& model, bool mirror,
                               double slotX, double yaw);

struct QuestStageDiagnostics {
    QString actorName, clip, fileName;
    int animationCount = 0, trackCount = 0, anchoredTrackCount = 0;
    double scale = 0, slotX = 0, width = 0, height = 0, depth = 0;
    QString summary() const;
};

struct LoadedQuestActor {
    std::shared_ptr<scene3d::Node> root;
    std::unique_ptr<scene3d::AnimationMixer> mixer;  // null without a usable clip
    QuestStageDiagnostics diagnostics;
    double baseX = 0;
    double attackDirection = 0;  // +1 / -1 toward the other actor while acting, else 0
    double attackStrength = 1;
    double loadedAt = 0;
};

// Turns a loaded scene into the stage's private copy and starts its first clip. `rigged` drops
// the file's clips (a rigged file is shown in its bind pose).
LoadedQuestActor makeQuestActor(const scene3d::Node& scene,
                                const std::vector<std::shared_ptr<scene3d::AnimationClip>>& clips,
                                bool rigged, const QuestRoll3dActor& actor, const QString& clip,
                                const QString& fileName, bool isAction, bool mirror, double slotX,
                                double yaw, double strength, double clock);

// Where a chosen model is read from: an override file, with the packaged copy of the same name
// to fall back on, or the packaged file alone. `key()` names the model in the cache.
struct QuestModelSource {
    std::optional<QString> overridePath;
    QString packagedPath;
    QString key() const { return overridePath ? *overridePath : packagedPath; }
};

// A parsed model, shared read-only by every actor made from it; null when it could not be read.
using QuestParsedModel = std::shared_ptr<const scene3d::GltfLoadResult>;

// Reads and parses a model (an override under its strict limits, falling back to the packaged
// copy with one warning). Touches nothing else, so it runs on any thread.
QuestParsedModel parseQuestModel(const QuestModelSource& source, QString* error = nullptr);

// Parses on a pool thread.
QFuture<QuestParsedModel> parseQuestModelInBackground(const QuestModelSource& source);

// Parsed models by path, so replaying a moment does not parse its file again; a parse in flight
// is shared by every load that asks for the same path meanwhile. Entries are never posed: every
// actor is a private copy. A failed parse is not kept, so the next load tries again.
// UI thread only.
class QuestModelCache {
public:
    using Parser = std::function<QFuture<QuestParsedModel>(const QuestModelSource&)>;

    // The cached model, the parse in flight, or a new parse by `parser`.
    QFuture<QuestParsedModel> load(const QuestModelSource& source, const Parser& parser);
    // A finished, usable model, or null.
    QuestParsedModel find(const QString& path) const;
    void insert(const QString& path, QuestParsedModel model);
    // Drops the entry of `path` when its parse ended without a model.
    void forgetFailed(const QString& path);
    void clear() { m_models.clear(); }
    size_t size() const { return m_models.size(); }

private:
    std::vector<std::pair<QString, QFuture<QuestParsedModel>>> m_models;
};

struct QuestActorRequest {
    QuestRoll3dActor actor;
    QString clip;
    bool isAction = false;
    bool mirror = false;
    double slotX = 0;
    double yaw = 0;
    double strength = 1;
    double clock = 0;  // the stage clock when the model is ready: the actor's "loaded at"
};

// The file chosen for an actor's clip, found by the lookups (UI thread; they are quick existence
// checks). None when no candidate file exists.
struct QuestActorPlan {
    ResolvedQuestAsset source;
    QuestModelSource model;
};
std::optional<QuestActorPlan> planQuestActor(
    const QuestActorRequest& request, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged);

// Makes the actor from its parsed model; none (with the line "<name>/<clip> failed: <reason>")
// when the model is null or cannot be prepared.
std::optional<LoadedQuestActor> finishQuestActor(const QuestActorPlan& plan,
                                                 const QuestParsedModel& model,
                                                 const QuestActorRequest& request,
                                                 const QString& parseError = {});

// Finds, loads (through the cache, parsing on this thread) and prepares one actor. None when no
// candidate file exists or the chosen file cannot be loaded; a broken override falls back to the
// packaged copy of the same candidate with one warning.
std::optional<LoadedQuestActor> loadQuestActor(
    const QuestActorRequest& request, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged, QuestModelCache& cache);

}  // namespace vaylo
