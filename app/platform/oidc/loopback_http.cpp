/*
 * Reads and writes the loopback listener's HTTP messages. parseHead splits a request head into
 * method, target and header pairs with lower-cased names; isGetOn recognizes a GET on a path from
 * the start of a request line; queryPairs decodes a form-encoded query into text pairs; pageOf and
 * responseOf build the answer. Malformed input gives an empty optional rather than an exception.
 */
#include "app/platform/oidc/loopback_http.h"

namespace vaylo::loopback_http {

namespace {

// Any status not listed, 409 included, gets the reason phrase "Conflict".
QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        default:
            return "Conflict";
    }
}

// The HTTP token characters: letters, digits and the listed punctuation.
bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$%&'*+-.^_`|~").contains(c);
}

}  // namespace

// Names are compared exactly, so callers pass lower-case names to match the stored ones.
QList<QByteArray> RequestHead::values(const QByteArray& name) const {
    QList<QByteArray> out;
    for (const auto& [key, value] : headers) {
        if (key == name)
            out.append(value);
    }
    return out;
}

std::optional<RequestHead> parseHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // The first line is the request line, so a head of 65 lines holds the most allowed, 64 header
    // lines.
    if (lines.isEmpty() || lines.size() - 1 > kMaxHeaderLines)
        return std::nullopt;
    RequestHead request;
    QByteArray start = lines[0];
    if (start.endsWith('\r'))
        start.chop(1);
    // Exactly three parts separated by single spaces; a doubled space leaves an empty part and is
    // refused.
    const QList<QByteArray> parts = start.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() ||
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0"))
        return std::nullopt;
    for (const char c : parts[0]) {
        if (!isTokenChar(c))
            return std::nullopt;
    }
    request.method = parts[0];
    request.target = parts[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no blank before the colon, a token for a name.
        if (colon <= 0 || line.startsWith(' ') || line.startsWith('\t'))
            return std::nullopt;
        const QByteArray name = line.left(colon);
        for (const char c : name) {
            if (!isTokenChar(c))
                return std::nullopt;
        }
        // Values are trimmed of surrounding whitespace; repeated names are all kept, in order.
        request.headers.append(qMakePair(name.toLower(), line.mid(colon + 1).trimmed()));
    }
    return request;
}

bool isGetOn(const QByteArray& start, const QByteArray& path) {
    const QByteArray prefix = "GET " + path;
    // The path must be followed by '?' or a space, so "GET /callbackx" does not match, and a line
    // cut short still matches once the path is complete.
    return start.startsWith(prefix + '?') || start.startsWith(prefix + ' ');
}

std::optional<QList<QPair<QString, QString>>> queryPairs(const QByteArray& query) {
    QList<QPair<QString, QString>> pairs;
    // An empty query is an empty list, not a failure; a part without '=' gets an empty value.
    if (query.isEmpty())
        return pairs;
    for (const QByteArray& part : query.split('&')) {
        const qsizetype equals = part.indexOf('=');
        const QByteArray rawName = equals < 0 ? part : part.left(equals);
        const QByteArray rawValue = equals < 0 ? QByteArray() : part.mid(equals + 1);
        auto decode = [](QByteArray raw) -> std::optional<QString> {
            // '+' becomes a space before percent-decoding, so "%2B" still decodes to '+'.
            raw.replace('+', ' ');
            const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
            const QString text = QString::fromUtf8(bytes);
            // fromUtf8 replaces bad sequences, so a round trip that differs from the bytes marks
            // invalid UTF-8.
            if (text.toUtf8() != bytes)
                return std::nullopt;  // not valid UTF-8
            return text;
        };
        const auto name = decode(rawName);
        const auto value = decode(rawValue);
        if (!name || !value)
            return std::nullopt;
        pairs.append(qMakePair(*name, *value));
    }
    return pairs;
}

// The paragraph is inserted as is; the three page constants contain no markup.
QByteArray pageOf(const char* paragraph) {
    return QByteArray(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Vaylo "
               "sign-in</title></head><body><p>") +
           paragraph + "</p></body></html>";
}

QByteArray responseOf(int status, const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    // A 409 answer carries only the length and Connection headers.
    if (status != 409) {
        head +=
            "Content-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\n"
            "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'; "
            "base-uri 'none'; form-action 'none'\r\n"
            "Referrer-Policy: no-referrer\r\n"
            "X-Content-Type-Options: nosniff\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return head + body;
}

}  // namespace vaylo::loopback_http
