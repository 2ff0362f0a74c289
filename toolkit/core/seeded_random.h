// The app's one seeded pseudo-random generator. Qt-free and fully specified here, so a seed gives
// the same sequence on every platform and compiler: xoshiro256** seeded through SplitMix64.
#pragma once

#include "toolkit/core/value_errors.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vaylo {

// GCC and Clang's 128-bit integer, for the exact 64 x 64 bit products of bounded draws.
__extension__ typedef unsigned __int128 Uint128;

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed = 0) { reseed(seed); }

    void reseed(std::uint64_t seed) {
        std::uint64_t x = seed;
        for (auto& word : m_state) {
            word = splitMix64(x);
        }
    }

    // Next raw 64-bit output.
    std::uint64_t nextU64() {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform real in [0, 1) with 53 random bits.
    double nextDouble() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

    // Uniform integer in [0, bound), unbiased (Lemire's multiply-and-reject). Throws ArgumentError
    // when bound is 0.
    std::uint64_t nextBelow(std::uint64_t bound) {
        if (bound == 0) {
            throw ArgumentError("bound", "Must be positive", "0");
        }
        Uint128 m = static_cast<Uint128>(nextU64()) * bound;
        auto low = static_cast<std::uint64_t>(m);
        if (low < bound) {
            const std::uint64_t threshold = (0 - bound) % bound;
            while (low < threshold) {
                m = static_cast<Uint128>(nextU64()) * bound;
                low = static_cast<std::uint64_t>(m);
            }
        }
        return static_cast<std::uint64_t>(m >> 64);
    }

    // Uniform int in [0, bound) for the common int-sized case.
    int nextInt(int bound) {
        if (bound <= 0) {
            throw ArgumentError("bound", "Must be positive", std::to_string(bound));
        }
        return static_cast<int>(nextBelow(static_cast<std::uint64_t>(bound)));
    }

    bool nextBool() { return (nextU64() >> 63) != 0; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitMix64(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t m_state[4]{};
};

}  // namespace vaylo
