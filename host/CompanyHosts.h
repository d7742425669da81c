#pragma once
// Stand-ins for the maker's company host classes: statistics, buy channel, A/B test, recommend
// dialog, process daemon and host utilities. Each records every call, with its arguments in host
// order, as one JSON line {"class": ..., "method": ..., "args": [...]} appended to events.jsonl in
// the save directory (written through at once, so a killed process loses no line). Arguments that
// are service keys are written as "<redacted>". Answers come from settings:
//   buysdk.user_type (default 1, a paid channel; channel.mode "apple" makes it 8, a common user),
//   buysdk.channel ("facebook_ads"),
//   abtest.cfg.<key> (A/B values), recommend.entered (the app was opened from the dialog).
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "engine/HostBridge.h"

namespace engine { class Engine; }

namespace host {

// The shared events.jsonl writer.
class EventLog {
 public:
  explicit EventLog(std::string path);
  ~EventLog();
  void Append(const std::string& cls, const std::string& method, const engine::HostArgs& args,
              const std::set<size_t>& redacted = {});
  const std::string& path() const { return path_; }
  // The record rolls over past this size: events.jsonl becomes events.1.jsonl (the one older
  // generation kept) and a new events.jsonl starts.
  static constexpr int64_t kRollBytes = int64_t(1) << 20;
  static std::string OlderPath(const std::string& path);
  // One line as JSON text (what Append writes, without the newline).
  static std::string Line(const std::string& cls, const std::string& method, const engine::HostArgs& args,
                          const std::set<size_t>& redacted = {});

 private:
  void RollIfFull();
  std::string path_;
  int fd_ = -1;
  bool tornLine_ = false;  // the file does not end with a whole line
  bool failing_ = false;   // the last append failed (logged once)
  std::mutex mutex_;
};

// A host class that records its calls and answers through `Answer`.
class RecordingHost : public engine::HostClass {
 public:
  RecordingHost(engine::Engine& e, std::shared_ptr<EventLog> log, std::string cls)
      : engine_(e), log_(std::move(log)), cls_(std::move(cls)) {}
  engine::HostResult Call(const std::string& method, const engine::HostArgs& args) override;
  const std::string& className() const { return cls_; }

 protected:
  virtual engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) { return {}; }
  // Positions of arguments that must never reach the file.
  virtual std::set<size_t> Secrets(const std::string& method) const { return {}; }
  engine::Engine& engine_;

 private:
  std::shared_ptr<EventLog> log_;
  std::string cls_;
};

class StatisticsHost : public RecordingHost {
 public:
  StatisticsHost(engine::Engine& e, std::shared_ptr<EventLog> log);
};

class BuyChannelHost : public RecordingHost {
 public:
  BuyChannelHost(engine::Engine& e, std::shared_ptr<EventLog> log);

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;
  std::set<size_t> Secrets(const std::string& method) const override;
};

class ABTestHost : public RecordingHost {
 public:
  ABTestHost(engine::Engine& e, std::shared_ptr<EventLog> log);

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;

 private:
  bool fetched_ = false;
};

class RecommendDialogHost : public RecordingHost {
 public:
  RecommendDialogHost(engine::Engine& e, std::shared_ptr<EventLog> log);

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;

 private:
  bool consumed_ = false;
};

class ProcessDaemonHost : public RecordingHost {
 public:
  ProcessDaemonHost(engine::Engine& e, std::shared_ptr<EventLog> log);
};

// The support e-mail is composed here, as the phone's host does, with the device's own lines after
// the player's text; the composed mail is recorded as a "composedEmail" line (to, subject, body).
class UtilHost : public RecordingHost {
 public:
  UtilHost(engine::Engine& e, std::shared_ptr<EventLog> log);

 protected:
  engine::HostResult Answer(const std::string& method, const engine::HostArgs& args) override;

 private:
  std::shared_ptr<EventLog> mailLog_;
};

}  // namespace host
