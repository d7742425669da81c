/*
 * Sends requests to the reward server over one kept-alive HTTP connection and turns each answer
 * into a Reply. An account must be set first, by Register or SetAccount, because Signed signs with
 * the stored user id and secret. Signed builds the headers and hands over to Raw, which does the
 * sending; the calls for events, balance and credits are thin layers over Signed. Failures come
 * back as a Reply with status 0 or an HTTP error status.
 */
#include "server/RewardClient.h"

#include <httplib.h>

#include <chrono>

#include "engine/Hmac.h"
#include "host/BrivoWire.h"

namespace rewards {

RewardClient::RewardClient(const std::string& baseUrl, double timeoutSeconds)
    : http_(std::make_unique<httplib::Client>(baseUrl)) {
  // Splits the seconds for the library: 2.5 becomes 2 s and 500000 µs. The limit applies
  // separately to connecting, reading and writing, so a whole call can take longer.
  const time_t sec = time_t(timeoutSeconds);
  const time_t usec = time_t((timeoutSeconds - double(sec)) * 1e6);
  http_->set_connection_timeout(sec, usec);
  http_->set_read_timeout(sec, usec);
  http_->set_write_timeout(sec, usec);
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive(true);
}

RewardClient::~RewardClient() = default;

int64_t RewardClient::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives status and reason together, such as "401 stale timestamp", or the bare status when the
// body has no error text.
std::string RewardClient::Reply::error() const {
  if (status == 0) return "no answer";
  if (body.is_object() && body.contains("error") && body["error"].is_string())
    return std::to_string(status) + " " + body["error"].get<std::string>();
  return std::to_string(status);
}

RewardClient::Headers RewardClient::SignedHeaders(const std::string& method, const std::string& target,
                                                  const std::string& body, int64_t tsMs, std::string nonce) const {
  if (nonce.empty()) nonce = engine::RandomHex(12);
  // The same text goes into the header and the signature, since the server signs the header text
  // it receives.
  const std::string ts = std::to_string(tsMs);
  return {{host::wire::kUserHeader, user_},
          {host::wire::kTimeHeader, ts},
          {host::wire::kNonceHeader, nonce},
          {host::wire::kSignatureHeader, host::wire::Sign(secret_, method, target, user_, ts, nonce, body)}};
}

RewardClient::Reply RewardClient::Raw(const std::string& method, const std::string& target, const std::string& body,
                                      const Headers& headers) {
  httplib::Headers h;
  for (const auto& [k, v] : headers) h.emplace(k, v);
  // Any method other than GET, POST and PUT is sent as DELETE. GET sends no body, so a signed GET
  // must be signed over an empty one or the server's signature will differ.
  httplib::Result r = method == "GET"    ? http_->Get(target.c_str(), h)
                      : method == "POST" ? http_->Post(target.c_str(), h, body, "application/json")
                      : method == "PUT"  ? http_->Put(target.c_str(), h, body, "application/json")
                                         : http_->Delete(target.c_str(), h, body, "application/json");
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.text = r->body;
  // Parsing without exceptions: a body that is not JSON becomes a discarded value, while `text`
  // keeps the raw answer.
  out.body = nlohmann::json::parse(r->body, nullptr, false);
  return out;
}

RewardClient::Reply RewardClient::Signed(const std::string& method, const std::string& target, const std::string& body) {
  return Raw(method, target, body, SignedHeaders(method, target, body, NowMs()));
}

RewardClient::Reply RewardClient::Register() {
  Reply r = Raw("POST", "/v1/register", "{}", {});
  // The account is replaced only when both values arrived, so a failed registration leaves the
  // earlier one in use.
  if (r.ok() && r.body.is_object() && r.body.value("user_id", "").size() && r.body.value("secret", "").size())
    SetAccount(r.body["user_id"], r.body["secret"]);
  return r;
}

RewardClient::Reply RewardClient::Event(int64_t seq, int event) {
  return Signed("POST", "/v1/events", nlohmann::json{{"seq", seq}, {"event", event}}.dump());
}

RewardClient::Reply RewardClient::Balance() { return Signed("GET", "/v1/balance"); }

bool RewardClient::AllCredits(std::vector<nlohmann::json>& out) {
  out.clear();
  // Sequence numbers start at 0, so -1 asks for everything from the first credit.
  int64_t after = -1;
  for (;;) {
    Reply r = Signed("GET", "/v1/credits?limit=1000&after=" + std::to_string(after));
    if (!r.ok() || !r.body.is_object() || !r.body["credits"].is_array()) return false;
    for (auto& c : r.body["credits"]) {
      out.push_back(c);
      after = c.value("seq", after);
    }
    // A short page is the last one: 2500 credits take pages of 1000, 1000 and 500, and exactly
    // 1000 take a second, empty page. The number must match the limit in the request. On failure
    // `out` keeps the pages already read.
    if (r.body["credits"].size() < 1000) return true;
  }
}

RewardClient::Reply RewardClient::Credits(int limit) { return Signed("GET", "/v1/credits?limit=" + std::to_string(limit)); }

}  // namespace rewards
