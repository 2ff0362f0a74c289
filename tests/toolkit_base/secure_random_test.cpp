/*
 * Checks SecureRandom's bounded integers, UUID formatting and system source. A subclass overrides
 * fillBytes to replay scripted 64-bit words, so each test knows exactly which bits nextBelow,
 * nextInt and uuidV4 receive. Script exhaustion throws, which turns an unexpected extra draw into
 * a test failure.
 */
#include "toolkit/base/secure_random.h"
#include "toolkit/core/value_errors.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <stdexcept>

namespace vaylo {
namespace {

// Plays back scripted 64-bit words (most significant byte first, as nextU64 reads them).
class ScriptedRandom : public SecureRandom {
public:
    explicit ScriptedRandom(std::deque<std::uint64_t> words) : m_words(std::move(words)) {}
    std::size_t remaining() const { return m_words.size(); }

protected:
    // Serves each 8-byte slice of the request from the next scripted word. A request that is not a
    // multiple of 8 uses only the high bytes of its last word and discards the rest of it.
    void fillBytes(std::span<std::byte> out) override {
        for (std::size_t i = 0; i < out.size(); i += 8) {
            if (m_words.empty())
                throw std::runtime_error("script exhausted");
            std::uint64_t w = m_words.front();
            m_words.pop_front();
            for (std::size_t j = 0; j < 8 && i + j < out.size(); ++j) {
                // Byte j takes bits 63-8j down to 56-8j, so the word 0x8000000000000000 yields
                // 0x80 followed by seven zero bytes.
                out[i + j] = static_cast<std::byte>(w >> (56 - 8 * j));
            }
        }
    }

private:
    std::deque<std::uint64_t> m_words;
};

TEST(SecureRandomTest, BoundedDrawsRejectTheBiasedZone) {
    // For bound 3, 2^64 mod 3 = 1: a draw whose low product word is 0 must be redrawn.
    ScriptedRandom random({0x0000000000000000ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull});
    EXPECT_EQ(random.nextBelow(3), 1u);  // the zero word is rejected, 2^63 * 3 >> 64 = 1
    // Each attempt consumes one word: the rejected zero word and the accepted 2^63 word are gone,
    // leaving the all-ones word.
    EXPECT_EQ(random.remaining(), 1u);
    // (2^64 - 1) * 3 has high word 2 and low word 2^64 - 3, which is not in the rejected zone, so
    // the result is 2.
    EXPECT_EQ(random.nextInt(3), 2);
    // A zero bound, a negative bound and a negative byte count each raise ArgumentError.
    EXPECT_THROW(random.nextBelow(0), ArgumentError);
    EXPECT_THROW(random.nextInt(0), ArgumentError);
    EXPECT_THROW(random.nextInt(-4), ArgumentError);
    EXPECT_THROW(random.bytes(-1), ArgumentError);
}

TEST(SecureRandomTest, UuidV4SetsVersionAndVariantBits) {
    ScriptedRandom ones({~0ull, ~0ull});
    EXPECT_EQ(ones.uuidV4(), QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    ScriptedRandom zeros({0, 0});
    // The all-zero script shows that the version nibble 4 and the variant bit 8 are set, not
    // merely kept from the input.
    EXPECT_EQ(zeros.uuidV4(), QStringLiteral("00000000-0000-4000-8000-000000000000"));

    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = SecureRandom::system().uuidV4();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // A set size of 100 means none of the 100 system UUIDs repeated.
    EXPECT_EQ(seen.size(), 100);
}

TEST(SecureRandomTest, SystemDrawsCoverTheRangeEvenly) {
    auto& random = SecureRandom::system();
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        const int face = random.nextInt(6);
        ASSERT_GE(face, 0);
        ASSERT_LT(face, 6);
        ++counts[face];
    }
    for (int c : counts) {  // expected 10000, standard deviation about 91
        // The 600 margin on each side is about 6.6 of the roughly 91 standard deviations.
        EXPECT_GT(c, 9400);
        EXPECT_LT(c, 10600);
    }
    for (int i = 0; i < 1000; ++i) {
        const double d = random.nextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
    EXPECT_EQ(random.bytes(33).size(), 33);
    // Two independent 16-byte draws matching would have a chance of 2^-128.
    EXPECT_NE(random.bytes(16), random.bytes(16));
}

}  // namespace
}  // namespace vaylo
