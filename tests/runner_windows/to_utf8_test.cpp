// ToUtf8 against a table of texts, run under Wine: valid UTF-16 converts exactly, and every text
// with an unpaired surrogate gives an empty text instead of a mangled one.
#include <cstdio>
#include <string>

#include "runner_utils.h"

namespace {

// One row of the table: name is printed on failure, input may be null, and expected holds the
// exact UTF-8 bytes, which are empty for every input that must be rejected.
struct Case {
    const char* name;
    const wchar_t* input;
    std::string expected;
};

// Writes each byte as two lowercase hex digits, so a failure shows the exact bytes, including
// non-ASCII ones; for example "\xc3\xa9" prints as c3a9.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Reading the bytes as unsigned char keeps values above 0x7f from going negative, so c >> 4
    // stays in 0..15 and indexes digits safely.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"vaylo --flag", "vaylo --flag"},
        {"latin", L"h\u00e9llo w\u00f6rld", "h\xc3\xa9llo w\xc3\xb6rld"},
        {"cjk", L"\u65e5\u672c\u8a9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"surrogate pair", L"die \xD83C\xDFB2", "die \xf0\x9f\x8e\xb2"},
        {"lone high surrogate", L"\xD83C", ""},
        {"lone low surrogate", L"\xDFB2", ""},
        {"high surrogate at end", L"abc\xD83C", ""},
        {"high surrogate before text",
         L"\xD83C"
         L"abc",
         ""},
        {"low surrogate in middle",
         L"ab\xDC00"
         L"cd",
         ""},
        {"reversed pair", L"\xDFB2\xD83C", ""},
    };
    int passed = 0;
    int failed = 0;
    // Every case runs even after a failure, so one run reports each mismatch rather than only the
    // first.
    for (const Case& c : cases) {
        const std::string actual = ToUtf8(c.input);
        if (actual == c.expected) {
            ++passed;
        } else {
            ++failed;
            printf("FAIL %s: got [%s], want [%s]\n", c.name, Hex(actual).c_str(),
                   Hex(c.expected).c_str());
        }
    }
    printf("%d passed, %d failed\n", passed, failed);
    // A nonzero exit when any case failed lets the runner see the failure without parsing the
    // printed lines.
    return failed == 0 ? 0 : 1;
}
