/*
 * Packs integers, floats and fixed-width strings into a byte vector that the caller has already
 * sized, and unpacks them again. Each call passes its range through Fits before touching memory,
 * and the shared index moves on even when the call fails, so one bad field doesn't shift the ones
 * after it. Fields must be read in the order and with the widths they were written.
 */
#include "util/ByteUtil.h"

#include <cstring>

#include "engine/Log.h"

namespace ByteUtil {

namespace {
bool Fits(const Buffer& buffer, int index, int size, const char* what) {
  // Negative values are ruled out before the casts, which would turn -1 into a huge size_t; the
  // sum is then taken in size_t, beyond int's range.
  if (index >= 0 && size >= 0 && size_t(index) + size_t(size) <= buffer.size()) return true;
  engine::Log::error("ByteUtil:", what, "out of range: index=" + std::to_string(index) + " size=" +
                                           std::to_string(size) + " buffer=" + std::to_string(buffer.size()));
  return false;
}
}  // namespace

bool PutInt(Buffer& buffer, int& index, int32_t value) {
  bool ok = Fits(buffer, index, 4, "PutInt");
  if (ok) {
    uint32_t u = uint32_t(value);
    // Lowest byte first, whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) buffer[size_t(index + i)] = uint8_t(u >> (8 * i));
  }
  index += 4;
  return ok;
}

int32_t GetInt(const Buffer& buffer, int& index) {
  uint32_t u = 0;
  if (Fits(buffer, index, 4, "GetInt"))
    for (int i = 0; i < 4; ++i) u |= uint32_t(buffer[size_t(index + i)]) << (8 * i);
  index += 4;
  return int32_t(u);
}

bool PutFloat(Buffer& buffer, int& index, float value) {
  int32_t bits;
  // Copies the bit pattern, not the number, so GetFloat restores exactly the same float.
  std::memcpy(&bits, &value, 4);
  return PutInt(buffer, index, bits);
}

float GetFloat(const Buffer& buffer, int& index) {
  int32_t bits = GetInt(buffer, index);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

bool PutString(Buffer& buffer, int& index, const std::string& s, int maxBytes, bool ascii) {
  if (maxBytes < 0) maxBytes = 0;
  // Characters are bytes here: the ascii form stores each char as one byte, the other form its
  // UTF-8 bytes, which is what std::string holds already.
  if (int64_t(s.size()) > maxBytes) {
    std::string msg = "string is too long, str=" + s + " str.Length=" + std::to_string(s.size()) +
                      " maxBytes=" + std::to_string(maxBytes);
    if (!ascii) msg += " convertBytes.Length=" + std::to_string(s.size());
    engine::Log::error(msg);
    index += maxBytes;
    return false;
  }
  if (!Fits(buffer, index, maxBytes, "PutString")) {
    index += maxBytes;
    return false;
  }
  std::memcpy(buffer.data() + index, s.data(), s.size());
  // A string of exactly maxBytes gets no terminating zero, which is why GetString bounds its
  // search with strnlen.
  std::memset(buffer.data() + index + s.size(), 0, size_t(maxBytes) - s.size());
  index += maxBytes;
  return true;
}

std::string GetString(const Buffer& buffer, int& index, int maxBytes) {
  if (maxBytes < 0) maxBytes = 0;
  std::string out;
  if (Fits(buffer, index, maxBytes, "GetString")) {
    const char* p = reinterpret_cast<const char*>(buffer.data() + index);
    size_t n = strnlen(p, size_t(maxBytes));
    out.assign(p, n);
  }
  index += maxBytes;
  return out;
}

bool PutZeros(Buffer& buffer, int& index, int targetIndex) {
  // A target at or behind index leaves index where it is; from 10 to 16, bytes 10 to 15 are
  // cleared.
  if (targetIndex <= index) return true;
  bool ok = Fits(buffer, index, targetIndex - index, "PutZeros");
  if (ok) std::memset(buffer.data() + index, 0, size_t(targetIndex - index));
  index = targetIndex;
  return ok;
}

}  // namespace ByteUtil
