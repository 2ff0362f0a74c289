/*
 * Tests the account sign-in settings parser through its public entry points, checking each failure
 * by the exact message of the AccountFormatError it throws. A helper runs each call and turns any
 * thrown message into a string, or an empty one when nothing is thrown, so one equality check
 * covers both success and failure. The first test covers when sign-in is off, how endpoints are
 * derived from the issuer, and which redirect each distribution profile gets. The second test runs
 * a table of one-setting variations and then a length boundary.
 */
#include "app/config/account_errors.h"
#include "app/config/app_platform_account_config.h"

#include <gtest/gtest.h>

namespace vaylo {
namespace {

const QString kIssuer = QStringLiteral("https://id.example.com");
const QString kLoopback = QStringLiteral("http://127.0.0.1:17545/callback");

// Only AccountFormatError is caught, so any other exception escapes and fails the test instead of
// passing as an expected message.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AccountFormatError& error) {
        return error.what();
    }
    // An empty result means the action finished without throwing, which is why valid inputs are
    // compared against "".
    return {};
}

TEST(AccountSettings, SignInIsOffOnlyWithoutIssuerAndClientId) {
    // An empty issuer and an empty client id together turn sign-in off and yield no config, while
    // setting only one of them throws.
    EXPECT_EQ(AppPlatformAccountConfig::fromSettings({}, {}, kLoopback), std::nullopt);
    EXPECT_EQ(errorOf([] { AppPlatformAccountConfig::fromSettings(kIssuer, {}, kLoopback); }),
              "Incomplete account build configuration");
    EXPECT_EQ(errorOf([] { AppPlatformAccountConfig::fromSettings({}, "app", kLoopback); }),
              "Incomplete account build configuration");
    // With both values present, the ticket endpoint and the deletion page are derived by appending
    // fixed paths to the issuer.
    const auto config = AppPlatformAccountConfig::fromSettings(kIssuer, "app", kLoopback);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->ticketEndpoint.toString(),
              QStringLiteral("https://id.example.com/nakama/ticket"));
    EXPECT_EQ(config->deletionPage.toString(),
              QStringLiteral("https://id.example.com/account/delete"));
    EXPECT_EQ(config->redirectUri.toString(), kLoopback);
    // The desktop self-distributed profile uses the same loopback redirect these tests pass in,
    // while the web profile uses a custom-scheme redirect.
    EXPECT_EQ(AppPlatformAccountConfig::redirectUriFor(
                  BrindleDistributionProfile::desktopSelfDistributed),
              kLoopback);
    EXPECT_EQ(AppPlatformAccountConfig::redirectUriFor(BrindleDistributionProfile::web),
              QStringLiteral("com.brindlesoftware.vaylo:/oauthredirect"));
    // This only checks that the compiled-in values parse without throwing; it does not assert
    // whether sign-in ends up on or off.
    EXPECT_NO_THROW(AppPlatformAccountConfig::fromEnvironment());  // the compiled-in settings
}

