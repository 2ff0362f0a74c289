// The app's channel clients against the real plug-in handlers, wired in-process: both sides
// must agree on method names, arguments and answers.
#include "app/services/channel_audio_player.h"
#include "app/services/share_card_service.h"
#include "app/services/share_sheet.h"
#include "plugins/audio/audio_plugin.h"
#include "plugins/share/share_plugin.h"
#include "tests/support/child_checks.h"
#include "tests/toolkit_base/coro_harness.h"

#include <vaylo/plugin_names.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using test::runTask;

class ChannelRoundTripTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder, opened and clipboard exist before share's
    // constructor reads folder.path() or its lambdas record into them.
    ChannelRoundTripTest()
        : audio(QStringLiteral(VAYLO_SOURCE_ASSETS),
                plugins::AudioPlugin::libraryBackend(VAYLO_AUDIO_BACKEND_LIBRARY)),
          share(plugins::SharePlugin::Desktop{{QDir(folder.path()).filePath("Vaylo")},
                                              [this](const QUrl& url) {
                                                  // Records the URL instead of opening it, and reports
                                                  // success.
                                                  opened.push_back(url);
                                                  return true;
                                              },
                                              [this](const QString& text) {
                                                  clipboard.push_back(text);
                                                  return true;
                                              }}),
          client([this](const std::string& channel, const MethodBytes& message,
                        ChannelClient::ReplyCallback reply) {
              // Copies the client's callback into the form the plug-ins take, so an answer given
              // later still reaches it.
              const auto forward = [reply](const MethodBytes& bytes) { reply(bytes); };
              if (channel == VAYLO_CHANNEL_AUDIO)
                  audio.handleMessage(message, forward);
              else if (channel == VAYLO_CHANNEL_SHARE)
                  share.handleMessage(message, forward);
              else
                  reply({});
          }) {}

    QTemporaryDir folder;
    std::vector<QUrl> opened;
    std::vector<QString> clipboard;
    plugins::AudioPlugin audio;
    plugins::SharePlugin share;
    ChannelClient client;
};

TEST_F(ChannelRoundTripTest, AudioPlayerSpeaksThePluginsProtocol) {
    ChannelAudioPlayer player("sfx-1", &client);
    // The first call creates the player in the plug-in.
    EXPECT_EQ(runTask(player.state()), AudioPlayerState::stopped);
    runTask(player.setVolume(0.5));
    runTask(player.setReleaseMode(AudioReleaseMode::stop));
    runTask(player.seek(0));
    runTask(player.stop());
    try {
        // The client turns the plug-in's error reply into a thrown ChannelError that carries the
        // same code.
        runTask(player.play("../outside.mp3"));
        ADD_FAILURE() << "an asset outside the folder must be refused";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.code(), "invalid-asset");
    }
    runTask(player.release());
    runTask(player.release());  // nothing left to release
}

