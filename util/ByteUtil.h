#pragma once
// Little-endian byte packing for record files. Every call advances `index` by the bytes it
// covers and checks the buffer's bounds: a read past the end gives 0 (or ""), a write past the
// end writes nothing; both are logged and return false / the fallback, never touch memory
// outside the buffer.
#include <cstdint>
#include <string>
#include <vector>

namespace ByteUtil {

using Buffer = std::vector<uint8_t>;

bool PutInt(Buffer& buffer, int& index, int32_t value);
int32_t GetInt(const Buffer& buffer, int& index);
bool PutFloat(Buffer& buffer, int& index, float value);
float GetFloat(const Buffer& buffer, int& index);
// Exactly `maxBytes` bytes: the string, then zeros. With `ascii` each character is one byte;
// otherwise the UTF-8 bytes. Too long a string is refused ("string is too long, ...").
bool PutString(Buffer& buffer, int& index, const std::string& s, int maxBytes, bool ascii);
// The bytes up to the first zero or `maxBytes`, whichever comes first; index += maxBytes.
std::string GetString(const Buffer& buffer, int& index, int maxBytes);
// Zero bytes up to, not including, `targetIndex`.
bool PutZeros(Buffer& buffer, int& index, int targetIndex);

}  // namespace ByteUtil
