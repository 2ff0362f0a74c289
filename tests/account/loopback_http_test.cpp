// The loopback listener's HTTP on its own: which request heads it reads, how a callback's query
// decodes, and the bytes of its answers.
#include "app/platform/oidc/loopback_http.h"

#include <gtest/gtest.h>

namespace vaylo::loopback_http {
namespace {

// Builds a request head from the request line plus `count` header lines joined with CRLF, with no
// closing blank line; for example, a count of 2 gives "GET /callback HTTP/1.1\r\nX-0: v\r\nX-1:
// v". It lets the cases probe kMaxHeaderLines exactly at the cap and one past it.
QByteArray headWithHeaderLines(int count) {
    QByteArray head = "GET /callback HTTP/1.1";
    for (int i = 0; i < count; ++i)
        head += "\r\nX-" + QByteArray::number(i) + ": v";
    return head;
}

// Each case is a head without its ending blank line. parseHead must give a value just for the
// well-formed ones: an upper-case HTTP/1.0 or HTTP/1.1 version, single spaces, a token method,
// CRLF or bare LF line ends, and at most kMaxHeaderLines lines. Each header line needs a non-empty
// name touching its colon, and there must be no folded or empty lines.
TEST(LoopbackHttpHead, ReadsOnlyAWellFormedHead) {
    struct Case {
        const char* name;
        QByteArray head;
        bool read;
    };
    const Case cases[] = {
        {"get 1.1", "GET /callback?a=b HTTP/1.1\r\nHost: 127.0.0.1:1", true},
        {"get 1.0, bare LF", "GET / HTTP/1.0\nHost: x", true},
        {"no headers", "GET / HTTP/1.1", true},
        {"header lines at the cap", headWithHeaderLines(kMaxHeaderLines), true},
        {"one header line over the cap", headWithHeaderLines(kMaxHeaderLines + 1), false},
        {"HTTP/2", "GET / HTTP/2\r\nHost: x", false},
        {"lower-case version", "GET / http/1.1", false},
        {"no version", "GET /", false},
        {"double space", "GET  / HTTP/1.1", false},
        {"method not a token", "G(T / HTTP/1.1", false},
        {"folded header line", "GET / HTTP/1.1\r\nHost: x\r\n y", false},
        {"blank before the colon", "GET / HTTP/1.1\r\nHost : x", false},
        {"no colon", "GET / HTTP/1.1\r\nHost x", false},
        {"empty name", "GET / HTTP/1.1\r\n: x", false},
        {"empty line inside", "GET / HTTP/1.1\r\n\r\nHost: x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseHead(c.head).has_value(), c.read) << c.name;
}

// Lookup is by lower-case name only, so "Host" finds nothing. Repeated names keep their order, and
// values lose surrounding spaces and tabs. Only the first colon splits the name from the value, so
// "X-A: a:b" keeps "a:b".
TEST(LoopbackHttpHead, NamesAreLowerCaseAndValuesTrimmedInOrder) {
    const auto head = parseHead(
        "POST /x?y HTTP/1.1\r\nHOST:  127.0.0.1:9 \r\nhost: b\r\nContent-Length:\t0\r\nX-A: a:b");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->target, "/x?y");
    EXPECT_EQ(head->values("host"), (QList<QByteArray>{"127.0.0.1:9", "b"}));
    EXPECT_EQ(head->values("content-length"), QList<QByteArray>{"0"});
    EXPECT_EQ(head->values("x-a"), QList<QByteArray>{"a:b"});
    EXPECT_TRUE(head->values("Host").isEmpty());
}

// isGetOn works on a request line that may still be arriving. A '?' or a space right after the
// path settles the match. A bare "GET /callback" could still become "/callbacks", so it does not
// count yet.
TEST(LoopbackHttpHead, AGetOnThePathIsSeenInARequestLineCutShort) {
    EXPECT_TRUE(isGetOn("GET /callback?code=", "/callback"));
    EXPECT_TRUE(isGetOn("GET /callback HTTP/1.1", "/callback"));
    EXPECT_FALSE(isGetOn("GET /callbacks HTTP/1.1", "/callback"));
    EXPECT_FALSE(isGetOn("POST /callback HTTP/1.1", "/callback"));
    EXPECT_FALSE(isGetOn("GET /callback", "/callback"));  // not yet known to end there
}

// Follows form encoding: '+' decodes to a space, "%2B" to a plus, a key without '=' gets an empty
// value, and repeated keys stay in order. Any decoded bytes that are not valid UTF-8 make the
// whole result nullopt, not just that pair: a cut-short "%C3", a 0xFF byte, or an encoded
// surrogate.
TEST(LoopbackHttpQuery, DecodesFormPairsAndRefusesWhatIsNotUtf8) {
    using Pairs = QList<QPair<QString, QString>>;
    struct Case {
        QByteArray query;
        std::optional<Pairs> pairs;
    };
    const Case cases[] = {
        {"", Pairs{}},
        {"code=a+b%2Bc&state=s", Pairs{{"code", "a b+c"}, {"state", "s"}}},
        {"flag&x=", Pairs{{"flag", ""}, {"x", ""}}},
        {"a=1&a=2", Pairs{{"a", "1"}, {"a", "2"}}},
        {"k=%C3%A9", Pairs{{"k", QString::fromUtf8("\xC3\xA9")}}},
        {"k=%C3", std::nullopt},
        {"%FF=v", std::nullopt},
        {"k=%ED%A0%80", std::nullopt},  // a lone surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(queryPairs(c.query), c.pairs) << c.query.constData();
}

// A response with a page carries the content-type and security headers. Every response ends its
// head with Content-Length and Connection: close, then the body. An empty 409 gets only those last
// two headers.
TEST(LoopbackHttpAnswer, PagesCarryTheHeadersAndAConflictCarriesNone) {
    const QByteArray page = pageOf(kFailurePage);
    EXPECT_EQ(page,
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vaylo sign-in</title>"
              "</head><body><p>Sign-in could not continue. Return to Vaylo and try "
              "again.</p></body></html>");
    const QByteArray answer = responseOf(400, page);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n"));
    for (const char* header :
         {"Content-Type: text/html; charset=utf-8\r\n", "Cache-Control: no-store\r\n",
          "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'; base-uri "
          "'none'; form-action 'none'\r\n",
          "Referrer-Policy: no-referrer\r\n", "X-Content-Type-Options: nosniff\r\n",
          "Connection: close\r\n"})
        EXPECT_TRUE(answer.contains(header)) << header;
    EXPECT_TRUE(answer.endsWith("\r\nContent-Length: " + QByteArray::number(page.size()) +
                                "\r\nConnection: close\r\n\r\n" + page));

    EXPECT_EQ(responseOf(409, {}),
              "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // Each status code maps to its standard reason phrase in the status line.
    EXPECT_TRUE(responseOf(405, {}).startsWith("HTTP/1.1 405 Method Not Allowed\r\n"));
    EXPECT_TRUE(responseOf(404, {}).startsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_TRUE(responseOf(200, {}).startsWith("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace vaylo::loopback_http