TEST_F(ChannelRoundTripTest, ShareSheetSpeaksThePluginsProtocol) {
    ChannelShareSheet sheet(&client);
    // The fields are the bytes, the MIME type and the file name to save under.
    std::vector<ShareFile> files{{QByteArray("png-bytes"), "image/png", "vaylo-coin_flip.png"}};
    const ShareReceipt receipt = runTask(
        sheet.shareFiles(files, "Coin Flip · Vaylo", "Coin Flip: HEADS", QRectF(1, 2, 3, 4)));
    EXPECT_EQ(receipt.status, ShareStatus::success);
    // Saved into the first configured place, the Vaylo folder inside the temporary directory.
    EXPECT_EQ(receipt.savedTo, QDir(folder.path()).filePath("Vaylo/vaylo-coin_flip.png"));
    EXPECT_TRUE(receipt.textCopied);
    QFile saved(QDir(folder.path()).filePath("Vaylo/vaylo-coin_flip.png"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "png-bytes");
    const ShareReceipt text = runTask(sheet.shareText("just text", "s", QRectF()));
    EXPECT_EQ(text.status, ShareStatus::success);
    // A text-only share saves nothing and only copies the text.
    EXPECT_TRUE(text.savedTo.isEmpty());
    EXPECT_TRUE(text.textCopied);
    // For shareFiles the copied text is the third argument, not the title. For shareText it is the
    // first argument.
    EXPECT_EQ(clipboard, (std::vector<QString>{"Coin Flip: HEADS", "just text"}));
}

TEST(ShareReceipts, PlainStatusesAndMapsAreReadStrictly) {
    // A bare string is read as a status alone. A map may add savedTo and textCopied.
    EXPECT_EQ(ChannelShareSheet::parseReceipt("dismissed").status, ShareStatus::dismissed);
    const ShareReceipt full = ChannelShareSheet::parseReceipt(
        {{"status", "success"}, {"savedTo", "/home/u/Pictures/Vaylo/a.png"}, {"textCopied", true}});
    EXPECT_EQ(full.status, ShareStatus::success);
    EXPECT_EQ(full.savedTo, "/home/u/Pictures/Vaylo/a.png");
    EXPECT_TRUE(full.textCopied);
    // Refused: an unknown status word, a value that is neither a string nor a map, a map without a
    // status, and fields of the wrong type.
    for (const nlohmann::json& bad :
         {nlohmann::json("shared"), nlohmann::json(3), nlohmann::json::object(),
          nlohmann::json{{"status", "success"}, {"savedTo", 5}},
          nlohmann::json{{"status", "success"}, {"textCopied", "yes"}}})
        EXPECT_THROW(ChannelShareSheet::parseReceipt(bad), ChannelError) << bad.dump();
}

// The whole share of a card on a desktop: the service, the channel and the real plug-in, over a
// home whose places are made unwritable with something of the wrong kind in their place or a
// read-only folder.
TEST(ShareCardOnTheDesktopTest, ThePictureGoesToTheFirstPlaceThatCanBeWrittenAndFailuresAreSaid) {
    // Makes a place unwritable: `file` puts a plain file where the folder should be, and
    // `readOnly` makes a folder with no write right.
    enum Block { none, file, readOnly };
    struct Row {
        const char* name;
        Block pictures, downloads, home;
        // An empty string means the home folder itself, as in the row where Pictures and Downloads
        // are both plain files.
        const char* savedUnder;  // relative to home; null: nowhere
    };
    const Row rows[] = {
        {"all writable", none, none, none, "Pictures/Vaylo"},
        {"Pictures a plain file", file, none, none, "Downloads"},
        {"Pictures read-only", readOnly, none, none, "Downloads"},
        {"Pictures and Downloads plain files", file, file, none, ""},
        {"nothing writable: home a plain file", none, none, file, nullptr},
        {"nothing writable: home read-only", file, file, readOnly, nullptr},
    };
    // In a process that honours file modes also as root, so the read-only rows are real.
    test::runWithoutFileRights([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            QTemporaryDir folder;
            const QString home = QDir(folder.path()).filePath("home");
            // When home is to be a plain file, it is not created as a folder; the block call below
            // writes the file.
            if (row.home != file) {
                ASSERT_TRUE(QDir().mkpath(home));
            }
            const auto block = [](const QString& path, Block how) {
                if (how == file) {
                    QFile blocker(path);
                    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
                } else if (how == readOnly) {
                    ASSERT_TRUE(QDir().mkpath(path));
                    // Owner read and execute only, so the folder can be listed and entered but
                    // nothing can be created in it.
                    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                }
            };
            block(home, row.home == file ? file : none);
            block(home + "/Pictures", row.pictures);
            block(home + "/Downloads", row.downloads);
            // Home is made read-only only after Pictures and Downloads have been created inside
            // it.
            if (row.home == readOnly)
                QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // Guards the row itself: if a read-only Pictures were still writable, the row would
            // prove nothing.
            ASSERT_FALSE(row.pictures == readOnly && QFileInfo(home + "/Pictures").isWritable());
            // Gives write rights back so the temporary folder can be deleted. Only home and
            // Pictures are ever made read-only.
            const auto restore = [&] {
                for (const QString& path : {home, home + "/Pictures"}) {
                    if (QFileInfo(path).isDir())
                        QFile::setPermissions(path, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
                }
            };

            std::vector<QString> clipboard;
            plugins::SharePlugin share(
                plugins::SharePlugin::Desktop{{home + "/Pictures/Vaylo", home + "/Downloads", home},
                                              [](const QUrl&) { return true; },
                                              [&clipboard](const QString& text) {
                                                  clipboard.push_back(text);
                                                  return true;
                                              }});
            ChannelClient client([&share](const std::string&, const MethodBytes& message,
                                          ChannelClient::ReplyCallback reply) {
                share.handleMessage(message, [reply](const MethodBytes& bytes) { reply(bytes); });
            });
            ChannelShareSheet sheet(&client);
            ShareCardService service(&sheet, nullptr, [] { return QImage(); });
            std::vector<QString> said;
            ShareContext context;
            context.showSnackBar = [&said](const QString& message) { said.push_back(message); };
            // shareResult reports true even when the picture cannot be saved, because the text was
            // still copied.
            EXPECT_TRUE(runTask(service.shareResult(context, {}, "HEADS", std::nullopt,
                                                    std::nullopt, "Coin Flip", {})));
            // Each row says exactly one thing, whether the save worked or not.
            ASSERT_EQ(said.size(), 1u);
            if (row.savedUnder) {
                const QString saved =
                    QDir(QDir(home).filePath(row.savedUnder)).filePath("vaylo-coin_flip.png");
                EXPECT_TRUE(QFileInfo(saved).isFile());
                // The message shows the path with the platform's separators and adds that the text
                // was copied.
                EXPECT_EQ(said[0], "Saved " + QDir::toNativeSeparators(saved) + "; text copied");
            } else {
                EXPECT_EQ(said[0], "The picture could not be saved; text copied");
            }
            EXPECT_EQ(clipboard.size(), 1u);
            // Runs before the QTemporaryDir goes out of scope, so the removal is not blocked by a
            // read-only folder.
            restore();
        }
    });
}

}  // namespace
}  // namespace vaylo
