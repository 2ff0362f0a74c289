/*
 * Checks that launch passes only http and https addresses with a host to the injected opener and
 * answers with the opener's result. Anything else is answered false without calling it, a
 * non-string url is "bad-arguments" and canLaunch is "unimplemented".
 */
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugin_call.h"

namespace vaylo::plugins {
namespace {

TEST(UrlLauncherPluginTest, OpensOnlyWebAddresses) {
    std::vector<QUrl> opened;
    bool browserAccepts = true;
    UrlLauncherPlugin plugin([&](const QUrl& url) {
        opened.push_back(url);
        return browserAccepts;
    });
    // Each launch must be an ok reply. A refused address is a false value, not an error.
    const auto launch = [&](const std::string& url) {
        const MethodReply reply = test::callPlugin(plugin, "launch", {{"url", url}});
        EXPECT_TRUE(reply.isOk()) << url;
        return reply.value() == true;
    };

    EXPECT_TRUE(launch("https://vaylo.app/privacy"));
    EXPECT_TRUE(launch("HTTP://Example.com/a?b=c"));
    for (const std::string refused :
         {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "vaylo://open",
          "ftp://x.y/z", "https:///no-host", "//example.com/path", "relative/path", "",
          "http://exa mple.com"})
        EXPECT_FALSE(launch(refused)) << refused;
    // Of the twelve calls so far only the two accepted ones were opened.
    ASSERT_EQ(opened.size(), 2u) << "refused addresses never reach the desktop";
    EXPECT_EQ(opened[1].scheme(), "http");

    browserAccepts = false;
    // The opener's false answer becomes launch's result.
    EXPECT_FALSE(launch("https://vaylo.app/terms"));

    EXPECT_EQ(test::callPlugin(plugin, "launch", {{"url", 3}}).error().code, "bad-arguments");
    EXPECT_EQ(test::callPlugin(plugin, "canLaunch", {{"url", "https://a.b"}}).error().code,
              "unimplemented");
}

}  // namespace
}  // namespace vaylo::plugins