TEST(AccountSettings, EachSettingIsCheckedWithItsMessage) {
    const QString ticket = QStringLiteral("https://id.example.com/nakama/ticket");
    const QString deletion = QStringLiteral("https://id.example.com/account/delete");
    // Each row changes one setting from a valid baseline, and error is null when parsing must
    // succeed.
    struct Case {
        QString issuer, clientId, redirect, ticket, deletion;
        const char* error;
    };
    const char* badIssuer = "Invalid OIDC issuer";
    const char* badClient = "Invalid OIDC public client identifier";
    const char* badRedirect = "Invalid OIDC redirect URI";
    const char* badTicket = "Invalid OIDC Nakama ticket endpoint";
    const char* badDeletion =
        "Invalid account deletion page: it must be an exact page on the identity service origin";
    // The rows encode several rules. The issuer must be https with no query, fragment or user
    // info, though it may have a path. The client id may not contain whitespace. The redirect may
    // be a loopback http address without a query, https, or a custom scheme, but not a LAN
    // address. The ticket endpoint must match exactly, accepting an explicit port 443 but
    // rejecting 444 or a trailing slash. The deletion page must be a non-empty, non-root page on
    // the issuer origin, other than the ticket endpoint.
    const Case cases[] = {
        {kIssuer, "app", kLoopback, ticket, deletion, nullptr},
        {QStringLiteral("https://id.example.com/realms/v"), "app", kLoopback, ticket, deletion,
         nullptr},
        {QStringLiteral("https://id.example.com?x=1"), "app", kLoopback, ticket, deletion,
         badIssuer},
        {QStringLiteral("https://id.example.com#f"), "app", kLoopback, ticket, deletion, badIssuer},
        {QStringLiteral("https://u@id.example.com"), "app", kLoopback, ticket, deletion, badIssuer},
        {QStringLiteral("http://id.example.com"), "app", kLoopback, ticket, deletion, badIssuer},
        {kIssuer, " app", kLoopback, ticket, deletion, badClient},
        {kIssuer, "a\tpp", kLoopback, ticket, deletion, badClient},
        {kIssuer, "app", QStringLiteral("http://LocalHost:9/cb"), ticket, deletion, nullptr},
        {kIssuer, "app", QStringLiteral("http://[::1]:9/cb"), ticket, deletion, nullptr},
        {kIssuer, "app", QStringLiteral("http://192.168.1.2/cb"), ticket, deletion, badRedirect},
        {kIssuer, "app", QStringLiteral("https://app.example.com/cb"), ticket, deletion, nullptr},
        {kIssuer, "app", QStringLiteral("com.brindlesoftware.vaylo:/oauthredirect"), ticket,
         deletion, nullptr},
        {kIssuer, "app", QStringLiteral("http://127.0.0.1/cb?x"), ticket, deletion, badRedirect},
        {kIssuer, "app", kLoopback, QStringLiteral("https://id.example.com:444/nakama/ticket"),
         deletion, badTicket},
        {kIssuer, "app", kLoopback, QStringLiteral("https://id.example.com/nakama/ticket/"),
         deletion, badTicket},
        {kIssuer, "app", kLoopback, QStringLiteral("https://id.example.com:443/nakama/ticket"),
         deletion, nullptr},
        {kIssuer, "app", kLoopback, ticket, QStringLiteral("https://id.example.com"), badDeletion},
        {kIssuer, "app", kLoopback, ticket, QStringLiteral("https://id.example.com/"), badDeletion},
        {kIssuer, "app", kLoopback, ticket, ticket, badDeletion},
        {kIssuer, "app", kLoopback, ticket, QString(), badDeletion},
        {kIssuer, "app", kLoopback, ticket,
         QStringLiteral("https://other.example.com/account/delete"), badDeletion},
    };
    for (const auto& c : cases) {
        const std::string got = errorOf([&] {
            AppPlatformAccountConfig::parseSettings(c.issuer, c.clientId, c.redirect, c.ticket,
                                                    c.deletion);
        });
        // All five settings are printed on failure because the rows share most of their values and
        // this identifies the broken row.
        EXPECT_EQ(got, c.error ? c.error : "")
            << c.issuer.toStdString() << " " << c.clientId.toStdString() << " "
            << c.redirect.toStdString() << " " << c.ticket.toStdString() << " "
            << c.deletion.toStdString();
    }
    // 2048 characters pass, 2049 fail.
    const QString base = QStringLiteral("https://id.example.com/");
    // The 23-character base plus 2025 'p' characters gives exactly 2048.
    const QString at2048 = base + QString(2048 - base.size(), QLatin1Char('p'));
    EXPECT_EQ(errorOf([&] {
                  AppPlatformAccountConfig::parseSettings(at2048, "app", kLoopback, ticket,
                                                          deletion);
              }),
              "");
    // Adding one character reaches 2049, which the issuer check rejects with the issuer message.
    EXPECT_EQ(errorOf([&] {
                  AppPlatformAccountConfig::parseSettings(at2048 + "p", "app", kLoopback, ticket,
                                                          deletion);
              }),
              badIssuer);
}

}  // namespace
}  // namespace vaylo
