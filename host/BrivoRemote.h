#pragma once
// The cash-reward library's side of the reward server: what the stand-in speaks when
// "brivo.server_url" is set, through the engine's web requests.
//
// The install registers once and keeps its user id and secret in its own small database in the
// save folder (brivo-client.sqlite3, beside the preference store), together with the outbox: every
// launched event is a row there, committed before anything is sent, and its row number is the
// event's idempotency key. A row is sent, and sent again with the same key and a capped backoff,
// until the server answers it; a repeat of a key the server settled answers the first answer and
// credits nothing, so a failed call, a server restart or a killed app loses no credit and pays
// none twice. Answers are handed back in launch order. Rows a previous run left unanswered are
// sent again at start; their answers go to nobody (the next balance refresh shows the credit).
//
// The secret is sent only in each request's signature and is never logged.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
class SqlDb;
class WebRequest;
}  // namespace engine

namespace host {

class BrivoRemote {
 public:
  // `dropAnswer()`: true to throw a server's answer away as if the network had lost it (the
  // stand-in's failure rate); the row is then sent again.
  BrivoRemote(engine::Engine& e, std::string baseUrl, std::function<bool()> dropAnswer);
  ~BrivoRemote();
  BrivoRemote(const BrivoRemote&) = delete;

  // The client's database opened (else nothing works and nothing is sent).
  bool ok() const { return db_ != nullptr; }
  // Registered: requests can be signed.
  bool ready() const { return ok() && !userId_.empty(); }
  const std::string& userId() const { return userId_; }
  // Registers when this install has no account yet (again later if the server cannot be reached).
  void Start();

  // Writes the event into the outbox and sends it; `answered(key, answer)` runs with the server's
  // answer, in launch order. False (nothing written) when the outbox cannot be written.
  using Answered = std::function<void(int64_t key, const std::string& answer)>;
  bool Launch(int event, Answered answered);
  // One signed request, answered once: `done(status, body)`, status 0 when no answer came. It goes
  // out once the install is registered and the events launched before it are answered (a balance
  // then holds them, as the local service's would), or is answered "no answer" after the request
  // timeout.
  void Request(const std::string& method, const std::string& target, const nlohmann::json& body,
               std::function<void(int, const nlohmann::json&)> done);

  // Sends what is due and takes the answers that arrived; run every frame.
  void Tick();
  // Events in the outbox not yet answered by the server.
  int Unanswered() const;
  // Events written this run that the server has not answered yet, or whose answer is not handed back.
  size_t Waiting() const { return order_.size(); }

 private:
  struct Row {
    int64_t seq = 0;
    int event = 0;
    int attempts = 0;
    double nextTry = 0;
    std::shared_ptr<engine::WebRequest> inFlight;
    bool answered = false;
    std::string answer;
  };
  struct Call {
    std::shared_ptr<engine::WebRequest> req;
    std::function<void(int, const nlohmann::json&)> done;
    std::string method, target, body;  // not sent yet: waiting for the registration
    double giveUp = 0;
    int64_t afterKey = 0;  // sent once the events up to this key are answered
  };
  double Now() const;
  double Backoff(int attempts) const;
  std::shared_ptr<engine::WebRequest> Send(const std::string& method, const std::string& target, const std::string& body);
  void Register();
  void SendRow(Row& row);
  void TakeAnswer(Row& row);
  void Forget(int64_t seq);
  bool EventsAnswered(int64_t upTo) const;

  engine::Engine& engine_;
  std::string base_;
  std::function<bool()> dropAnswer_;
  std::unique_ptr<engine::SqlDb> db_;
  std::string userId_, secret_;
  std::map<int64_t, Row> rows_;  // the unanswered outbox, by key
  std::deque<std::pair<int64_t, Answered>> order_;  // this run's launches
  std::vector<Call> calls_;
  std::shared_ptr<engine::WebRequest> registering_;
  int registerAttempts_ = 0;
  double nextRegister_ = 0;
  bool started_ = false;
  mutable std::mt19937 jitter_{std::random_device{}()};
};

}  // namespace host
