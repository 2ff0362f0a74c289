/*
 * Draws random values from the system generator. fillBytes fills a byte span from 32-bit words,
 * and every other method builds on it: nextU64 reads eight bytes high byte first, nextBelow
 * redraws biased products, and uuidV4 stamps the version and variant bits.
 */
#include "toolkit/base/secure_random.h"

#include <QRandomGenerator>

#include "toolkit/core/seeded_random.h"
#include "toolkit/core/value_errors.h"

#include <array>
#include <cstring>
#include <string>

namespace vaylo {

SecureRandom& SecureRandom::system() {
    static SecureRandom random;
    return random;
}

void SecureRandom::fillBytes(std::span<std::byte> out) {
    auto* generator = QRandomGenerator::system();
    std::size_t done = 0;
    while (done < out.size()) {
        const quint32 word = generator->generate();
        // The last word is cut short when the span is not a multiple of four bytes: 10 bytes take
        // three words and use 2 bytes of the third.
        const std::size_t n = std::min<std::size_t>(sizeof word, out.size() - done);
        std::memcpy(out.data() + done, &word, n);
        done += n;
    }
}

std::uint64_t SecureRandom::nextU64() {
    std::array<std::byte, 8> raw;
    fillBytes(raw);
    std::uint64_t value = 0;
    for (std::byte b : raw)
        value = (value << 8) | static_cast<std::uint64_t>(b);
    return value;
}

std::uint64_t SecureRandom::nextBelow(std::uint64_t bound) {
    if (bound == 0)
        throw ArgumentError("bound", "Must be positive", "0");
    // Lemire: the high word of x * bound is uniform once the low words below
    // 2^64 mod bound are rejected.
    const std::uint64_t threshold = (0 - bound) % bound;
    while (true) {
        const auto m = static_cast<Uint128>(nextU64()) * bound;
        if (static_cast<std::uint64_t>(m) >= threshold)
            return static_cast<std::uint64_t>(m >> 64);
    }
}

int SecureRandom::nextInt(int bound) {
    if (bound <= 0)
        throw ArgumentError("bound", "Must be positive", std::to_string(bound));
    return static_cast<int>(nextBelow(static_cast<std::uint64_t>(bound)));
}

double SecureRandom::nextDouble() {
    // The top 53 bits, scaled by 2^-53, give an evenly spaced double in [0, 1).
    return static_cast<double>(nextU64() >> 11) * 0x1.0p-53;
}

bool SecureRandom::nextBool() {
    return (nextU64() >> 63) != 0;
}

QByteArray SecureRandom::bytes(qsizetype count) {
    if (count < 0)
        throw ArgumentError("count", "Cannot be negative", std::to_string(count));
    QByteArray out(count, Qt::Uninitialized);
    fillBytes(std::as_writable_bytes(std::span<char>(out.data(), static_cast<std::size_t>(count))));
    return out;
}

QString SecureRandom::uuidV4() {
    std::array<std::byte, 16> raw;
    fillBytes(raw);
    // Sets the version nibble to 4 and the top two variant bits to 10, as random RFC 4122 UUIDs
    // require.
    raw[6] = (raw[6] & std::byte{0x0F}) | std::byte{0x40};
    raw[8] = (raw[8] & std::byte{0x3F}) | std::byte{0x80};
    static constexpr char kHex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append(QLatin1Char('-'));
        const auto b = static_cast<unsigned>(raw[i]);
        text.append(QLatin1Char(kHex[b >> 4])).append(QLatin1Char(kHex[b & 0x0F]));
    }
    return text;
}

}  // namespace vaylo
