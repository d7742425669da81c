/*
 * Wraps OpenSSL's SHA-256, HMAC and random generator and returns their bytes as hexadecimal text
 * through a shared ToHex, next to a comparison for secrets. The functions keep no state between
 * calls.
 */
#include "engine/Hmac.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <vector>

#include "engine/Log.h"

namespace engine {

namespace {

std::string ToHex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    // High half first: byte 0xAF gives "a" and then "f".
    out[2 * i] = digits[p[i] >> 4];
    out[2 * i + 1] = digits[p[i] & 15];
  }
  return out;
}

}  // namespace

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  // Sized for the largest digest OpenSSL offers; len reports the 32 bytes SHA-256 fills.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), out, &len)) {
    Log::error("HMAC-SHA256 failed");
    return "";
  }
  return ToHex(out, len);
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr) != 1) {
    Log::error("SHA-256 failed");
    return "";
  }
  return ToHex(out, len);
}

bool SameSecret(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp reads the same count from both sides, so the lengths must match first.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  // Zero bytes skips the source and gives "".
  if (bytes && RAND_bytes(buf.data(), int(bytes)) != 1) {
    Log::error("the system's random source failed");
    return "";
  }
  return ToHex(buf.data(), bytes);
}

}  // namespace engine
