#include "engine/Web.h"

// The table below calls libcurl through pointers: its type-checking macros would take the names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/FileUtil.h"
#include "engine/Log.h"

namespace engine {

struct WebRequest::Shared {
  // Setup: the main thread's until Send, the background thread's afterwards.
  std::string url, method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool hasBody = false;
  double timeoutSeconds = 0;
  std::string downloadPath;
  bool allowFile = false;
  bool sent = false;

  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> abort{false};
  std::atomic<int64_t> dlNow{0}, dlTotal{0}, ulNow{0}, ulTotal{0};

  // Results: written by the background thread, then published through `done`.
  long code = 0;
  std::string statusText, statusLine;
  bool networkError = false, timedOut = false, aborted = false;
  std::string error;
  std::string respBody;
  std::vector<std::pair<std::string, std::string>> respHeaders;

  // Background thread only.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  File out;
  std::string tmpPath;
  int64_t dlWritten = 0;
  char errbuf[CURL_ERROR_SIZE] = {};
};

namespace {

const std::string kEmpty;

// libcurl and what it brings (some twenty libraries: TLS, Kerberos, LDAP, SSH...) are opened on the
// first request, not at start: a run that fetches nothing pays neither their load time nor their
// pages. A missing library fails every request, as a failed curl set-up always has.
#define KNIFE_CURL_FUNCTIONS(X) \
  X(curl_easy_cleanup) \
  X(curl_easy_getinfo) \
  X(curl_easy_init) \
  X(curl_easy_setopt) \
  X(curl_easy_strerror) \
  X(curl_global_init) \
  X(curl_multi_add_handle) \
  X(curl_multi_cleanup) \
  X(curl_multi_info_read) \
  X(curl_multi_init) \
  X(curl_multi_perform) \
  X(curl_multi_poll) \
  X(curl_multi_remove_handle) \
  X(curl_multi_wakeup) \
  X(curl_slist_append) \
  X(curl_slist_free_all)
struct CurlLib {
#define KNIFE_CURL_MEMBER(fn) decltype(&::fn) fn = nullptr;
  KNIFE_CURL_FUNCTIONS(KNIFE_CURL_MEMBER)
#undef KNIFE_CURL_MEMBER
};

const CurlLib* LoadCurl() {
  static const CurlLib* lib = []() -> const CurlLib* {
    void* h = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = ::dlerror();
      Log::error("Web: libcurl cannot be loaded:", why ? why : "?");
      return nullptr;
    }
    static CurlLib t;
    bool all = true;
#define KNIFE_CURL_BIND(fn)                                        \
  t.fn = reinterpret_cast<decltype(&::fn)>(::dlsym(h, #fn));       \
  if (!t.fn) {                                                     \
    Log::error("Web: libcurl has no " #fn);                        \
    all = false;                                                   \
  }
    KNIFE_CURL_FUNCTIONS(KNIFE_CURL_BIND)
#undef KNIFE_CURL_BIND
    return all ? &t : nullptr;  // kept open for the life of the process
  }();
  return lib;
}

// Only called where a transfer exists, so the library is loaded.
const CurlLib& Curl() { return *LoadCurl(); }

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (LoadCurl() && Curl().curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::error("Web: curl_global_init failed");
  });
}

std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return s.substr(i);
}

bool IEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// One background thread drives every transfer through a curl multi handle, so requests share
// connections and no thread is made per request.
class WebService {
 public:
  static WebService& Instance() {
    static WebService service;
    return service;
  }

