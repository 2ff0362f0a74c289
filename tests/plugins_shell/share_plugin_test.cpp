/*
 * Tests the share plugin through test::callPlugin with a fake desktop whose URL opener and
 * clipboard record each call and answer with switchable flags. shareFiles is checked to save into
 * the first usable save folder, open the saved file, copy the text and report what it did. It is
 * also checked to pick a free " (2)" name instead of overwriting or writing through links and
 * folders. A share that cannot save fails with "save-failed", and leaves no partial file on a full
 * disk. Malformed or deeply nested calls get a single error reply, and sanitizeFileName is checked
 * to keep names inside the folder.
 */
#include "plugins/share/share_plugin.h"
#include "plugin_call.h"
#include "tests/support/tight_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vaylo::plugins {
namespace {

class SharePluginTest : public ::testing::Test {
protected:
    // Builds a plugin over the temporary home folder, with callbacks that write into this
    // fixture's vectors, so each test reads back what the plugin handed to the desktop.
    SharePlugin makePlugin() {
        SharePlugin::Desktop desktop;
        const QDir home(folder.path());
        // Three save folders, the first nested under Pictures. The first test expects its file in
        // that first folder, and the blocked test makes all three unusable before it expects
        // "save-failed".
        desktop.saveFolders = {home.filePath("Pictures/Vaylo"), home.filePath("Downloads"),
                               home.path()};
        // Returns handlerExists, so a test can switch the handler off. With it false, a share
        // answers status "unavailable" rather than success.
        desktop.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return handlerExists;
        };
        // Returns clipboardExists. With it false, shareText answers "unavailable" with textCopied
        // false.
        desktop.setClipboardText = [this](const QString& text) {
            clipboard.push_back(text);
            return clipboardExists;
        };
        return SharePlugin(desktop);
    }
    // One PNG file whose bytes go in as JSON binary, plus subject, text and a 1x1 origin
    // rectangle. Tests that want a bad origin replace that key.
    nlohmann::json fileArgs(const std::string& name, std::vector<std::uint8_t> bytes) {
        return {{"files",
                 {{{"bytes", nlohmann::json::binary(bytes)},
                   {"mimeType", "image/png"},
                   {"name", name}}}},
                {"subject", "Coin Flip · Vaylo"},
                {"text", "Coin Flip: HEADS"},
                {"origin", {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}}};
    }

    // Stands in for the user's home; the temporary folder and every saved card inside it go away
    // with the fixture.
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
    const QString saved = QDir(folder.path()).filePath("Pictures/Vaylo/vaylo-coin_flip.png");
    // The answer says what was done, for the app to tell the user.
    EXPECT_EQ(first.value(),
              (nlohmann::json{
                  {"status", "success"}, {"savedTo", saved.toStdString()}, {"textCopied", true}}));
    // Exactly one URL is opened, and it is the file URL of the saved copy, so the desktop gets the
    // saved file rather than the raw bytes.
    ASSERT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(saved)});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The three bytes {1, 2, 3} are written unchanged.
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02\x03"));
    EXPECT_EQ(clipboard, std::vector<QString>{"Coin Flip: HEADS"});

    // A second share of the same card keeps the first file.
    test::callPlugin(plugin, "shareFiles", fileArgs("vaylo-coin_flip.png", {4}));
    // The same name again gets " (2)" before the extension: "vaylo-coin_flip.png" becomes
    // "vaylo-coin_flip (2).png".
    EXPECT_EQ(opened.back(),
              QUrl::fromLocalFile(
                  QDir(folder.path()).filePath("Pictures/Vaylo/vaylo-coin_flip (2).png")));

    // No handler: the honest answer is "unavailable", not success.
    handlerExists = false;
    EXPECT_EQ(test::callPlugin(plugin, "shareFiles", fileArgs("a.png", {1})).value()["status"],
              "unavailable");
}

TEST_F(SharePluginTest, TextGoesToTheClipboard) {
    SharePlugin plugin = makePlugin();
    EXPECT_EQ(test::callPlugin(plugin, "shareText", {{"text", "hello"}, {"subject", "s"}}).value(),
              (nlohmann::json{{"status", "success"}, {"textCopied", true}}));
    EXPECT_EQ(clipboard, std::vector<QString>{"hello"});
    clipboardExists = false;
    EXPECT_EQ(test::callPlugin(plugin, "shareText", {{"text", "hello"}}).value(),
              (nlohmann::json{{"status", "unavailable"}, {"textCopied", false}}));
}

