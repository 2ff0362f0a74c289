/*
 * Tests resolveQuestAssetFilePath, which looks for a relative path under assets/quest_roll/meshy/
 * in each folder, the earlier folder winning, and refuses names with "..", an empty segment, an
 * absolute path or nothing at all. It also tests loadQuestGltfFromFile, which refuses non-.glb,
 * oversized and truncated files with a reason. loadQuestGltfPreferringOverride falls back to the
 * packaged model with one log line, or fails when no packaged path is given.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/widgets/quest3d/quest_asset_files_io.h"
#include "toolkit/core/debug_log.h"

using namespace vaylo;

namespace {

// A real packaged clip, used both as a valid override and as the fallback.
const QString kPackaged =
    QStringLiteral(VAYLO_SOURCE_ASSETS "/quest_roll/meshy/animations/key_imp_v2_idle.glb");

// Writes bytes at folder/assets/quest_roll/meshy/relative, creating parent folders. A failed open
// stops only this helper, not the calling test.
void put(const QString& folder, const QString& relative, const QByteArray& bytes) {
    const QString path = folder + "/assets/quest_roll/meshy/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// EXPECT rather than ASSERT, because this helper returns a value. A failure is recorded and an
// empty array comes back, which the caller then asserts against.
QByteArray packagedBytes() {
    QFile f(kPackaged);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

}  // namespace

TEST(QuestAssetFiles, LookupOrderAndUnsafeNames) {
    QTemporaryDir support, documents;
    const QStringList folders{support.path(), documents.path()};
    const QString rel = "animations/key_imp_v2_idle.glb";
    // Nothing is written yet, so neither folder resolves.
    EXPECT_FALSE(resolveQuestAssetFilePath(rel, folders));

    put(documents.path(), rel, "doc");
    EXPECT_EQ(resolveQuestAssetFilePath(rel, folders).value_or(""),
              documents.path() + "/assets/quest_roll/meshy/" + rel);
    put(support.path(), rel, "support");  // application support wins over documents
    EXPECT_EQ(resolveQuestAssetFilePath(rel, folders).value_or(""),
              support.path() + "/assets/quest_roll/meshy/" + rel);
    // A folder that could not be named is simply absent.
    EXPECT_TRUE(resolveQuestAssetFilePath(rel, {documents.path()}));

    // secret.glb really exists, so each refusal below comes from the name itself and not from a
    // missing file.
    put(support.path(), "secret.glb", "x");
    for (const QString& bad :
         {QString("../secret.glb"), QString("animations/../../meshy/secret.glb"),
          support.path() + "/assets/quest_roll/meshy/secret.glb", QString(""),
          QString("animations//key_imp_v2_idle.glb")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(resolveQuestAssetFilePath(bad, folders));
    }
}

TEST(QuestAssetFiles, OverridesAreReadUnderLimitsAndFallBackToThePackagedModel) {
    QTemporaryDir support;
    const QByteArray good = packagedBytes();
    ASSERT_FALSE(good.isEmpty());

    // A valid override is used as it is.
    put(support.path(), "ok.glb", good);
    // With an empty packaged path, success shows the override alone was loaded.
    auto ok = loadQuestGltfPreferringOverride(support.path() + "/assets/quest_roll/meshy/ok.glb",
                                              QString());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->animations.size(), 1u);

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // The third column is a substring the error text must contain.
    const Case cases[] = {
        {"not a .glb", "{\"asset\":{\"version\":\"2.0\"}}", "not a .glb"},
        {"too large", QByteArray(9 * 1024 * 1024, 'g'), "too large"},
        {"truncated", good.left(good.size() / 2), "length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(support.path(), "bad.glb", c.bytes);
        const QString path = support.path() + "/assets/quest_roll/meshy/bad.glb";
        std::string error;
        EXPECT_FALSE(loadQuestGltfFromFile(path, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Falls back to the packaged actor instead of leaving the stage without one, and says
        // why in one line.
        ScopedDebugLogCapture log;
        auto fallback = loadQuestGltfPreferringOverride(path, kPackaged);
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->animations.size(), 1u);
        // Exactly one line, naming the file and repeating the loader's error.
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"[Quest3d] actor override bad.glb refused (" + error +
                                           "); using the packaged model"});
        // With no packaged path there is nothing to fall back to, so the load fails.
        EXPECT_FALSE(loadQuestGltfPreferringOverride(path, QString()));
    }
    // The joint limit allows at least the 16 joints the rigged actors use, and no more than the
    // skinning code supports.
    EXPECT_GE(questOverrideLimits().maxJoints, 16);
    EXPECT_LE(questOverrideLimits().maxJoints, vaylo::scene3d::kMaxSkinJoints);
}
