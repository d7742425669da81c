#pragma once
// Message signatures and secrets for the reward service's accounts: HMAC-SHA256 as 64 lower-case
// hexadecimal digits, a comparison that takes the same time wherever two texts differ (so a
// signature cannot be guessed byte by byte from how quickly it is refused), and random secrets
// from the system's cryptographic source. Thread-safe.
#include <string>
#include <string_view>

namespace engine {

// "" when the digest could not be computed (logged).
std::string HmacSha256Hex(std::string_view key, std::string_view message);
std::string Sha256Hex(std::string_view bytes);
// True when both texts are the same; the time taken depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);
// `bytes` random bytes as 2 * bytes hexadecimal digits; "" when the source failed (logged).
std::string RandomHex(size_t bytes);

}  // namespace engine
