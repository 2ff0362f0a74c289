// The loopback redirect listener under hostile requests: wrong host, method, path, state, body,
// oversized request line and headers, a slow drip, many idle connections and a second callback.
#include "app/platform/native_account_errors.h"
#include "app/platform/oidc/desktop_loopback_oidc_platform.h"
#include "tests/account/account_runtime_fixture.h"

namespace vaylo {
namespace {

// Each test gets a fresh platform whose launcher records URLs instead of opening a browser. The
// platform's timers run on a virtual clock, so the read deadline and the attempt timeout pass only
// through clock.advance.
class LoopbackListenerTest : public ::testing::Test {
protected:
    // The port is picked before the platform exists, and request() embeds it in the redirect URI
    // that the listener binds to.
    LoopbackListenerTest()
        : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)),
          port(test::freeLoopbackPort()) {
        DesktopLoopbackOidcPlatform::Options options;
        // Answers launcherAnswer so that a test can make the browser launch fail by clearing it
        // before starting an attempt.
        options.launcher = [this](QUrl url) -> QCoro::Task<bool> {
            launched.push_back(url);
            co_return launcherAnswer;
        };
        options.scheduler = &clock;
        platform = std::make_unique<DesktopLoopbackOidcPlatform>(options);
    }

    // "expected-state" is the state a callback must carry. It is also the only authorization
    // parameter, which is why the launched URL's query is exactly "state=expected-state".
    OidcAuthorizationRequest request() const {
        OidcAuthorizationRequest r;
        r.redirectUri = QUrl(QStringLiteral("http://127.0.0.1:%1/callback").arg(port));
        r.state = QStringLiteral("expected-state");
        r.parameters = {{QStringLiteral("state"), r.state}};
        return r;
    }
    // Waits until the launcher has been called, so requests sent afterwards go to this attempt.
    // Callers that start several attempts clear `launched` first, or the wait would pass at once
    // on the earlier URL.
    test::Started<OidcAuthorizationResponse> begin() {
        test::Started<OidcAuthorizationResponse> started(platform->getAuthorizationResponse(
            QUrl(QStringLiteral("https://id.example/authorize")), request()));
        EXPECT_TRUE(test::spinUntil([&] { return !launched.empty(); }));
        return started;
    }
    // Sends a well-formed GET whose Host header matches the listener. `extra` is placed as further
    // header lines before the closing blank line, so each entry must end in CRLF itself.
    QByteArray get(const QByteArray& target, const QByteArray& extra = {}) {
        return test::rawHttpExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                               QByteArray::number(port) + "\r\n" + extra + "\r\n");
    }
    // Turns the attempt's end into text: "cancelled" for a user cancellation, what() for any other
    // exception, and an empty string if the attempt succeeded.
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

