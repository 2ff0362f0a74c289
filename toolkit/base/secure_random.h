// Random values of cryptographic quality, from the system's generator
// (QRandomGenerator::system()). Bounded draws are unbiased (multiply-and-reject), so each value
// below the bound is equally likely. For seeded, repeatable sequences use vaylo::SeededRandom.
//
// Every draw is built on fillBytes(), which tests may override with a scripted source.
// Threading: the system generator is thread-safe, and so is a SecureRandom that uses it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace vaylo {

class SecureRandom {
public:
    virtual ~SecureRandom() = default;

    std::uint64_t nextU64();
    // Uniform in [0, bound); throws ArgumentError when bound is 0.
    std::uint64_t nextBelow(std::uint64_t bound);
    // Uniform in [0, bound); throws ArgumentError when bound <= 0.
    int nextInt(int bound);
    // Uniform in [0, 1) with 53 random bits.
    double nextDouble();
    bool nextBool();

    QByteArray bytes(qsizetype count);
    // A random version-4 UUID (RFC 4122) in lower case, 8-4-4-4-12 hexadecimal digits.
    QString uuidV4();

    // The process-wide source over the system generator.
    static SecureRandom& system();

protected:
    virtual void fillBytes(std::span<std::byte> out);
};

}  // namespace vaylo
