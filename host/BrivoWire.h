#pragma once
// How the cash-reward library and the reward server sign what they send each other. Every request
// of a registered install carries its user id, the time it was made (milliseconds since 1970 UTC),
// a fresh random nonce and an HMAC-SHA256 over all of them with the method, the path (with its
// query) and the body, keyed by the account's own secret. The server refuses a request whose
// signature does not match, whose time is outside its window, or that it has served before.
#include <cstdint>
#include <string>

#include "engine/Hmac.h"

namespace host::wire {

inline constexpr const char* kUserHeader = "X-Brivo-User";
inline constexpr const char* kTimeHeader = "X-Brivo-Time";
inline constexpr const char* kNonceHeader = "X-Brivo-Nonce";
inline constexpr const char* kSignatureHeader = "X-Brivo-Signature";

inline std::string SigningText(const std::string& method, const std::string& target, const std::string& user,
                               const std::string& timeMs, const std::string& nonce, const std::string& body) {
  return method + "\n" + target + "\n" + user + "\n" + timeMs + "\n" + nonce + "\n" + body;
}

inline std::string Sign(const std::string& secret, const std::string& method, const std::string& target,
                        const std::string& user, const std::string& timeMs, const std::string& nonce,
                        const std::string& body) {
  return engine::HmacSha256Hex(secret, SigningText(method, target, user, timeMs, nonce, body));
}

}  // namespace host::wire
