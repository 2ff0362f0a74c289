/*
 * Tests BoundedAccountHttpClient against a local FakeHttpsServer that the client trusts through
 * the test certificate authority. A VirtualClock drives the deadline timers, so time-outs are
 * stepped by the test rather than waited out. Each test routes a canned answer, builds a client
 * through client() with a body cap, a deadline and an optional trusted origin, then drives send()
 * through the harness's run, failureOf or Started. The checks cover the body cap, the whole-call
 * deadline, origin checks before connecting, close and abort signals, redirects left unfollowed,
 * error statuses returned as responses, network failure texts, form encoding and the identity
 * encoding.
 */
#include "app/platform/bounded_account_http_client.h"

#include "app/config/account_errors.h"
#include "tests/account/account_test_harness.h"
#include "tests/account/fake_https_server.h"
#include "tests/account/test_certificate_authority.h"
#include "toolkit/base/virtual_clock.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace vaylo {
namespace {

using test::FakeHttpsServer;
using test::FakeRequest;
using test::FakeResponse;

class BoundedHttpTest : public ::testing::Test {
protected:
    // Pairs the fixture's virtual clock with the test CA's client TLS configuration, so the client
    // accepts the fake server's certificate and its deadline moves only when the test advances the
    // clock.
    AccountHttpEnvironment environment() {
        return AccountHttpEnvironment{&clock, test::testAuthority().clientConfiguration()};
    }
    // cap is the body limit in bytes and deadlineMs the time allowed for the whole call; origin,
    // when given, is the only origin a request may go to.
    std::unique_ptr<BoundedAccountHttpClient> client(qint64 cap, qint64 deadlineMs = 8000,
                                                     std::optional<QUrl> origin = std::nullopt) {
        return std::make_unique<BoundedAccountHttpClient>(cap, deadlineMs, origin, environment());
    }
    // server.url puts the path, with any query, onto the fake server's own https origin.
    AccountHttpRequest get(const QString& path) {
        return AccountHttpRequest("GET", server.url(path));
    }

