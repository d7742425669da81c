#pragma once
// The engine's one random source. Integer ranges include the lower bound and exclude the upper;
// float ranges include both ends.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed) : rng_(seed) {}
  void Seed(uint64_t seed) { rng_.seed(seed); }
  int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(rng_);
  }
  float Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Closed interval: scale a 24-bit draw onto [0, 1].
    float u = float(std::uniform_int_distribution<uint32_t>(0, (1u << 24))(rng_)) / float(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * u;
  }
  float value() { return Range(0.f, 1.f); }
  std::mt19937_64& generator() { return rng_; }

  // The running engine's random source.
  static Random& Global();
  static int RangeInt(int a, int b) { return Global().Range(a, b); }
  static float RangeFloat(float a, float b) { return Global().Range(a, b); }

 private:
  std::mt19937_64 rng_;
};

}  // namespace engine