  void Submit(std::shared_ptr<WebRequest::Shared> s) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming_.push_back(std::move(s));
    }
    Wake();
  }

  void Wake() {
    if (multi_) Curl().curl_multi_wakeup(multi_);
  }

 private:
  WebService() {
    GlobalInit();
    multi_ = LoadCurl() ? Curl().curl_multi_init() : nullptr;
    if (!multi_) {
      Log::error("Web: curl_multi_init failed; every request will fail");
      return;
    }
    thread_ = std::thread([this] { Loop(); });
  }

  ~WebService() {
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
    if (multi_) Curl().curl_multi_cleanup(multi_);
  }

  void Loop() {
    while (!stop_.load()) {
      std::vector<std::shared_ptr<WebRequest::Shared>> fresh;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        fresh.swap(incoming_);
      }
      for (auto& s : fresh) Begin(std::move(s));

      std::vector<CURL*> aborted;
      for (auto& [easy, s] : active_)
        if (s->abort.load()) aborted.push_back(easy);
      for (CURL* e : aborted) Finish(e, CURLE_ABORTED_BY_CALLBACK);

      int running = 0;
      Curl().curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = Curl().curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);

      Curl().curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 100, nullptr);
    }
    // Shutting down: whatever still runs ends as aborted, so no waiter hangs.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& s : incoming_) FailEarly(*s, "Request aborted", true);
      incoming_.clear();
    }
    std::vector<CURL*> rest;
    for (auto& [easy, s] : active_) rest.push_back(easy);
    for (CURL* e : rest) Finish(e, CURLE_ABORTED_BY_CALLBACK);
  }

  static size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<WebRequest::Shared*>(user);
    size_t bytes = size * n;
    if (s->out.isOpen()) {
      if (!s->out.WriteAt(s->dlWritten, data, bytes)) return 0;  // curl reports a write error
      s->dlWritten += int64_t(bytes);
    } else {
      s->respBody.append(data, bytes);
    }
    return bytes;
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<WebRequest::Shared*>(user);
    size_t bytes = size * n;
    std::string line = Trim(std::string(data, bytes));
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a redirect or a 100 Continue): earlier headers are stale.
      s->statusLine = line;
      s->respHeaders.clear();
      size_t sp1 = line.find(' ');
      size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
      s->statusText = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
    } else if (size_t colon = line.find(':'); colon != std::string::npos) {
      s->respHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return bytes;
  }

  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* s = static_cast<WebRequest::Shared*>(user);
    s->dlTotal.store(dlTotal, std::memory_order_relaxed);
    s->dlNow.store(dlNow, std::memory_order_relaxed);
    s->ulTotal.store(ulTotal, std::memory_order_relaxed);
    s->ulNow.store(ulNow, std::memory_order_relaxed);
    return s->abort.load(std::memory_order_relaxed) ? 1 : 0;
  }

  void FailEarly(WebRequest::Shared& s, const std::string& error, bool aborted) {
    s.networkError = true;
    s.aborted = aborted;
    s.error = error;
    s.done->store(true, std::memory_order_release);
  }

  void Begin(std::shared_ptr<WebRequest::Shared> s) {
    if (s->abort.load()) return FailEarly(*s, "Request aborted", true);
    if (!s->downloadPath.empty()) {
      s->tmpPath = s->downloadPath + ".part";
      if (!s->out.Open(s->tmpPath, File::Mode::Truncate))
        return FailEarly(*s, "Cannot write the download file " + s->downloadPath, false);
    }
    CURL* e = Curl().curl_easy_init();
    if (!e) return FailEarly(*s, "Cannot create a transfer", false);
    s->easy = e;
    Curl().curl_easy_setopt(e, CURLOPT_URL, s->url.c_str());
    Curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errbuf);
    Curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, s->allowFile ? "http,https,file" : "http,https");
    Curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    Curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
    Curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, s.get());
    Curl().curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    Curl().curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    Curl().curl_easy_setopt(e, CURLOPT_XFERINFODATA, s.get());
    if (s->timeoutSeconds > 0) Curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(s->timeoutSeconds * 1000.0 + 0.5));

    std::string method = s->method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    if (method == "POST") {
      Curl().curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else if (method == "HEAD") {
      Curl().curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      Curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (s->hasBody || method == "POST") {
      Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(s->body.size()));
      Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDS, s->body.data());
      if (method == "GET") Curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    s->headerList = Curl().curl_slist_append(s->headerList, "Expect:");
    for (auto& [k, v] : s->headers) s->headerList = Curl().curl_slist_append(s->headerList, (k + ": " + v).c_str());
    Curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, s->headerList);

    if (Curl().curl_multi_add_handle(multi_, e) != CURLM_OK) {
      Cleanup(*s);
      return FailEarly(*s, "Cannot start the transfer", false);
    }
    active_[e] = std::move(s);
  }

  void Cleanup(WebRequest::Shared& s) {
    if (s.easy) {
      Curl().curl_multi_remove_handle(multi_, s.easy);
      Curl().curl_easy_cleanup(s.easy);
      s.easy = nullptr;
    }
    if (s.headerList) Curl().curl_slist_free_all(s.headerList);
    s.headerList = nullptr;
  }

  void Finish(CURL* e, CURLcode result) {
    auto it = active_.find(e);
    if (it == active_.end()) return;
    std::shared_ptr<WebRequest::Shared> s = std::move(it->second);
    active_.erase(it);
    long code = 0;
    Curl().curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    if (s->abort.load()) result = CURLE_ABORTED_BY_CALLBACK;
    Cleanup(*s);
    bool fileOk = true;
    if (s->out.isOpen()) {
      s->out.Close();
      if (result == CURLE_OK) fileOk = FileUtil::Move(s->tmpPath, s->downloadPath);
      if (result != CURLE_OK || !fileOk) FileUtil::Delete(s->tmpPath);
    }
    if (result == CURLE_OK && !fileOk) {
      s->networkError = true;
      s->error = "Cannot write the download file " + s->downloadPath;
    } else if (result == CURLE_OK) {
      s->code = code;
      if (code >= 400) s->error = s->statusLine.empty() ? "HTTP " + std::to_string(code) : s->statusLine;
    } else {
      s->networkError = true;
      s->code = 0;
      if (result == CURLE_OPERATION_TIMEDOUT) {
        s->timedOut = true;
        s->error = "Request timeout";
      } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        s->aborted = true;
        s->error = "Request aborted";
      } else {
        s->error = s->errbuf[0] ? Trim(s->errbuf) : std::string(Curl().curl_easy_strerror(result));
      }
    }
    s->done->store(true, std::memory_order_release);
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<WebRequest::Shared>> incoming_;
  std::unordered_map<CURL*, std::shared_ptr<WebRequest::Shared>> active_;
  std::atomic<bool> stop_{false};
};

