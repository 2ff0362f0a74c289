// Font reloading against a fontconfig set-up of its own: one folder the test fills.

#include "engine_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const char* const kFonts = "/usr/share/fonts/truetype/dejavu/";
QTemporaryDir* g_root = nullptr;

QString fontFolder() {
    return g_root->path() + "/fonts";
}

TEST(SystemFonts, ReloadFindsFontsInstalledWhileRunningAndKeepsApplicationFonts) {
    ASSERT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
    ASSERT_FALSE(QFontDatabase::families().contains("DejaVu Serif"));
    const int appFont = QFontDatabase::addApplicationFont(QString(kFonts) + "DejaVuSansMono.ttf");
    ASSERT_GE(appFont, 0);

    // fontconfig compares whole seconds: the folder must change in a later second than the one
    // its configuration was read in (at the first query above, so no later than `read`). A clock
    // granularity, not a settle: the wait ends as the next second begins, and the folder's time
    // is then set to that second, whatever the file system's own clock says.
    const std::time_t read = std::time(nullptr);
    while (std::time(nullptr) <= read)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(
        QFile::copy(QString(kFonts) + "DejaVuSerif.ttf", fontFolder() + "/DejaVuSerif.ttf"));
    const struct timespec changed[2] = {{std::time(nullptr), 0}, {std::time(nullptr), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(fontFolder()).constData(), changed, 0), 0);
    EXPECT_FALSE(QFontDatabase::families().contains("DejaVu Serif")) << "not before a reload";

    VayloEngineRef engine = vaylo::engine::test::createEngine({});
    ASSERT_NE(engine, nullptr);
    VayloEngineReloadSystemFonts(engine);
    VayloEngineDestroy(engine);

    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Serif"));
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans Mono"));
}

}  // namespace

int main(int argc, char** argv) {
    // fontconfig reads its configuration once, before the first font query.
    QTemporaryDir root;
    g_root = &root;
    std::filesystem::create_directories(fontFolder().toStdString());
    QFile::copy(QString(kFonts) + "DejaVuSans.ttf", fontFolder() + "/DejaVuSans.ttf");
    QFile config(root.path() + "/fonts.conf");
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir>"
                                "<cachedir>%2/cache</cachedir></fontconfig>\n")
                     .arg(fontFolder(), root.path())
                     .toUtf8());
    config.close();
    setenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit().constData(), 1);

    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
