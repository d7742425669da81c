#include "host/CompanyHosts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "host/HostArgs.h"

namespace host {

EventLog::EventLog(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    engine::Log::error("company hosts: cannot open", path_, std::strerror(errno));
    return;
  }
  // A run killed in the middle of a line (or a full disk) leaves it torn: the next record starts
  // on a line of its own instead of being glued to it and lost with it.
  char last = '\n';
  off_t size = ::lseek(fd_, 0, SEEK_END);
  if (size > 0 && ::pread(fd_, &last, 1, size - 1) == 1 && last != '\n') tornLine_ = true;
}

EventLog::~EventLog() {
  if (fd_ >= 0) ::close(fd_);
}

std::string EventLog::Line(const std::string& cls, const std::string& method, const engine::HostArgs& args,
                           const std::set<size_t>& redacted) {
  nlohmann::json a = nlohmann::json::array();
  for (size_t i = 0; i < args.size(); ++i) {
    if (redacted.count(i)) {
      a.push_back("<redacted>");
      continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, engine::NullString>) a.push_back(nullptr);
          else a.push_back(v);
        },
        args[i]);
  }
  // Keys in the record's documented order, so a person reading the file sees class, method, args.
  nlohmann::ordered_json line;
  line["class"] = cls;
  line["method"] = method;
  line["args"] = a;
  // Invalid UTF-8 in a host string must not stop the record.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void EventLog::Append(const std::string& cls, const std::string& method, const engine::HostArgs& args,
                      const std::set<size_t>& redacted) {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text = (tornLine_ ? "\n" : "") + Line(cls, method, args, redacted) + "\n";
  // O_APPEND with one write per line: a killed process leaves whole lines behind.
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Once per failing spell, not once per event: a full disk fails every call.
      if (!failing_) engine::Log::error("company hosts: cannot append to", path_, std::strerror(errno),
                                        "- events are not recorded until writing works again");
      failing_ = true;
      // Part of the line may have gone out: the next record starts a new line.
      if (left != text.size()) tornLine_ = true;
      return;
    }
    p += n;
    left -= size_t(n);
  }
  tornLine_ = false;
  if (failing_) engine::Log::warn("company hosts: appending to", path_, "works again");
  failing_ = false;
  RollIfFull();
}

void EventLog::RollIfFull() {
  // The record rolls over at its size limit: the full file becomes the one older generation
  // (replacing the one before it) and a new file starts, so the record of a long-lived install
  // holds the latest calls and never grows without end.
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_size < kRollBytes) return;
  const std::string older = OlderPath(path_);
  if (::rename(path_.c_str(), older.c_str()) != 0) {
    if (!failing_) engine::Log::warn("company hosts: cannot roll", path_, std::strerror(errno));
    return;
  }
  int fresh = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fresh < 0) {
    engine::Log::error("company hosts: cannot start a new", path_, std::strerror(errno), "- still appending to", older);
    ::rename(older.c_str(), path_.c_str());
    return;
  }
  ::close(fd_);
  fd_ = fresh;
}

std::string EventLog::OlderPath(const std::string& path) {
  const size_t dot = path.rfind(".jsonl");
  return dot == std::string::npos ? path + ".1" : path.substr(0, dot) + ".1.jsonl";
}

engine::HostResult RecordingHost::Call(const std::string& method, const engine::HostArgs& args) {
  log_->Append(cls_, method, args, Secrets(method));
  return Answer(method, args);
}

StatisticsHost::StatisticsHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), "com.korv.companysdk.statistic.KorvStatisticsManager") {}

BuyChannelHost::BuyChannelHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), "com.korv.companysdk.buysdk.KorvBuySDKManager") {}

engine::HostResult BuyChannelHost::Answer(const std::string& method, const engine::HostArgs&) {
  auto& st = engine_.settings();
  if (method == "getUserType") {
    // The command line's --mode picks the kind of player: "apple" a common user (8), "money" a
    // paid-channel user; otherwise the configured type.
    int type = st.GetInt("buysdk.user_type", 1);
    const std::string mode = st.GetString("channel.mode", "");
    if (mode == "apple") type = 8;
    else if (mode == "money" && (type == 8 || type == -1)) type = 1;
    return Int(type);
  }
  if (method == "getChannel") return Str(st.GetString("buysdk.channel", "facebook_ads"));
  return {};
}

std::set<size_t> BuyChannelHost::Secrets(const std::string& method) const {
  if (method == "init") return {2, 3};  // product key, access key
  return {};
}

ABTestHost::ABTestHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), "com.korv.companysdk.abtest.KorvABTestManager") {}

engine::HostResult ABTestHost::Answer(const std::string& method, const engine::HostArgs& args) {
  auto& st = engine_.settings();
  if (method == "fectch") {
    auto obj = ArgString(args, 0), cb = ArgString(args, 1);
    if (obj && cb) {
      fetched_ = true;
      // The host answers on its own time, a frame or more later.
      engine_.host().SendMessage(*obj, *cb, st.GetString("abtest.fetch_status", "1"));
    }
    return {};
  }
  if (method == "canReadCfgValue") return Bool(fetched_);
  auto key = ArgString(args, 0);
  if (method == "containsKey") return Bool(key && st.Has("abtest.cfg." + *key));
  if (method == "getStringCfgValue") return Str(key ? st.GetString("abtest.cfg." + *key, "") : "");
  if (method == "getIntCfgValue") return Int(key ? st.GetInt("abtest.cfg." + *key, 0) : 0);
  return {};
}

RecommendDialogHost::RecommendDialogHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), "com.korv.company.recommenddialog.RecommenDialog") {}

engine::HostResult RecommendDialogHost::Answer(const std::string& method, const engine::HostArgs&) {
  if (method == "GetEnterGameByRecommenDialogFlagAndConsumeIt") {
    bool entered = !consumed_ && engine_.settings().GetBool("recommend.entered", false);
    consumed_ = true;  // the host forgets the flag once read
    return Bool(entered);
  }
  return {};
}

ProcessDaemonHost::ProcessDaemonHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, std::move(log), "com.korv.company.korvprocessdaemon.MainService") {}

UtilHost::UtilHost(engine::Engine& e, std::shared_ptr<EventLog> log)
    : RecordingHost(e, log, "com.korv.util.Util"), mailLog_(log) {}

engine::HostResult UtilHost::Answer(const std::string& method, const engine::HostArgs& args) {
  if (method != "sendEmailWithCustomCommonInfo") return {};
  auto to = ArgString(args, 0), subject = ArgString(args, 1), extra = ArgString(args, 2),
       suggestion = ArgString(args, 3), info = ArgString(args, 4);
  if (!to || !subject || !extra || !suggestion || !info) return {};
  auto& st = engine_.settings();
  std::string body = *suggestion + "\n\n\n" + *info + "\n" + *extra;
  body += "Device: " + st.GetString("device.model", "desktop") + "\n";
  body += "OS: " + st.GetString("device.os", "Linux") + "\n";
  body += "App version: " + st.GetString("app.version", "1.0") + "\n";
  mailLog_->Append("com.korv.util.Util", "composedEmail", {*to, *subject, body});
  return {};
}

}  // namespace host