TEST_F(SharePluginTest, FailuresAreErrorsNotUnavailable) {
    SharePlugin::Desktop desktop;
    // A file where each save folder should be: saving cannot work anywhere.
    for (const char* name : {"Pictures", "Downloads", "home"}) {
        // A plain file named "Pictures", "Downloads" or "home" sits where a folder would have to
        // be created, so no save path under it can exist.
        QFile blocker(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        // Only the Pictures entry gets a subfolder appended, matching the shape of makePlugin's
        // first folder; the other two point at the blocker files themselves.
        desktop.saveFolders << blocker.fileName() + (name[0] == 'P' ? "/Vaylo" : "");
    }
    desktop.openUrl = [this](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    desktop.setClipboardText = [this](const QString& text) {
        clipboard.push_back(text);
        return true;
    };
    SharePlugin blockedPlugin(desktop);
    const MethodReply blocked =
        test::callPlugin(blockedPlugin, "shareFiles", fileArgs("a.png", {1}));
    EXPECT_FALSE(blocked.isOk());
    EXPECT_EQ(blocked.error().code, "save-failed");
    // A failed save hands nothing to the desktop.
    EXPECT_TRUE(opened.empty());
    // A fresh plugin with working folders, so the checks below fail on their arguments alone.
    SharePlugin plugin = makePlugin();

    // An empty files list is refused as bad arguments.
    EXPECT_EQ(
        test::callPlugin(plugin, "shareFiles", {{"files", nlohmann::json::array()}}).error().code,
        "bad-arguments");
    // bytes given as a string instead of binary is refused the same way.
    EXPECT_EQ(test::callPlugin(plugin, "shareFiles",
                               {{"files", {{{"bytes", "not bytes"}, {"name", "a.png"}}}}})
                  .error()
                  .code,
              "bad-arguments");
    // shareText without a text field is refused as bad arguments.
    EXPECT_EQ(test::callPlugin(plugin, "shareText", nlohmann::json::object()).error().code,
              "bad-arguments");
    // An unknown method name answers "unimplemented", not "bad-arguments".
    EXPECT_EQ(test::callPlugin(plugin, "share", nlohmann::json::object()).error().code,
              "unimplemented");
}

// A full disk (a small file system of its own, or a file-size limit in a child): the share is a
// "save-failed" error, the card saved before is untouched, nothing half-written stays, and once
// there is room the next share saves the whole picture.
TEST_F(SharePluginTest, AFullDiskSavesNothingAndLeavesEarlierCardsWhole) {
    test::runOnTightDisk([this](test::TightDisk& disk) {
        const QString place = disk.path("Pictures");
        SharePlugin::Desktop desktop;
        desktop.saveFolders = {place};
        desktop.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        desktop.setClipboardText = [](const QString&) { return true; };
        SharePlugin plugin(desktop);
        // 20,000 bytes of value 7. This is large enough that the filled disk cannot take another
        // copy.
        const std::vector<std::uint8_t> card(20000, 7);
        ASSERT_TRUE(test::callPlugin(plugin, "shareFiles", fileArgs("card.png", card)).isOk());
        // Snapshot of the one saved card, compared after the failed share.
        const QStringList before = QDir(place).entryList(QDir::Files);

        disk.fill();
        const MethodReply full = test::callPlugin(plugin, "shareFiles", fileArgs("card.png", card));
        ASSERT_FALSE(full.isOk());
        EXPECT_EQ(full.error().code, "save-failed");
        // The listing is unchanged, so the failed write removed whatever it had started.
        EXPECT_EQ(QDir(place).entryList(QDir::Files), before) << "nothing half-written is left";
        // Only the first, successful share opened a file.
        EXPECT_EQ(opened.size(), 1u);

        disk.free();
        const MethodReply roomy =
            test::callPlugin(plugin, "shareFiles", fileArgs("card.png", card));
        ASSERT_TRUE(roomy.isOk()) << roomy.error().message;
        // Every file left, the first card and the one saved after free(), holds all 20,000 bytes.
        for (const QString& name : QDir(place).entryList(QDir::Files)) {
            QFile saved(QDir(place).filePath(name));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.size(), qint64(card.size())) << name.toStdString();
        }
        // Two files: the first card and the retry. The failed attempt left none.
        EXPECT_EQ(QDir(place).entryList(QDir::Files).size(), 2);
    });
}

TEST_F(SharePluginTest, NothingOfTheCardsNameIsWrittenThrough) {
    SharePlugin plugin = makePlugin();
    const QDir saveFolder(QDir(folder.path()).filePath("Pictures/Vaylo"));
    ASSERT_TRUE(saveFolder.mkpath("."));
    const QString outside = QDir(folder.path()).filePath("outside.png");
    // A dangling link, a link to an existing file and a folder, each named like a card.
    ASSERT_TRUE(QFile::link(outside, saveFolder.filePath("a.png")));
    QFile target(QDir(folder.path()).filePath("kept.png"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("kept");
    target.close();
    // b.png is a link to kept.png, whose content "kept" must survive.
    ASSERT_TRUE(QFile::link(target.fileName(), saveFolder.filePath("b.png")));
    // c.png is a directory, so a file of that name cannot be created.
    ASSERT_TRUE(saveFolder.mkpath("c.png"));

    for (const char* name : {"a.png", "b.png", "c.png"}) {
        SCOPED_TRACE(name);
        const MethodReply reply = test::callPlugin(plugin, "shareFiles", fileArgs(name, {9, 9}));
        ASSERT_TRUE(reply.isOk()) << reply.error().message;
        // Each taken name is skipped for its " (2)" form, e.g. "b.png" becomes "b (2).png" next to
        // the link.
        const QString expected = saveFolder.filePath(QString(name).replace(".png", " (2).png"));
        EXPECT_EQ(opened.back(), QUrl::fromLocalFile(expected));
        QFile written(expected);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("\x09\x09"));
    }
    // The dangling link's target was never created.
    EXPECT_FALSE(QFileInfo::exists(outside));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("kept"));
}

// origin must be an object. A string, a number and an array are each refused for both methods.
TEST_F(SharePluginTest, ArgumentsAreWhatTheirTypesSay) {
    SharePlugin plugin = makePlugin();
    for (const nlohmann::json& origin :
         {nlohmann::json("here"), nlohmann::json(3), nlohmann::json::array({1, 2})}) {
        auto args = fileArgs("a.png", {1});
        args["origin"] = origin;
        EXPECT_EQ(test::callPlugin(plugin, "shareFiles", args).error().code, "bad-arguments");
        EXPECT_EQ(
            test::callPlugin(plugin, "shareText", {{"text", "t"}, {"origin", origin}}).error().code,
            "bad-arguments");
    }
    // No refused call reached the opener or the clipboard, so arguments are checked before any
    // side effect.
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(clipboard.empty());
}

TEST_F(SharePluginTest, DeeplyNestedCallGetsOneErrorReply) {
    SharePlugin plugin = makePlugin();
    // {"method": "shareText", "args": {"text": [[[... 100,000 levels ...]]]}}
    MethodBytes call{0xa2, 0x66, 'm', 'e',  't', 'h', 'o', 'd', 0x69, 's',  'h', 'a', 'r', 'e', 'T',
                     'e',  'x',  't', 0x64, 'a', 'r', 'g', 's', 0xa1, 0x64, 't', 'e', 'x', 't'};
    // The run of 100,000 repeated bytes builds the nesting the comment above describes.
    call.insert(call.end(), 100000, 0x81);
    call.push_back(0xf6);
    // Counts reply callbacks, to prove the plugin answers a deep call once and not once per level
    // or never.
    int answers = 0;
    std::optional<MethodReply> answer;
    // Goes through handleMessage with raw bytes instead of callPlugin, so decoding of the nested
    // call is part of the test.
    plugin.handleMessage(call, [&](const MethodBytes& reply) {
        ++answers;
        answer = decodeReply(reply);
    });
    EXPECT_EQ(answers, 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->isOk());
    // The failed call never reached the clipboard.
    EXPECT_TRUE(clipboard.empty());
}

// Each pair is input and expected result. Directory parts are dropped with both slash kinds,
// "../../.bashrc" loses its leading dot to "bashrc", spaces become underscores and "ü" is dropped.
// ".." and "" both fall back to "shared-file".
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
    // 300 characters are cut to 120.
    EXPECT_EQ(SharePlugin::sanitizeFileName(QString(300, 'a')).size(), 120);
}

}  // namespace
}  // namespace vaylo::plugins
