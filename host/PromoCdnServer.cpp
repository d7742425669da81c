#include "host/PromoCdnServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace host {

namespace {
// A file name from the URL: one path element of plain characters, so a request can never reach
// outside the promo folders.
bool SafeName(const std::string& n) {
  if (n.empty() || n.size() > 128 || n[0] == '.') return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

std::string TypeOf(const std::string& name) {
  auto ext = engine::FileUtil::Extension(name);
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".json") return "application/json";
  return "application/octet-stream";
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

PromoCdnServer::PromoCdnServer(std::vector<std::string> folders) : folders_(std::move(folders)) {}

PromoCdnServer::~PromoCdnServer() { Stop(); }

std::string PromoCdnServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void PromoCdnServer::SetBehaviour(const Behaviour& b) {
  std::lock_guard lock(mutex_);
  behaviour_ = b;
}

PromoCdnServer::Behaviour PromoCdnServer::behaviour() const {
  std::lock_guard lock(mutex_);
  return behaviour_;
}

std::string PromoCdnServer::FindFile(const std::string& name) const {
  if (!SafeName(name)) return "";
  for (const auto& f : folders_) {
    std::string p = engine::FileUtil::Join(f, name);
    if (engine::FileUtil::IsFile(p)) return p;
  }
  return "";
}

bool PromoCdnServer::Start() {
  if (running()) return true;
  server_ = std::make_unique<httplib::Server>();
  // Small answers must not wait for Nagle and the client's delayed ACK.
  server_->set_tcp_nodelay(true);
  // One request a connection: a kept-alive idle connection would hold a worker, and a stop of the
  // server (the end of a run, of a test) would wait out its keep-alive time.
  server_->set_keep_alive_max_count(1);

  auto serve = [this](const httplib::Request&, httplib::Response& res, std::shared_ptr<std::string> body,
                      const std::string& type) {
    ++requests_;
    Behaviour b = behaviour();
    SleepMs(b.delayMs);
    if (b.failStatus >= 400) {
      res.status = b.failStatus;
      res.set_content("<html><body>error " + std::to_string(b.failStatus) + "</body></html>", "text/html");
      return;
    }
    if (!body) {
      res.status = 404;
      res.set_content("<html><body>not found</body></html>", "text/html");
      return;
    }
    res.status = 200;
    const size_t total = body->size();
    const size_t stopAt = b.cutBody ? total / 2 : total;
    const size_t piece = 64 * 1024;
    const int pieceMs = b.bytesPerSecond > 0 ? int(1000.0 * piece / b.bytesPerSecond) : 0;
    res.set_content_provider(total, type, [body, stopAt, piece, pieceMs](size_t offset, size_t length,
                                                                         httplib::DataSink& sink) {
      if (offset >= stopAt) return false;  // cut: the connection closes short of the length
      size_t n = std::min({length, piece, stopAt - offset});
      SleepMs(pieceMs);
      return sink.write(body->data() + offset, n);
    });
  };

  server_->Get(R"(/promo/([^/]+))", [this, serve](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    std::shared_ptr<std::string> body;
    std::string path = FindFile(name);
    if (!path.empty())
      if (auto text = engine::FileUtil::ReadText(path)) body = std::make_shared<std::string>(std::move(*text));
    serve(req, res, body, TypeOf(name));
  });
  server_->Get(R"(/blob/(\d{1,9}))", [serve](const httplib::Request& req, httplib::Response& res) {
    size_t n = std::min<size_t>(std::stoul(std::string(req.matches[1])), 64u << 20);
    auto body = std::make_shared<std::string>(n, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : *body) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = char(x & 0xff);
    }
    serve(req, res, body, "application/octet-stream");
  });

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    engine::Log::error("promo server: cannot bind a local port");
    port_ = 0;
    server_.reset();
    return false;
  }
  thread_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
  // A stop() before the listening loop has begun would be missed and the loop would run for good:
  // the server counts as started once it is running.
  for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void PromoCdnServer::Stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

}  // namespace host
