/*
 * Checks the sign-in plug-in's authorize method and how it and the URL launcher answer a call that
 * cannot be decoded. The plug-in gets an opener that records each URL it is handed, so a test can
 * see which addresses would reach the desktop. authorize answers true or false, even for a refused
 * address.
 */
#include "plugins/oidc/oidc_plugin.h"
#include "plugin_call.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

namespace vaylo::plugins {
namespace {

TEST(OidcPluginTest, OpensOnlyPlainHttpsAddressesInTheBrowser) {
    std::vector<QUrl> opened;
    OidcPlugin plugin([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const auto authorize = [&](const std::string& url) {
        const MethodReply reply = test::callPlugin(plugin, "authorize", {{"url", url}});
        EXPECT_TRUE(reply.isOk()) << url;
        // A refused address is still a successful reply, with the value false.
        return reply.value() == true;
    };

    EXPECT_TRUE(authorize("https://id.example/authorize?client_id=vaylo&code_challenge=abc"));
    // Refused: plain http, an address with user info, one with a fragment, other schemes, and the
    // empty string.
    for (const std::string refused :
         {"http://id.example/authorize", "https://user:pw@id.example/authorize",
          "https://id.example/authorize#state", "file:///etc/passwd", "vaylo://open", ""})
        EXPECT_FALSE(authorize(refused)) << refused;
    EXPECT_EQ(opened.size(), 1u) << "refused addresses never reach the desktop";

    EXPECT_EQ(test::callPlugin(plugin, "authorize", nlohmann::json::object()).error().code,
              "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "launch", {{"url", "https://a.b"}}).error().code,
              "unimplemented");
}

// An unreadable call may hold a sign-in request; only the URL launcher repeats the decoder's
// words.
TEST(OidcPluginTest, AnUnreadableCallIsAnsweredWithoutItsText) {
    // Bytes the codec cannot read as a method call.
    const MethodBytes garbage{0xA2, 0x66, 'm', 'e', 't', 'h', 'o', 'd'};
    const auto answer = [&](auto& plugin) {
        std::optional<MethodReply> reply;
        plugin.handleMessage(garbage,
                             [&](const MethodBytes& bytes) { reply = decodeReply(bytes); });
        // With no reply at all, the success fallback makes the error checks below fail.
        return reply.value_or(MethodReply::success(nullptr));
    };
    OidcPlugin signIn([](const QUrl&) { return true; });
    UrlLauncherPlugin launcher([](const QUrl&) { return true; });
    const MethodReply fromSignIn = answer(signIn);
    const MethodReply fromLauncher = answer(launcher);
    EXPECT_EQ(fromSignIn.error().code, "bad-arguments");
    EXPECT_EQ(fromSignIn.error().message, "the call could not be read");
    EXPECT_EQ(fromLauncher.error().code, "bad-arguments");
    // The launcher passes the decoder's own message on instead of the fixed text.
    EXPECT_NE(fromLauncher.error().message, "the call could not be read");
    EXPECT_FALSE(fromLauncher.error().message.empty());
}

}  // namespace
}  // namespace vaylo::plugins
