#pragma once
// Web requests on libcurl, run on one background thread (a curl multi handle), polled from the
// main thread.
//
//   auto req = WebRequest::Get(url);
//   req->SetTimeout(10);
//   req->Send();
//   co_await req->Wait();            // or poll req->isDone() once a frame
//   if (req->succeeded()) Use(req->text());
//
// Setup calls (Set*) are for before Send. After Send the background thread owns the transfer;
// results are written there and published by one atomic flag, so read them (text, status,
// error) only once isDone() is true. Progress values may be read at any time.
//
// `Load` reads file:// URLs and plain paths as well as http(s), with the same interface.
// A request whose last owner drops it while it runs is aborted; nothing here throws.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class WebRequest {
 public:
  static std::shared_ptr<WebRequest> Create(std::string url, std::string method);
  static std::shared_ptr<WebRequest> Get(std::string url);
  // A POST of `body` ("application/x-www-form-urlencoded" unless a content type is given).
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                          std::string contentType = "application/x-www-form-urlencoded");
  // A GET that also accepts file:// URLs and absolute paths.
  static std::shared_ptr<WebRequest> Load(std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // --- setup, before Send
  void SetMethod(std::string method);
  void SetHeader(std::string name, std::string value);  // replaces a header of the same name
  void SetContentType(std::string type);
  void SetBody(std::string body);
  void SetBody(const std::vector<uint8_t>& body);
  // Seconds for the whole transfer; 0 (the default) means no limit.
  void SetTimeout(double seconds);
  // Writes the body to `path` instead of memory: it goes to a temporary name beside it and is
  // renamed to `path` when the whole answer arrived (whatever its status). A transfer that fails,
  // times out or is aborted leaves no file.
  void SetDownloadFile(std::string path);

  // Starts the transfer. A second call does nothing.
  void Send();
  // Stops a running transfer; it then finishes as a network error "Request aborted".
  void Abort();

  // --- state
  const std::string& url() const;
  const std::string& method() const;
  bool sent() const;
  bool isDone() const { return done_->load(std::memory_order_acquire); }
  const std::shared_ptr<std::atomic<bool>>& doneFlag() const { return done_; }
  // For routines: resumes once the request is done.
  WaitAwaiter Wait() const { return WaitFlag(done_); }
  // 0..1; 1 once done. Download progress needs a known length (else it stays 0 until done).
  float downloadProgress() const;
  float uploadProgress() const;
  int64_t downloadedBytes() const;

  // --- results, once isDone() (before that: 0, false, "")
  // HTTP status of the answer; 0 when none arrived (and for file:// loads).
  long responseCode() const;
  // The reason text of the status line ("Not Found"), "" if none.
  const std::string& statusText() const;
  bool isNetworkError() const;
  bool isHttpError() const;
  bool timedOut() const;
  bool aborted() const;
  bool succeeded() const { return isDone() && !isNetworkError() && !isHttpError(); }
  // "" on success; the failure otherwise ("Request timeout", "HTTP/1.1 404 Not Found", ...).
  const std::string& error() const;
  // The body (empty when it went to a file).
  const std::string& text() const;
  // A response header by name (case-insensitive), "" if absent.
  std::string responseHeader(const std::string& name) const;

  struct Shared;  // the transfer's state, shared with the background thread

 private:
  WebRequest();
  std::shared_ptr<Shared> s_;
  std::shared_ptr<std::atomic<bool>> done_;
};

}  // namespace engine
