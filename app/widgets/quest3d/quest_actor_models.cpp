/*
 * Turns battle moments into clip names and lunge parameters, finds each actor's model file among
 * override folders and packaged assets, parses it once per path through QuestModelCache, and makes
 * a private, fitted, animated copy for the stage. Loading runs in three steps: planQuestActor
 * picks the file and its packaged fallback, parseQuestModel reads it (or the cache already holds
 * it), and finishQuestActor hands it to makeQuestActor. That function clones the scene, measures
 * it with questVisualBounds, scales it into its slot and starts the first clip timed by the
 * one-shot table. Cached models are shared read-only; every actor gets its own nodes and
 * materials.
 */
#include "app/widgets/quest3d/quest_actor_models.h"

#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "app/widgets/quest3d/quest_asset_files_io.h"
#include "scene3d/mesh.h"
#include "scene3d/skin.h"
#include "toolkit/core/debug_log.h"

namespace vaylo {

using namespace scene3d;

// ----------------------------------------------------------------------------- moments

namespace {

bool isHeroStrike(const QString& m) {
    return m == "hero_attack" || m == "hero_spell" || m == "hero_miss";
}

}  // namespace

QString questClipForMoment(const QString& moment, const QString& modelId, bool isHero) {
    if (isHero) {
        if (isHeroStrike(moment))
            return modelId == "spark_sage_v2" ? "spell" : "attack";
        if (moment == "hero_talk")
            return "talk";
        if (moment == "hero_hit")
            return "hit";
        if (moment == "hero_victory")
            return "victory";
        if (moment == "hero_defeat")
            return "defeat";
        return "idle";
    }
    if (moment == "villain_attack" || moment == "villain_miss")
        return "attack";
    if (moment == "villain_hit")
        return "hit";
    if (moment == "villain_defeat")
        return "defeat";
    return "idle";
}

bool questIsHeroActionMoment(const QString& moment) {
    return isHeroStrike(moment);
}

bool questIsVillainActionMoment(const QString& moment) {
    return moment == "villain_attack" || moment == "villain_miss";
}

double questAttackStrengthFor(const QString& moment) {
    // A spell lunges at 0.42 and a miss at 0.22 of a full lunge; every other moment gets 1.
    if (moment == "hero_spell")
        return 0.42;
    if (moment == "hero_miss" || moment == "villain_miss")
        return 0.22;
    return 1.0;
}

bool questShouldMirror(const QString& modelId) {
    return modelId == "spark_sage_v2";
}

bool questShowsStrikeCue(const QString& moment) {
    return isHeroStrike(moment) || questIsVillainActionMoment(moment);
}

QuestHolderPose questHolderPose(double clock, int index, double baseX, double direction,
                                double strength, double loadedAt, double sway) {
    // t runs from 0 to 1 over the 0.72 s after loading, and sin(pi t) rises and falls back to 0,
    // so the lunge ends where it began. At 0.36 s, t = 0.5 and the lunge is 1; with direction -1
    // and strength 0.42, x sits 0.126 left of baseX and roll gains 0.0189.
    const double t = std::clamp((clock - loadedAt) / 0.72, 0.0, 1.0);
    const double lunge = (direction == 0 || t >= 1) ? 0.0 : std::sin(kPi * t);
    // The index offsets the phase so two holders do not bob in step.
    const double phase = clock * 2.4 + index * 1.35;
    QuestHolderPose pose;
    pose.x = baseX + direction * lunge * 0.3 * strength;
    pose.y = std::sin(phase) * 0.025 * sway;
    pose.roll = std::sin(0.7 * phase) * 0.015 * sway - direction * lunge * 0.045 * strength;
    return pose;
}

// ----------------------------------------------------------------------------- clips

double questOneShotDurationFor(const QString& clip) {
    if (clip == "attack")
        return 0.72;
    if (clip == "spell")
        return 0.86;
    if (clip == "hit")
        return 0.46;
    if (clip == "defeat" || clip == "victory")
        return 1.0;
    // 0 marks a looping clip, and questIsOneShotClip relies on that.
    return 0;
}

bool questIsOneShotClip(const QString& clip) {
    return questOneShotDurationFor(clip) > 0;
}

void configureQuestAnimationAction(AnimationAction& action, const QString& clip) {
    if (!questIsOneShotClip(clip)) {
        action.loop = AnimationAction::Loop::Repeat;
        action.repetitions = -1;
        action.timeScale = 1;
        return;
    }
    action.loop = AnimationAction::Loop::Once;
    action.repetitions = 1;
    // Holding the last frame keeps a finished attack or defeat from snapping to the bind pose.
    action.clampWhenFinished = true;
    // A 1.44 s attack clip gets timeScale 1.44 / 0.72 = 2, so it plays in the table's 0.72 s.
    const double length = action.clip().duration;
    // A zero-length clip has nothing to stretch; it ends at once either way.
    action.timeScale = length > 0 ? length / questOneShotDurationFor(clip) : 1;
}

// ----------------------------------------------------------------------------- sources

QString ResolvedQuestAsset::displayName() const {
    // An override file wins over the packaged path, both for the name and for the rigged test
    // below.
    const QString path = !filePath.isEmpty() ? filePath : assetPath;
    if (path.isEmpty())
        return "unknown";
    // QUrl drops any scheme, and the last path segment is the file name; a path ending in '/'
    // gives an empty segment and so "unknown".
    const QString segment = QUrl(path).path().section('/', -1);
    return segment.isEmpty() ? "unknown" : segment;
}

bool ResolvedQuestAsset::isRigged() const {
    return (!filePath.isEmpty() ? filePath : assetPath).contains("/rigged/");
}

std::optional<ResolvedQuestAsset> resolveQuestActorSource(
    const QString& modelId, const QString& clip, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged) {
    const QString idle = "animations/" + modelId + "_idle.glb";
    const QString rigged = "rigged/" + modelId + ".glb";
    QStringList candidates;
    // For the idle clip the clip file is the idle file, so it is not listed twice.
    if (clip != "idle")
        candidates << "animations/" + modelId + "_" + clip + ".glb";
    candidates << idle << rigged;
    for (const QString& relative : candidates) {
        // Each candidate tries the override folders, then the packaged asset, and the first hit
        // ends the search; so a packaged clip file beats an override of the idle file.
        if (auto file = resolveQuestAssetFilePath(relative, overrideFolders))
            return ResolvedQuestAsset{*file, {}};
        const QString asset = "quest_roll/meshy/" + relative;
        if (packaged && !packaged(asset).isEmpty())
            return ResolvedQuestAsset{{}, "assets/" + asset};
    }
    return std::nullopt;
}

// ----------------------------------------------------------------------------- bounds

void QuestBounds::expand(const Vec3& p) {
    // Starting from the +1e300 and -1e300 sentinels, the first point sets both corners.
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void QuestBounds::unite(const QuestBounds& o) {
    // Skipping empty boxes keeps their sentinels from stretching the union to ±1e300.
    if (!o.empty()) {
        expand(o.min);
        expand(o.max);
    }
}

namespace {

QuestBounds meshBounds(Node& model) {
    QuestBounds box;
    std::vector<Mat4> joints;
    model.traverse([&](Node& n) {
        if (n.kind() != Node::Kind::Mesh)
            return;
        auto& mesh = static_cast<Mesh&>(n);
        if (!mesh.geometry || mesh.geometry->vertexCount() == 0)
            return;
        const Geometry& g = *mesh.geometry;
        // Skinned meshes are measured vertex by vertex through the current joint matrices, so the
        // box follows the pose, not the bind geometry.
        if (mesh.skin && g.skinned()) {
            mesh.skin->computeJointMatrices(mesh.matrixWorld, joints);
            for (size_t i = 0; i < g.vertexCount(); ++i)
                box.expand(mesh.matrixWorld.transformPoint(skinnedPosition(g, i, joints)));
            return;
        }
        // Unskinned meshes use their local box: its 8 corners (bits 0, 1 and 2 of c pick low or
        // high per axis) are carried into world space, which keeps a rotated mesh covered.
        Vec3 lo, hi;
        g.boundsOf(lo, hi);
        for (int c = 0; c < 8; ++c) {
            box.expand(mesh.matrixWorld.transformPoint(
                {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}));
        }
    });
    return box;
}

QuestBounds boneBounds(Node& model) {
    // Bones are matched by case-insensitive substring, so "LeftUpperArm" counts through "arm";
    // each matching node adds its world position once.
    static const char* const kBones[] = {"armature", "hips", "spine", "neck", "head",
                                         "shoulder", "arm",  "hand",  "leg",  "foot"};
    QuestBounds box;
    model.traverse([&](Node& n) {
        const QString lower = QString::fromStdString(n.name).toLower();
        for (const char* bone : kBones) {
            if (lower.contains(QLatin1String(bone))) {
                box.expand(n.matrixWorld.translationPart());
                return;
            }
        }
    });
    return box;
}

}  // namespace

QuestBounds questVisualBounds(Node& model) {
    // Refreshes world matrices first, because both measures read matrixWorld.
    model.updateWorldMatrix(true, true);
    QuestBounds box = meshBounds(model);
    box.unite(boneBounds(model));
    return box;
}

FittedQuestActor fitQuestModel(const std::shared_ptr<Node>& model, bool mirror, double slotX,
                               double yaw) {
    const QuestBounds b = questVisualBounds(*model);
    const Vec3 size = b.size();
    // Sides under 0.1 count as 0.1, so a flat or empty model cannot blow the scale up.
    const double height = std::max(size.y, 0.1);
    const double width = std::max(size.x, 0.1);
    const double depth = std::max(size.z, 0.1);
    // A model 2 high, 0.5 wide and 0.4 deep gives min(0.49, 1.28, 1.6) = 0.49, so height limits it
    // to 0.98.
    const double s = std::min({0.98 / height, 0.64 / width, 0.64 / depth});
    model->scale = {mirror ? -s : s, s, s};
    // Measures again after scaling, so centring and grounding use the scaled, possibly mirrored
    // box: the centre goes over the holder origin in x and z, and the lowest point goes onto y =
    // 0.
    const QuestBounds b2 = questVisualBounds(*model);
    const Vec3 c = b2.center();
    model->position = {-c.x, b2.empty() ? 0.0 : -b2.min.y, -c.z};
    auto holder = std::make_shared<Node>();
    holder->position = {slotX, 0, 0};
    holder->setRotation({0, yaw, 0});
    holder->add(model);
    holder->updateWorldMatrix(false, true);
    const Vec3 fitted = b2.size();
    return {holder, s, fitted.x, fitted.y, fitted.z};
}

QString QuestStageDiagnostics::summary() const {
    return QStringLiteral("%1/%2 file=%3 anims=%4 tracks=%5/%6 scale=%7 slotX=%8 size=%9x%10x%11")
        .arg(actorName, clip, fileName)
        .arg(animationCount)
        .arg(anchoredTrackCount)
        .arg(trackCount)
        .arg(scale, 0, 'f', 3)
        .arg(slotX, 0, 'f', 2)
        .arg(width, 0, 'f', 2)
        .arg(height, 0, 'f', 2)
        .arg(depth, 0, 'f', 2);
}

LoadedQuestActor makeQuestActor(const Node& scene,
                                const std::vector<std::shared_ptr<AnimationClip>>& clips,
                                bool rigged, const QuestRoll3dActor& actor, const QString& clip,
                                const QString& fileName, bool isAction, bool mirror, double slotX,
                                double yaw, double strength, double clock) {
    auto model = cloneSkinned(scene);
    // A private copy: its own double-sided materials, so no two actors share one.
    model->traverse([](Node& n) {
        n.frustumCulled = false;
        if (n.kind() != Node::Kind::Mesh)
            return;
        for (auto& m : static_cast<Mesh&>(n).materials) {
            if (!m)
                continue;
            m = m->clone();
            m->side = Side::Double;
        }
    });
    // Clears the root's own transform, so the fit starts from the file's geometry alone.
    model->scale = {1, 1, 1};
    model->position = {0, 0, 0};
    model->quaternion = {};
    const FittedQuestActor fitted = fitQuestModel(model, mirror, slotX, yaw);

    LoadedQuestActor out;
    out.root = fitted.root;
    out.baseX = slotX;
    out.loadedAt = clock;
    // An acting actor lunges toward the other side: one at slotX >= 0 (0 included) moves by -1,
    // one on the left by +1.
    out.attackDirection = isAction ? (slotX >= 0 ? -1.0 : 1.0) : 0.0;
    out.attackStrength = strength;
    auto& d = out.diagnostics;
    d.actorName = actor.name;
    d.clip = clip;
    d.fileName = fileName;
    d.scale = fitted.scale;
    d.slotX = slotX;
    d.width = fitted.width;
    d.height = fitted.height;
    d.depth = fitted.depth;
    // Only unrigged files with clips get a mixer. Just the first clip plays, passed through
    // anchorRootMotion against this model; the diagnostics record the track counts before and
    // after.
    if (!rigged && !clips.empty()) {
        const auto& first = clips.front();
        auto anchored = std::make_shared<AnimationClip>(anchorRootMotion(*first, *model));
        out.mixer = std::make_unique<AnimationMixer>(model);
        auto& action = out.mixer->clipAction(anchored);
        configureQuestAnimationAction(action, clip);
        action.reset().play();
        d.animationCount = int(clips.size());
        d.trackCount = int(first->tracks.size());
        d.anchoredTrackCount = int(anchored->tracks.size());
    }
    return out;
}

// ----------------------------------------------------------------------------- loading

QuestParsedModel parseQuestModel(const QuestModelSource& source, QString* error) {
    std::optional<GltfLoadResult> loaded;
    // An override goes through the loader that can fall back to the packaged copy; otherwise the
    // packaged file is read directly and its error is kept.
    if (source.overridePath) {
        loaded = loadQuestGltfPreferringOverride(source.overridePath, source.packagedPath);
    } else if (!source.packagedPath.isEmpty()) {
        auto r = loadGlbFile(source.packagedPath);
        if (r)
            loaded = std::move(r);
        else if (error)
            *error = QString::fromStdString(r.error);
    }
    if (!loaded) {
        // A specific error from the packaged read is kept; only an empty one gets the generic
        // text.
        if (error && error->isEmpty())
            *error = QStringLiteral("the model could not be loaded");
        return nullptr;
    }
    return std::make_shared<const GltfLoadResult>(std::move(*loaded));
}

QFuture<QuestParsedModel> parseQuestModelInBackground(const QuestModelSource& source) {
    // The source is captured by value, so the pool thread reads its own copy.
    return QtConcurrent::run([source] { return parseQuestModel(source); });
}

QFuture<QuestParsedModel> QuestModelCache::load(const QuestModelSource& source,
                                                const Parser& parser) {
    const QString key = source.key();
    // A linear search returns the first entry with the key, finished or still in flight, so
    // simultaneous loads share one parse.
    for (const auto& [path, future] : m_models) {
        if (path == key)
            return future;
    }
    QFuture<QuestParsedModel> future = parser(source);
    m_models.emplace_back(key, future);
    return future;
}

QuestParsedModel QuestModelCache::find(const QString& path) const {
    for (const auto& [p, future] : m_models) {
        // Only a finished future with a result counts; a parse still running yields null here.
        if (p == path && future.isFinished() && future.resultCount() > 0)
            return future.result();
    }
    return nullptr;
}

void QuestModelCache::insert(const QString& path, QuestParsedModel model) {
    // Replaces any earlier entry for the path, whether in flight or failed, with a ready future.
    std::erase_if(m_models, [&](const auto& entry) { return entry.first == path; });
    m_models.emplace_back(path, QtFuture::makeReadyFuture(std::move(model)));
}

void QuestModelCache::forgetFailed(const QString& path) {
    std::erase_if(m_models, [&](const auto& entry) {
        // Entries still parsing are kept; a finished one with no result or a null result is
        // dropped, so the next load parses again.
        return entry.first == path && entry.second.isFinished() &&
               (entry.second.resultCount() == 0 || !entry.second.result());
    });
}

std::optional<QuestActorPlan> planQuestActor(
    const QuestActorRequest& request, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged) {
    const auto source =
        resolveQuestActorSource(request.actor.modelId, request.clip, overrideFolders, packaged);
    if (!source)
        return std::nullopt;
    // The packaged file of the chosen candidate, for an override that turns out broken.
    const QString relative =
        source->filePath.isEmpty()
            ? source->assetPath.mid(QStringLiteral("assets/").size())
            : "quest_roll/meshy/" + source->filePath.section("/assets/quest_roll/meshy/", -1);
    QuestActorPlan plan;
    plan.source = *source;
    // Without a packaged lookup the fallback path stays empty.
    plan.model.packagedPath = packaged ? packaged(relative) : QString();
    if (!source->filePath.isEmpty())
        plan.model.overridePath = source->filePath;
    return plan;
}

std::optional<LoadedQuestActor> finishQuestActor(const QuestActorPlan& plan,
                                                 const QuestParsedModel& model,
                                                 const QuestActorRequest& request,
                                                 const QString& parseError) {
    const std::string fail =
        "[Quest3d] " + (request.actor.name + "/" + request.clip).toStdString() + " failed: ";
    if (!model || !model->root) {
        debugPrint(fail + (parseError.isEmpty() ? std::string("the model could not be loaded")
                                                : parseError.toStdString()));
        return std::nullopt;
    }
    // Exceptions from cloning, fitting or animation setup become a logged failure and an empty
    // result.
    try {
        return makeQuestActor(*model->root, model->animations, plan.source.isRigged(),
                              request.actor, request.clip, plan.source.displayName(),
                              request.isAction, request.mirror, request.slotX, request.yaw,
                              request.strength, request.clock);
    } catch (const std::exception&) {
        debugPrint(fail + describe(std::current_exception()));
        return std::nullopt;
    }
}

std::optional<LoadedQuestActor> loadQuestActor(
    const QuestActorRequest& request, const QStringList& overrideFolders,
    const std::function<QString(const QString&)>& packaged, QuestModelCache& cache) {
    const auto plan = planQuestActor(request, overrideFolders, packaged);
    if (!plan)
        return std::nullopt;
    const QString key = plan->model.key();
    QString error;
    // On a cache hit the parse is skipped; a fresh parse is cached only when it produced a model,
    // so a failing file is read again next time.
    QuestParsedModel model = cache.find(key);
    if (!model) {
        model = parseQuestModel(plan->model, &error);
        if (model)
            cache.insert(key, model);
    }
    return finishQuestActor(*plan, model, request, error);
}

}  // namespace vaylo
