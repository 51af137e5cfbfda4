// Operands for the tests of the compiler's helpers: a table of edge values
// of a width, and seeded random ones of every magnitude.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

inline constexpr uint64_t SEED = 20260815;
inline constexpr int RANDOM_CASES = 20000;

inline uint64_t width_mask(int bits) {
    return bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
}

// 0, 1, 2, 3, 10, 1000, every power of two, and the neighbours of those
// beside a word's edge (2^15, 2^16, 2^17, ...), each with its negation,
// which gives the most negative and most positive values too; and the
// values whose top words are all ones.
inline std::vector<uint64_t> edge_values(int bits) {
    const uint64_t mask = width_mask(bits);
    std::vector<uint64_t> values;
    auto add = [&](uint64_t v) {
        values.push_back(v & mask);
        values.push_back((0 - v) & mask);
    };
    for (uint64_t v : {0, 1, 2, 3, 10, 1000}) add(v);
    for (int k = 2; k < bits; ++k) {
        add(uint64_t{1} << k);
        if (k % 16 == 15 || k % 16 == 0 || k % 16 == 1) {
            add((uint64_t{1} << k) + 1);
            add((uint64_t{1} << k) - 1);
        }
    }
    for (int k = 16; k < bits; k += 16) add(width_mask(k) << (bits - k));
    return values;
}

// Random values of a random number of significant bits, either sign, so
// that quotients and products of every size come up.
class OperandMaker {
  public:
    OperandMaker(uint64_t seed, int bits) : random_(seed), bits_(bits) {}

    uint64_t next() {
        const int significant = 1 + static_cast<int>(random_() % bits_);
        uint64_t v = random_() & width_mask(significant);
        if (random_() % 2) v = 0 - v;
        return v & width_mask(bits_);
    }

  private:
    std::mt19937_64 random_;
    int bits_;
};