WebRequest::WebRequest() : s_(std::make_shared<Shared>()), done_(s_->done) {}

WebRequest::~WebRequest() {
  if (s_->sent && !isDone()) {
    s_->abort.store(true);
    WebService::Instance().Wake();
  }
}

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  std::shared_ptr<WebRequest> r(new WebRequest());
  r->s_->url = std::move(url);
  r->s_->method = method.empty() ? "GET" : std::move(method);
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return Create(std::move(url), "GET"); }

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto r = Create(std::move(url), "POST");
  r->SetBody(std::move(body));
  if (!contentType.empty()) r->SetContentType(std::move(contentType));
  return r;
}

std::shared_ptr<WebRequest> WebRequest::Load(std::string url) {
  if (!url.empty() && url.front() == '/') {
    std::string enc = "file://";
    for (char c : url) {
      if (c == ' ') enc += "%20";
      else if (c == '%') enc += "%25";
      else if (c == '#') enc += "%23";
      else if (c == '?') enc += "%3F";
      else enc += c;
    }
    url = std::move(enc);
  }
  auto r = Create(std::move(url), "GET");
  r->s_->allowFile = true;
  return r;
}

namespace {
bool TooLate(const WebRequest::Shared& s, const char* what) {
  if (!s.sent) return false;
  Log::warn("WebRequest:", what, "after Send is ignored for", s.url);
  return true;
}
}  // namespace

void WebRequest::SetMethod(std::string method) {
  if (!TooLate(*s_, "SetMethod") && !method.empty()) s_->method = std::move(method);
}

void WebRequest::SetHeader(std::string name, std::string value) {
  if (TooLate(*s_, "SetHeader") || name.empty()) return;
  // A header line with a line break would let a value inject further headers.
  if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
    Log::warn("WebRequest: header", name, "has a line break or colon and is ignored");
    return;
  }
  for (auto& [k, v] : s_->headers)
    if (IEquals(k, name)) {
      v = std::move(value);
      return;
    }
  s_->headers.emplace_back(std::move(name), std::move(value));
}

void WebRequest::SetContentType(std::string type) { SetHeader("Content-Type", std::move(type)); }

void WebRequest::SetBody(std::string body) {
  if (TooLate(*s_, "SetBody")) return;
  s_->body = std::move(body);
  s_->hasBody = true;
}

void WebRequest::SetBody(const std::vector<uint8_t>& body) { SetBody(std::string(body.begin(), body.end())); }

void WebRequest::SetTimeout(double seconds) {
  if (!TooLate(*s_, "SetTimeout")) s_->timeoutSeconds = seconds > 0 ? seconds : 0;
}

void WebRequest::SetDownloadFile(std::string path) {
  if (!TooLate(*s_, "SetDownloadFile")) s_->downloadPath = std::move(path);
}

void WebRequest::Send() {
  if (s_->sent) return;
  s_->sent = true;
  if (s_->url.empty()) {
    s_->networkError = true;
    s_->error = "Empty URL";
    s_->done->store(true, std::memory_order_release);
    return;
  }
  WebService::Instance().Submit(s_);
}

void WebRequest::Abort() {
  if (!s_->sent || isDone()) return;
  s_->abort.store(true);
  WebService::Instance().Wake();
}

const std::string& WebRequest::url() const { return s_->url; }
const std::string& WebRequest::method() const { return s_->method; }
bool WebRequest::sent() const { return s_->sent; }

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.f;
  int64_t total = s_->dlTotal.load(std::memory_order_relaxed);
  int64_t now = s_->dlNow.load(std::memory_order_relaxed);
  return total > 0 ? std::clamp(float(double(now) / double(total)), 0.f, 1.f) : 0.f;
}

float WebRequest::uploadProgress() const {
  if (isDone()) return 1.f;
  int64_t total = s_->ulTotal.load(std::memory_order_relaxed);
  int64_t now = s_->ulNow.load(std::memory_order_relaxed);
  return total > 0 ? std::clamp(float(double(now) / double(total)), 0.f, 1.f) : 0.f;
}

int64_t WebRequest::downloadedBytes() const { return s_->dlNow.load(std::memory_order_relaxed); }

long WebRequest::responseCode() const { return isDone() ? s_->code : 0; }
const std::string& WebRequest::statusText() const { return isDone() ? s_->statusText : kEmpty; }
bool WebRequest::isNetworkError() const { return isDone() && s_->networkError; }
bool WebRequest::isHttpError() const { return isDone() && !s_->networkError && s_->code >= 400; }
bool WebRequest::timedOut() const { return isDone() && s_->timedOut; }
bool WebRequest::aborted() const { return isDone() && s_->aborted; }
const std::string& WebRequest::error() const { return isDone() ? s_->error : kEmpty; }
const std::string& WebRequest::text() const { return isDone() ? s_->respBody : kEmpty; }

std::string WebRequest::responseHeader(const std::string& name) const {
  if (!isDone()) return {};
  for (auto& [k, v] : s_->respHeaders)
    if (IEquals(k, name)) return v;
  return {};
}

}  // namespace engine