// Requests that are not a GET on the callback path get an error answer, but the attempt keeps
// waiting for the real callback.
TEST_F(LoopbackListenerTest, OtherPathsAndMethodsAreAnsweredAndTheAttemptKeepsWaiting) {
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
        {"callback path as a prefix",
         "GET /callbackx?state=expected-state HTTP/1.1\r\n" + host + "\r\n", 404},
        {"path too long", "GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 400},
        {"not HTTP", "HELLO\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        const QByteArray answer = test::rawHttpExchange(port, c.request);
        EXPECT_EQ(test::statusOf(answer), c.status) << c.name;
        // None of these cases is a 409. The guard reflects that a 409 answer carries no security
        // headers.
        if (c.status != 409) {
            EXPECT_TRUE(answer.contains("Cache-Control: no-store")) << c.name;
            EXPECT_TRUE(answer.contains("Content-Security-Policy: default-src 'none'")) << c.name;
        }
        EXPECT_FALSE(started.done()) << c.name;
    }

    // A slow client that never finishes its head is dropped; so are connections over the cap.
    const int earlier = platform->connectionsTakenIn();
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::ConnectedState; }));
    // A head cut off in the middle of a header line, with no blank line after it, leaves the
    // listener waiting for more bytes.
    slow.write("GET /callback?code=c&state=expected-state HTTP/1.1\r\nHo");
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    ASSERT_TRUE(test::spinUntil([&] { return platform->connectionsTakenIn() == earlier + 21; }));
    // Moving the virtual clock 5000 ms passes the slow connection's read deadline, so it is closed
    // while the attempt still waits.
    clock.advance(5000);
    EXPECT_TRUE(test::spinUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(started.done());

    const QByteArray accepted =
        get("/callback?code=the-code&state=expected-state&iss=https%3A%2F%2Fid");
    EXPECT_EQ(test::statusOf(accepted), 200);
    EXPECT_TRUE(accepted.endsWith(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vaylo sign-in</title></head>"
        "<body><p>You are signed in. Return to Vaylo.</p></body></html>"));
    // A successful callback yields its parameters and echoes the redirect URI of the request.
    const OidcAuthorizationResponse response = started.get();
    EXPECT_EQ(response.parameter(QStringLiteral("code")), QStringLiteral("the-code"));
    EXPECT_EQ(response.parameter(QStringLiteral("iss")), QStringLiteral("https://id"));
    EXPECT_EQ(response.redirectUri, request().redirectUri.toString());
    // The port is released with the attempt.
    EXPECT_EQ(test::statusOf(get("/callback?code=c&state=expected-state")), 0);
}

