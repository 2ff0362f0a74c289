// The little HTTP the sign-in's loopback listener speaks: reading a request head (request line
// and header fields, no body), decoding a form-encoded query, and writing a closing answer with
// one of its three pages. Strict on purpose: only a browser's ordinary GET needs to get through.
//
// Threading: plain functions, any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vaylo::loopback_http {

inline constexpr qsizetype kMaxQueryBytes = 8192;
inline constexpr qsizetype kMaxRequestLineBytes = kMaxQueryBytes + 256;
inline constexpr qsizetype kMaxHeadBytes = 16384;
inline constexpr int kMaxHeaderLines = 64;

// A request head, as far as the listener reads one.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;  // names in lower case

    QList<QByteArray> values(const QByteArray& name) const;
};

// The head up to (not including) its blank line; none when it is not a well-formed HTTP/1.0 or
// 1.1 request head of at most kMaxHeaderLines header lines.
std::optional<RequestHead> parseHead(const QByteArray& head);

// Whether a request line (whole, or the start of one too long to read) is a GET on the path.
bool isGetOn(const QByteArray& start, const QByteArray& path);

// application/x-www-form-urlencoded pairs of a query; none when a part does not decode.
std::optional<QList<QPair<QString, QString>>> queryPairs(const QByteArray& query);

constexpr const char* kSignedInPage = "You are signed in. Return to Vaylo.";
constexpr const char* kCancelledPage = "Sign-in was canceled. Return to Vaylo.";
constexpr const char* kFailurePage = "Sign-in could not continue. Return to Vaylo and try again.";

// The one-line HTML page around a paragraph.
QByteArray pageOf(const char* paragraph);

// A whole answer that closes the connection: status line, the pages' headers (none for 409),
// length and body.
QByteArray responseOf(int status, const QByteArray& body);

}  // namespace vaylo::loopback_http
