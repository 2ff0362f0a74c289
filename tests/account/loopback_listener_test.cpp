// The loopback redirect listener under hostile requests: wrong host, method, path, state, body,
// oversized request line and headers, a slow drip, many connections and a second callback.
#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/desktop_loopback_oidc_platform.h"
#include "tests/account/account_runtime_fixture.h"

namespace vaylo {
namespace {

class LoopbackListenerTest : public ::testing::Test {
protected:
    LoopbackListenerTest()
        : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)),
          port(test::freeLoopbackPort()) {
        DesktopLoopbackOidcPlatform::Options options;
        options.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            launched.push_back(url);
            co_return launcherAnswer;
        };
        options.scheduler = &clock;
        platform = std::make_unique<DesktopLoopbackOidcPlatform>(options);
    }

    OidcAuthorizationRequest request() const {
        OidcAuthorizationRequest r;
        r.redirectUri = QUrl(QStringLiteral("http://127.0.0.1:%1/callback").arg(port));
        r.state = QStringLiteral("expected-state");
        r.parameters = {{QStringLiteral("state"), r.state}};
        return r;
    }
    test::Started<OidcAuthorizationResponse> begin() {
        test::Started<OidcAuthorizationResponse> started(platform->getAuthorizationResponse(
            QUrl(QStringLiteral("https://id.example/authorize")), request()));
        EXPECT_TRUE(test::spinUntil([&] { return !launched.empty(); }));
        return started;
    }
    QByteArray get(const QByteArray& target, const QByteArray& extra = {}) {
        return test::rawHttpExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                               QByteArray::number(port) + "\r\n" + extra + "\r\n");
    }
    template <typename T>
    std::string failureOf(test::Started<T>& started) {
        try {
            started.get();
        } catch (const DesktopOidcSignInCancelled&) {
            return "cancelled";
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }

    VirtualClock clock;
    quint16 port;
    bool launcherAnswer = true;
    std::vector<QUrl> launched;
    std::unique_ptr<DesktopLoopbackOidcPlatform> platform;
};

