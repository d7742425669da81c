#pragma once
// Power-of-two and flag helpers.
#include <cstdint>

namespace BitwiseUtil {

// x > 0 with a single bit set.
constexpr bool IsPowerOf2(int32_t x) { return x > 0 && (x & (x - 1)) == 0; }
// Index of the lowest set bit among bits 0..30; 0 when none is set.
constexpr int GetShift(int32_t x) {
  for (int i = 0; i <= 30; ++i)
    if (x & (int32_t(1) << i)) return i;
  return 0;
}
// The smallest power of two >= x (1 for x < 2), doubling at most 31 times.
constexpr int64_t UpperPowerOf2(int64_t x) {
  int64_t p = 1;
  for (int i = 0; i < 31 && p < x; ++i) p <<= 1;
  return p;
}
// Any of `bit`'s bits set in `flags`.
constexpr bool GetFlag(int32_t flags, int32_t bit) { return (flags & bit) != 0; }
// Sets or clears `bit`; true when `flags` changed.
constexpr bool SetFlag(int32_t& flags, int32_t bit, bool isTrue) {
  int32_t before = flags;
  flags = isTrue ? (flags | bit) : (flags & ~bit);
  return flags != before;
}

}  // namespace BitwiseUtil
