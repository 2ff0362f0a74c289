#include "plugins/share/share_plugin.h"
#include "plugin_call.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vaylo::plugins {
namespace {

class SharePluginTest : public ::testing::Test {
protected:
    SharePlugin makePlugin() {
        SharePlugin::Desktop desktop;
        desktop.saveFolder = QDir(folder.path()).filePath("Pictures/Vaylo");
        desktop.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return handlerExists;
        };
        desktop.setClipboardText = [this](const QString& text) {
            clipboard.push_back(text);
            return clipboardExists;
        };
        return SharePlugin(desktop);
    }
    nlohmann::json fileArgs(const std::string& name, std::vector<std::uint8_t> bytes) {
        return {{"files",
                 {{{"bytes", nlohmann::json::binary(bytes)},
                   {"mimeType", "image/png"},
                   {"name", name}}}},
                {"subject", "Coin Flip · Vaylo"},
                {"text", "Coin Flip: HEADS"},
                {"origin", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}};
    }

    QTemporaryDir folder;
    std::vector<QUrl> opened;
    std::vector<QString> clipboard;
    bool handlerExists = true;
    bool clipboardExists = true;
};

TEST_F(SharePluginTest, SavesHandsOverAndCopiesTheText) {
    SharePlugin plugin = makePlugin();
    const MethodReply first =
        test::callPlugin(plugin, "shareFiles", fileArgs("vaylo-coin_flip.png", {1, 2, 3}));
    ASSERT_TRUE(first.isOk()) << first.error().message;
    EXPECT_EQ(first.value(), "success");
    const QString saved = QDir(folder.path()).filePath("Pictures/Vaylo/vaylo-coin_flip.png");
    ASSERT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(saved)});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02\x03"));
    EXPECT_EQ(clipboard, std::vector<QString>{"Coin Flip: HEADS"});

    // A second share of the same card keeps the first file.
    test::callPlugin(plugin, "shareFiles", fileArgs("vaylo-coin_flip.png", {4}));
    EXPECT_EQ(opened.back(),
              QUrl::fromLocalFile(
                  QDir(folder.path()).filePath("Pictures/Vaylo/vaylo-coin_flip (2).png")));

    // No handler: the honest answer is "unavailable", not success.
    handlerExists = false;
    EXPECT_EQ(test::callPlugin(plugin, "shareFiles", fileArgs("a.png", {1})).value(),
              "unavailable");
}

TEST_F(SharePluginTest, TextGoesToTheClipboard) {
    SharePlugin plugin = makePlugin();
    EXPECT_EQ(test::callPlugin(plugin, "shareText", {{"text", "hello"}, {"subject", "s"}}).value(),
              "success");
    EXPECT_EQ(clipboard, std::vector<QString>{"hello"});
    clipboardExists = false;
    EXPECT_EQ(test::callPlugin(plugin, "shareText", {{"text", "hello"}}).value(), "unavailable");
}

TEST_F(SharePluginTest, FailuresAreErrorsNotUnavailable) {
    SharePlugin plugin = makePlugin();
    // A file where the save folder should be: saving cannot work.
    QFile blocker(QDir(folder.path()).filePath("Pictures"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const MethodReply blocked = test::callPlugin(plugin, "shareFiles", fileArgs("a.png", {1}));
    EXPECT_FALSE(blocked.isOk());
    EXPECT_EQ(blocked.error().code, "save-failed");
    EXPECT_TRUE(opened.empty());

    EXPECT_EQ(
        test::callPlugin(plugin, "shareFiles", {{"files", nlohmann::json::array()}}).error().code,
        "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "shareFiles",
                               {{"files", {{{"bytes", "not bytes"}, {"name", "a.png"}}}}})
                  .error()
                  .code,
              "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "shareText", nlohmann::json::object()).error().code,
              "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "share", nlohmann::json::object()).error().code,
              "unimplemented");
}

TEST(SharePluginNamesTest, FileNamesStayInTheSaveFolder) {
    const std::vector<std::pair<QString, QString>> names = {
        {"vaylo-coin_flip.png", "vaylo-coin_flip.png"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\evil.exe", "evil.exe"},
        {"my card ü.png", "my_card_.png"},
        {"..", "shared-file"},
        {"", "shared-file"},
    };
    for (const auto& [name, clean] : names)
        EXPECT_EQ(SharePlugin::sanitizeFileName(name), clean) << name.toStdString();
    EXPECT_EQ(SharePlugin::sanitizeFileName(QString(300, 'a')).size(), 120);
}

}  // namespace
}  // namespace vaylo::plugins