TEST_F(LoopbackListenerTest, RequestsWithoutTheStateAreAnsweredAndTheAttemptKeepsWaiting) {
    auto started = begin();
    EXPECT_EQ(launched[0].query(), QStringLiteral("state=expected-state"));
    struct Case {
        const char* name;
        QByteArray request;
        int status;
    };
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    const Case cases[] = {
        {"post", "POST /callback?code=c&state=expected-state HTTP/1.1\r\n" + host + "\r\n", 405},
        {"other path", "GET /favicon.ico HTTP/1.1\r\n" + host + "\r\n", 404},
        {"wrong state", "GET /callback?code=c&state=forged HTTP/1.1\r\n" + host + "\r\n", 400},
        {"wrong state, declined",
         "GET /callback?error=access_denied&state=forged HTTP/1.1\r\n" + host + "\r\n", 400},
        {"state twice",
         "GET /callback?code=c&state=expected-state&state=expected-state HTTP/1.1\r\n" + host +
             "\r\n",
         400},
        {"no state, other host", "GET /callback?code=c HTTP/1.1\r\nHost: evil.example\r\n\r\n",
         400},
        {"request line too long",
         "GET /callback?state=expected-state&x=" + QByteArray(9000, 'a') + " HTTP/1.1\r\n" + host +
             "\r\n",
         400},
        {"header block too large",
         "GET /callback?code=c&state=expected-state HTTP/1.1\r\n" + host +
             "X-Pad: " + QByteArray(17000, 'a') + "\r\n\r\n",
         400},
        {"not HTTP", "HELLO\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const QByteArray answer = test::rawHttpExchange(port, c.request);
        EXPECT_EQ(test::statusOf(answer), c.status) << c.name;
        if (c.status != 409) {
            EXPECT_TRUE(answer.contains("Cache-Control: no-store")) << c.name;
            EXPECT_TRUE(answer.contains("Content-Security-Policy: default-src 'none'")) << c.name;
        }
        EXPECT_FALSE(started.done()) << c.name;
    }

    // A slow client that never finishes its head is dropped; so are connections over the cap.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
    slow.write("GET /callback?code=c&state=expected-state HTTP/1.1\r\nHo");
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    test::spinUntil([] { return false; }, 200);
    clock.advance(5000);
    EXPECT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(started.done());

    const QByteArray accepted =
        get("/callback?code=the-code&state=expected-state&iss=https%3A%2F%2Fid");
    EXPECT_EQ(test::statusOf(accepted), 200);
    EXPECT_TRUE(accepted.endsWith(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vaylo sign-in</title></head>"
        "<body><p>You are signed in. Return to Vaylo.</p></body></html>"));
    const OidcAuthorizationResponse response = started.get();
    EXPECT_EQ(response.parameter(QStringLiteral("code")), QStringLiteral("the-code"));
    EXPECT_EQ(response.parameter(QStringLiteral("iss")), QStringLiteral("https://id"));
    EXPECT_EQ(response.redirectUri, request().redirectUri.toString());
    // The port is released with the attempt.
    EXPECT_EQ(test::statusOf(get("/callback?code=c&state=expected-state")), 0);
}

TEST_F(LoopbackListenerTest, RefusedCallbacksWithTheStateEndTheAttempt) {
    struct Case {
        const char* name;
        QByteArray target;
        QByteArray extra;
        bool wrongHost;
        std::string error;
        int status;
    };
    const std::string refused = "Desktop sign-in callback was refused. Try again.";
    const Case cases[] = {
        {"other host", "/callback?code=c&state=expected-state", {}, true, refused, 400},
        {"declares a body", "/callback?code=c&state=expected-state", "Content-Length: 3\r\n", false,
         refused, 400},
        {"transfer encoding", "/callback?code=c&state=expected-state",
         "Transfer-Encoding: chunked\r\n", false, refused, 400},
        {"transfer encoding with a zero length", "/callback?code=c&state=expected-state",
         "Content-Length: 0\r\nTransfer-Encoding: identity\r\n", false, refused, 400},
        {"length not a number", "/callback?code=c&state=expected-state", "Content-Length: 0x0\r\n",
         false, refused, 400},
        {"zero and another length", "/callback?code=c&state=expected-state",
         "Content-Length: 0\r\nContent-Length: 5\r\n", false, refused, 400},
        {"unknown parameter",
         "/callback?code=c&state=expected-state&extra=1",
         {},
         false,
         refused,
         400},
        {"code too long",
         "/callback?code=" + QByteArray(2049, 'c') + "&state=expected-state",
         {},
         false,
         refused,
         400},
        {"declined",
         "/callback?error=access_denied&state=expected-state",
         {},
         false,
         "cancelled",
         200},
    };
    for (const Case& c : cases) {
        launched.clear();
        auto started = begin();
        const QByteArray answer =
            c.wrongHost
                ? test::rawHttpExchange(port, "GET " + c.target + " HTTP/1.1\r\nHost: localhost:" +
                                                  QByteArray::number(port) + "\r\n\r\n")
                : get(c.target, c.extra);
        EXPECT_EQ(test::statusOf(answer), c.status) << c.name;
        EXPECT_EQ(failureOf(started), c.error) << c.name;
    }
    // "Content-Length: 0" declares no body: such a GET is the callback like one without it.
    for (const QByteArray& zero :
         {QByteArray("Content-Length: 0\r\n"), QByteArray("content-length:00\r\n")}) {
        launched.clear();
        auto started = begin();
        EXPECT_EQ(test::statusOf(get("/callback?code=c0&state=expected-state", zero)), 200)
            << zero.constData();
        EXPECT_EQ(started.get().parameter(QStringLiteral("code")), QStringLiteral("c0"));
    }
    // A code of 2048 characters is the longest accepted.
    launched.clear();
    auto started = begin();
    EXPECT_EQ(test::statusOf(get("/callback?code=" + QByteArray(2048, 'c') +
                                 "&state=expected-state&session_state=s")),
              200);
    EXPECT_EQ(started.get().parameter(QStringLiteral("code"))->size(), 2048);
}

TEST_F(LoopbackListenerTest, BrowserPortTimeOutAndCancelFailures) {
    // A second request already connected when the callback lands gets 409 without a body.
    {
        auto started = begin();
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(
            test::spinUntil([&] { return late.state() == QAbstractSocket::ConnectedState; }));
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(test::statusOf(get("/callback?code=c&state=expected-state")), 200);
        ASSERT_TRUE(test::spinUntil([&] { return late.bytesAvailable() > 0; }));
        const QByteArray answer = late.readAll();
        EXPECT_EQ(test::statusOf(answer), 409);
        EXPECT_TRUE(answer.contains("Content-Length: 0"));
        started.get();
    }
    launcherAnswer = false;
    {
        auto started = begin();
        EXPECT_EQ(failureOf(started), "The sign-in browser did not open.");
    }
    launcherAnswer = true;
    {
        QTcpServer squatter;
        ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
        test::Started<OidcAuthorizationResponse> started(platform->getAuthorizationResponse(
            QUrl(QStringLiteral("https://id.example/authorize")), request()));
        EXPECT_EQ(failureOf(started), "Desktop sign-in could not open port " +
                                          std::to_string(port) +
                                          ". Close the other sign-in and try again.");
    }
    {
        auto started = begin();
        clock.advance(600000);
        EXPECT_EQ(failureOf(started), "Desktop sign-in timed out. Try again.");
    }
    {
        auto started = begin();
        platform->cancel();
        EXPECT_EQ(failureOf(started), "cancelled");
        EXPECT_FALSE(platform->hasAttempt());
    }
}

TEST(LoopbackRedirect, OnlyTheEnrolledShapeIsALoopbackRedirect) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:17545/callback", true},
        {"http://127.0.0.1:1024/callback", true},
        {"http://127.0.0.1/callback", false},
        {"http://127.0.0.1:1023/callback", false},
        {"http://localhost:17545/callback", false},
        {"https://127.0.0.1:17545/callback", false},
        {"http://127.0.0.1:17545/callback/", false},
        {"http://127.0.0.1:17545/callback?x=1", false},
        {"http://u@127.0.0.1:17545/callback", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(DesktopLoopbackOidcPlatform::isDesktopLoopbackRedirect(QUrl(text)), ok) << text;
}

}  // namespace
}  // namespace vaylo