// Any GET on the callback path ends the attempt: a stale tab's redirect (wrong state) or an
// over-long query fails the sign-in at once, with the failure page in the browser.
TEST_F(LoopbackListenerTest, RefusedCallbacksEndTheAttempt) {
    // wrongHost sends "localhost" as the Host instead of 127.0.0.1. `error` is the text failureOf
    // should give, and `status` the answer the browser sees.
    struct Case {
        const char* name;
        QByteArray target;
        QByteArray extra;
        bool wrongHost;
        std::string error;
        int status;
    };
    const std::string refused = "Desktop sign-in callback was refused. Try again.";
    // 9000 bytes of padding put the request line past its length limit.
    const QByteArray padding(9000, 'a');
    // A query of 8193 bytes that would otherwise be accepted.
    const QByteArray issQuery = "code=c&state=expected-state&iss=";
    // issQuery is 32 bytes, so 8161 'i's follow it, making the part after '?' exactly 8193 bytes,
    // one over the limit.
    const QByteArray longIss = "/callback?" + issQuery + QByteArray(8193 - issQuery.size(), 'i');
    const Case cases[] = {
        {"wrong state", "/callback?code=c&state=forged", {}, false, refused, 400},
        {"wrong state, declined",
         "/callback?error=access_denied&state=forged",
         {},
         false,
         refused,
         400},
        {"no state", "/callback?code=c", {}, false, refused, 400},
        {"no query", "/callback", {}, false, refused, 400},
        {"state twice",
         "/callback?code=c&state=expected-state&state=expected-state",
         {},
         false,
         refused,
         400},
        {"query over 8192 bytes", longIss, {}, false, refused, 400},
        {"request line too long",
         "/callback?code=c&state=expected-state&x=" + padding,
         {},
         false,
         refused,
         400},
        {"header block too large", "/callback?code=c&state=expected-state",
         "X-Pad: " + QByteArray(17000, 'a') + "\r\n", false, refused, 400},
        {"malformed header", "/callback?code=c&state=expected-state", " folded: line\r\n", false,
         refused, 400},
        {"query not UTF-8", "/callback?code=%FF&state=expected-state", {}, false, refused, 400},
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
    // Every case here ends its attempt, so each one starts a new attempt and clears `launched` so
    // begin waits for this attempt's launch.
    for (const Case& c : cases) {
        launched.clear();
        auto started = begin();
        // get() always sends the matching Host, so the wrong-host case builds its request by hand.
        const QByteArray answer =
            c.wrongHost
                ? test::rawHttpExchange(port, "GET " + c.target + " HTTP/1.1\r\nHost: localhost:" +
                                                  QByteArray::number(port) + "\r\n\r\n")
                : get(c.target, c.extra);
        EXPECT_EQ(test::statusOf(answer), c.status) << c.name;
        // Every refused callback shows the failure page. The user-declined case instead gets 200
        // and ends as a cancellation.
        if (c.status == 400) {
            EXPECT_TRUE(answer.endsWith(
                "<p>Sign-in could not continue. Return to Vaylo and try again.</p></body></html>"))
                << c.name;
        }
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
    // A code of 2048 characters and a query of 8192 bytes are the longest accepted.
    launched.clear();
    // A code of exactly 2048 characters passes, and session_state is among the accepted extra
    // parameters.
    auto started = begin();
    EXPECT_EQ(test::statusOf(get("/callback?code=" + QByteArray(2048, 'c') +
                                 "&state=expected-state&session_state=s")),
              200);
    EXPECT_EQ(started.get().parameter(QStringLiteral("code"))->size(), 2048);
    launched.clear();
    auto longest = begin();
    // Dropping one 'i' leaves a query of 8192 bytes, which is accepted; the iss value then has
    // 8192 - 32 = 8160 characters.
    EXPECT_EQ(test::statusOf(get(longIss.chopped(1))), 200);
    EXPECT_EQ(longest.get().parameter(QStringLiteral("iss"))->size(), 8192 - issQuery.size());
}

// A local program (or a browser's spare connections) holding many idle connections open does not
// keep the real callback out: the oldest connection that has sent nothing makes room.
TEST_F(LoopbackListenerTest, IdleConnectionsDoNotKeepTheCallbackOut) {
    auto started = begin();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 200 connections, well over the default connection cap, none of which sends a byte.
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    // Each has connected; the oldest have already been closed to make room for newer ones.
    ASSERT_TRUE(test::spinUntil([&] {
        return std::none_of(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::ConnectingState ||
                   socket->state() == QAbstractSocket::HostLookupState;
        });
    }));
    // The listener is full of them (the system keeps the rest waiting for it).
    const int cap = DesktopLoopbackOidcPlatform::Options{}.maxConnections;
    ASSERT_TRUE(test::spinUntil([&] { return platform->connectionsTakenIn() >= cap; }));
    EXPECT_FALSE(started.done());

    // The callback still gets through even though the listener is full of silent connections.
    EXPECT_EQ(test::statusOf(get("/callback?code=the-code&state=expected-state")), 200);
    EXPECT_EQ(started.get().parameter(QStringLiteral("code")), QStringLiteral("the-code"));
}

TEST_F(LoopbackListenerTest, BrowserPortTimeOutAndCancelFailures) {
    // A second request already connected when the callback lands gets 409 without a body.
    {
        auto started = begin();
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(
            test::spinUntil([&] { return late.state() == QAbstractSocket::ConnectedState; }));
        ASSERT_TRUE(test::spinUntil([&] { return platform->connectionsTakenIn() == 1; }));
        EXPECT_EQ(test::statusOf(get("/callback?code=c&state=expected-state")), 200);
        ASSERT_TRUE(test::spinUntil([&] { return late.bytesAvailable() > 0; }));
        const QByteArray answer = late.readAll();
        EXPECT_EQ(test::statusOf(answer), 409);
        EXPECT_TRUE(answer.contains("Content-Length: 0"));
        // get() checks that the attempt itself succeeded despite the late connection.
        started.get();
    }
    // With the launcher reporting failure, the attempt fails with the browser message.
    launcherAnswer = false;
    {
        auto started = begin();
        EXPECT_EQ(failureOf(started), "The sign-in browser did not open.");
    }
    launcherAnswer = true;
    {
        // The squatter holds the port first, so the listener cannot bind. begin() is not used
        // because the launcher is never reached, and its wait would fail.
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
        // 600000 ms (ten minutes) on the virtual clock passes the attempt's timeout.
        clock.advance(600000);
        EXPECT_EQ(failureOf(started), "Desktop sign-in timed out. Try again.");
    }
    {
        auto started = begin();
        // cancel() fails the waiting attempt as a cancellation and leaves the platform with no
        // attempt.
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
