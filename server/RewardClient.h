#pragma once
// A blocking client of the reward server (for the load generator, the checks of a recorded
// session and the tests): registers an install, signs every request with its secret, and
// reads the JSON answers. One client per thread.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib { class Client; }

namespace rewards {

class RewardClient {
 public:
  // `baseUrl`: "http://127.0.0.1:PORT".
  explicit RewardClient(const std::string& baseUrl, double timeoutSeconds = 10);
  ~RewardClient();
  RewardClient(const RewardClient&) = delete;

  struct Reply {
    int status = 0;  // 0 = no answer (refused connection, timeout)
    std::string text;
    nlohmann::json body;  // the parsed body (discarded when it is no JSON)
    bool ok() const { return status == 200; }
    std::string error() const;
  };
  using Headers = std::vector<std::pair<std::string, std::string>>;

  Reply Register();  // also keeps the account
  void SetAccount(std::string userId, std::string secret) {
    user_ = std::move(userId);
    secret_ = std::move(secret);
  }
  const std::string& userId() const { return user_; }
  const std::string& secret() const { return secret_; }

  // A signed request (`target` is the path with its query).
  Reply Signed(const std::string& method, const std::string& target, const std::string& body = "");
  // The headers a signed request carries, at time `tsMs` with `nonce` (empty = a fresh one).
  Headers SignedHeaders(const std::string& method, const std::string& target, const std::string& body, int64_t tsMs,
                        std::string nonce = "") const;
  // A request exactly as given, for checks of what the server refuses.
  Reply Raw(const std::string& method, const std::string& target, const std::string& body, const Headers& headers);

  Reply Event(int64_t seq, int event);
  Reply Balance();
  Reply Credits(int limit);
  // Every credit of the account, in key order (false when a page could not be read).
  bool AllCredits(std::vector<nlohmann::json>& out);

  static int64_t NowMs();

 private:
  std::unique_ptr<httplib::Client> http_;
  std::string user_, secret_;
};

}  // namespace rewards