    // The client's deadline timers run on this clock, so the deadline tests move time with
    // advance() instead of sleeping.
    VirtualClock clock;
    FakeHttpsServer server;
};

// Tests a 1000-byte cap with and without a declared length: 1000 passes and 1001 fails both ways,
// so the limit is inclusive. In the last case 3000 undeclared bytes arrive in 600-byte chunks 5 ms
// apart, and the running total crosses the cap at the second chunk (1200).
TEST_F(BoundedHttpTest, BodyCapHoldsForDeclaredAndUndeclaredLengths) {
    struct Case {
        qsizetype bodySize;
        bool declareLength;
        int chunkDelayMs;
        bool ok;
    };
    const Case cases[] = {
        {1000, true, 0, true},   {1001, true, 0, false},  // declared length against the cap
        {1000, false, 0, true},  {1001, false, 0, false},
        {3000, false, 5, false},  // chunks cross the cap without a declared length
    };
    for (const auto& c : cases) {
        // Re-routing on each pass replaces the previous /body handler; the case is captured by
        // value, so the handler keeps its own copy.
        server.route("GET", "/body", [c](const FakeRequest&) {
            FakeResponse response;
            response.body = QByteArray(c.bodySize, 'x');
            response.declareLength = c.declareLength;
            response.bodyChunkDelayMs = c.chunkDelayMs;
            response.bodyChunkSize = 600;
            return response;
        });
        auto http = client(1000);
        // failureOf returns "" on success, so one string serves both the passing and the failing
        // cases.
        const std::string failure = test::failureOf(http->send(get("/body")));
        if (c.ok) {
            EXPECT_EQ(failure, "") << c.bodySize;
            // A fresh client sends again to confirm that the whole body reaches the caller and is
            // not cut at the cap.
            EXPECT_EQ(test::run(client(1000)->send(get("/body"))).body.size(), c.bodySize);
        } else {
            EXPECT_EQ(failure, "Account response body is too large") << c.bodySize;
        }
    }
}

// The server sends the head and then holds the body. At 7999 virtual ms the call is still running,
// and one more millisecond ends it at exactly the configured 8000 ms.
TEST_F(BoundedHttpTest, DeadlineCoversTheWholeBodyFromTheStartOfSend) {
    server.route("GET", "/slow", [](const FakeRequest&) {
        FakeResponse response;
        response.body = "never arrives";
        response.hangAfterHead = true;
        return response;
    });
    auto http = client(1000, 8000);
    test::Started<AccountHttpResponse> call(http->send(get("/slow")));
    // Waiting for the held head makes the time-out land on a body that stalls, not on a connection
    // that has not yet been made.
    ASSERT_TRUE(test::spinUntil([&] { return server.headsHeld() == 1; }));
    clock.advance(7999);
    EXPECT_FALSE(call.done());
    clock.advance(1);
    try {
        call.get();
        FAIL() << "expected a time-out";
    } catch (const AccountTimeoutError& error) {
        EXPECT_STREQ(error.what(), "Account HTTP deadline exceeded");
        // The error carries the configured deadline back to the caller.
        EXPECT_EQ(error.deadlineMs(), 8000);
    }
}

// With a trusted origin, a different port, user information, plain http or a fragment each fails
// before connecting, which the empty request log proves. A different path and query still go
// through.
TEST_F(BoundedHttpTest, TrustedOriginRefusesOtherPortsAndUserInformationBeforeConnecting) {
    server.route("GET", "/ok", [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    auto http = client(1000, 8000, server.origin());
    const QString otherPort = QStringLiteral("https://127.0.0.1:%1/ok").arg(server.port() + 1);
    const QString withUser = QStringLiteral("https://user@127.0.0.1:%1/ok").arg(server.port());
    const QString otherScheme = QStringLiteral("http://127.0.0.1:%1/ok").arg(server.port());
    const QString withFragment = QStringLiteral("https://127.0.0.1:%1/ok#f").arg(server.port());
    for (const QString& url : {otherPort, withUser, otherScheme, withFragment}) {
        EXPECT_EQ(test::failureOf(http->send(AccountHttpRequest("GET", QUrl(url)))),
                  "Account endpoint is outside the trusted issuer")
            << url.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
    // Path and query are free.
    EXPECT_EQ(test::run(http->send(get("/ok?x=1"))).statusCode, 200);
}

// Closes the client while a call hangs on the server.
TEST_F(BoundedHttpTest, CloseFailsRunningCallsAndLaterSends) {
    server.route("GET", "/hang", [](const FakeRequest&) {
        FakeResponse response;
        response.hang = true;
        return response;
    });
    auto http = client(1000);
    test::Started<AccountHttpResponse> call(http->send(get("/hang?secret=abc")));
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    http->close();
    // Closing removes the running call's deadline timer, so no timer is left pending on the clock.
    EXPECT_EQ(clock.pendingTimers(), 0u);  // the deadline went with the call
    try {
        call.get();
        FAIL() << "expected an abort";
    } catch (const AccountHttpAbortedError& error) {
        EXPECT_STREQ(error.what(), "Account HTTP request was aborted");
        // The error's URL leaves out the query, so values such as secret=abc do not appear in it.
        EXPECT_EQ(error.url(), server.url("/hang").toString().toStdString());  // no query
    }
    EXPECT_EQ(test::failureOf(http->send(get("/hang"))), "Account HTTP client is closed");
    http->close();  // a second close does nothing
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(BoundedHttpTest, CallersAbortSignalFailsTheCall) {
    server.route("GET", "/hang", [](const FakeRequest&) {
        FakeResponse response;
        response.hang = true;
        return response;
    });
    auto http = client(1000);
    // The signal is shared so the test can still trigger it after the request has been handed to
    // send().
    auto signal = std::make_shared<AccountAbortSignal>();
    AccountHttpRequest request = get("/hang");
    request.setAbortSignal(signal);
    test::Started<AccountHttpResponse> call(http->send(request));
    ASSERT_TRUE(test::spinUntil([&] { return server.requests().size() == 1; }));
    signal->trigger();
    EXPECT_THROW(call.get(), AccountHttpAbortedError);
}

// The client hands back the 302 itself; /target is never requested, so the server logs one
// request.
TEST_F(BoundedHttpTest, RedirectIsReturnedAndNotFollowed) {
    server.route("GET", "/moved", [this](const FakeRequest&) {
        FakeResponse response;
        response.status = 302;
        response.reason = "Found";
        response.headers.append(
            qMakePair(QByteArray("Location"), server.url("/target").toEncoded()));
        return response;
    });
    server.route("GET", "/target",
                 [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    const auto response = test::run(client(1000)->send(get("/moved")));
    EXPECT_EQ(response.statusCode, 302);
    EXPECT_TRUE(response.isRedirect);
    EXPECT_EQ(server.requests().size(), 1u);
}

// A 401 comes back as a response whose body echoes the form. Sending the same request object a
// second time fails, so each request can be sent only once.
TEST_F(BoundedHttpTest, RequestIsSentAtMostOnceAndErrorStatusesAreResponses) {
    server.route("POST", "/form",
                 [](const FakeRequest& request) { return FakeResponse::json(401, request.body); });
    auto http = client(1000);
    AccountHttpRequest request("POST", server.url("/form"));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setBody("a=1&b=%2B");
    const auto response = test::run(http->send(request));
    EXPECT_EQ(response.statusCode, 401);
    EXPECT_EQ(response.body, "a=1&b=%2B");
    // contentLength matches the 9 bytes of the encoded form body.
    EXPECT_EQ(response.contentLength, 9);
    EXPECT_EQ(test::failureOf(http->send(request)),
              "Account request was finalized before policy checks");
}

// Qt gives many error statuses an error code of its own (400 one of the "protocol" codes); the
// answer is still the caller's, status and body alike.
TEST_F(BoundedHttpTest, EveryErrorStatusIsAResponse) {
    // Covers 4xx and 5xx statuses, each with a JSON body and with an empty one. A thrown error is
    // reported through ADD_FAILURE so that the remaining statuses still run.
    for (const int status :
         {400, 401, 403, 404, 405, 407, 409, 410, 418, 422, 429, 500, 501, 502, 503, 504, 599}) {
        for (const QByteArray& body : {QByteArray(R"({"error":"x"})"), QByteArray()}) {
            server.route("GET", "/status", [status, body](const FakeRequest&) {
                return FakeResponse::json(status, body);
            });
            try {
                const auto response = test::run(client(1000)->send(get("/status")));
                EXPECT_EQ(response.statusCode, status);
                EXPECT_EQ(response.body, body) << status;
            } catch (const std::exception& error) {
                ADD_FAILURE() << status << ": " << error.what();
            }
        }
    }
}

// Without a whole answer the call fails in our words: no URL, nothing of Qt's text.
TEST_F(BoundedHttpTest, FailuresWithoutAWholeAnswerAreNetworkErrorsInOurWords) {
    // The status is 400, but only 10 of the 100 body bytes are sent, so no whole answer arrives.
    server.route("GET", "/cut", [](const FakeRequest&) {
        FakeResponse response = FakeResponse::json(400, QByteArray(100, 'x'));
        response.cutBodyAt = 10;
        return response;
    });
    // Binds a free local port and then closes it, so connecting there is refused with nothing
    // listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl refused(QStringLiteral("https://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    const std::pair<QUrl, const char*> cases[] = {
        {server.url("/cut"), "Account HTTP request failed: the answer was cut off"},
        {refused, "Account HTTP request failed: the account service could not be reached"},
    };
    for (const auto& [url, text] : cases) {
        try {
            test::run(client(1000)->send(AccountHttpRequest("GET", url)));
            ADD_FAILURE() << text;
        } catch (const AccountNetworkError& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
}

// Spaces become +, reserved characters such as + & = : / * are percent-encoded, ~ stays as it is,
// and é is sent as its UTF-8 bytes %C3%A9. An empty list gives an empty body.
TEST(FormBody, PercentEncodesExactly) {
    EXPECT_EQ(encodeFormBody({{"grant_type", "authorization_code"},
                              {"redirect_uri", "http://127.0.0.1:17545/callback"},
                              {"v", "a b+c&d=e~f*g\u00e9"}}),
              "grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A17545%2Fcallback"
              "&v=a+b%2Bc%26d%3De~f%2Ag%C3%A9");
    EXPECT_EQ(encodeFormBody({}), "");
}

// With no TLS configuration the fake server's test certificate fails verification, and the client
// reports this as a network error.
TEST_F(BoundedHttpTest, UntrustedCertificateIsANetworkError) {
    server.route("GET", "/ok", [](const FakeRequest&) { return FakeResponse::json(200, "{}"); });
    BoundedAccountHttpClient http(1000, 8000, std::nullopt,
                                  AccountHttpEnvironment{&clock, std::nullopt});
    try {
        test::run(http.send(get("/ok")));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const AccountNetworkError& error) {
        EXPECT_STREQ(error.what(),
                     "Account HTTP request failed: the secure connection could not be established");
    }
}

}  // namespace
}  // namespace vaylo

namespace vaylo {
namespace {

// The route answers with four raw binary bytes, adding Content-Encoding gzip only when the query
// asks for it. The client refuses to decode that body, and its request asked for the identity
// encoding. Without the header, the same four bytes arrive unchanged.
TEST_F(BoundedHttpTest, AsksForTheIdentityEncodingAndRefusesAnyOther) {
    server.route("GET", "/encoded", [](const FakeRequest& request) {
        FakeResponse response = FakeResponse::json(200, QByteArray("\x1f\x8b\x08\x00", 4));
        if (request.query == "gzip")
            response.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        return response;
    });
    EXPECT_EQ(test::failureOf(client(1000)->send(get("/encoded?gzip"))),
              "Account HTTP request failed: the response body could not be decoded");
    EXPECT_EQ(server.requests().back().header("accept-encoding"), "identity");
    EXPECT_EQ(test::run(client(1000)->send(get("/encoded"))).body.size(), 4);
}

}  // namespace
}  // namespace vaylo
