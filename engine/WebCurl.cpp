// The desktop's transport for web requests: libcurl, one background thread for every transfer.
// The table below calls libcurl through pointers: its type-checking macros would take the names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/WebShared.h"

namespace engine {

namespace {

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
// decltype of the real declaration gives each pointer its exact type, so calls through the table
// are checked against curl's header.
#define KNIFE_CURL_MEMBER(fn) decltype(&::fn) fn = nullptr;
  KNIFE_CURL_FUNCTIONS(KNIFE_CURL_MEMBER)
#undef KNIFE_CURL_MEMBER
};

// The static's initializer runs once, even with several threads calling; later calls return the
// same result, including null after a failure.
const CurlLib* LoadCurl() {
  static const CurlLib* lib = []() -> const CurlLib* {
    // RTLD_NOW resolves every symbol here, so an unusable library fails at this line and not in
    // the middle of a transfer.
    void* h = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* why = ::dlerror();
      Log::error("Web: libcurl cannot be loaded:", why ? why : "?");
      return nullptr;
    }
    static CurlLib t;
    // Binding goes on after a missing function, so the log names all of them in one run.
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

// Has to run before the other libcurl calls, which is why the WebService constructor starts with
// it.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (LoadCurl() && Curl().curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::error("Web: curl_global_init failed");
  });
}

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
    // Woken after the lock is released, so the loop does not wake only to wait for the mutex.
    Wake();
  }

  void Wake() {
    // curl_multi_wakeup may be called from any thread. If the loop is not in its poll yet, the
    // next poll returns at once, so a request queued just before it is not left waiting.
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
    // Started in the constructor body, when multi_ is set and the members declared after thread_
    // are already built.
    thread_ = std::thread([this] { Loop(); });
  }

  ~WebService() {
    stop_.store(true);
    Wake();
    // The join comes before the cleanup because Loop still uses multi_ and has to detach its easy
    // handles from it first.
    if (thread_.joinable()) thread_.join();
    if (multi_) Curl().curl_multi_cleanup(multi_);
  }

  void Loop() {
    while (!stop_.load()) {
      std::vector<std::shared_ptr<WebRequest::Shared>> fresh;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties the queue in one short lock; Begin, which opens files and sets up curl,
        // then runs without blocking Submit.
        fresh.swap(incoming_);
      }
      for (auto& s : fresh) Begin(std::move(s));

      // Handles are collected first because Finish erases from active_, which would invalidate the
      // iterator of this loop.
      std::vector<CURL*> aborted;
      for (auto& [easy, t] : active_)
        if (t->s->abort.load()) aborted.push_back(easy);
      for (CURL* e : aborted) Finish(e, CURLE_ABORTED_BY_CALLBACK);

      int running = 0;
      Curl().curl_multi_perform(multi_, &running);
      int left = 0;
      // The handle and result are passed by value: the message itself is no longer valid once
      // Finish removes the handle.
      while (CURLMsg* msg = Curl().curl_multi_info_read(multi_, &left))
        if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);

      // Waits at most 100 ms with transfers running and 1000 ms when idle; socket activity or Wake
      // ends the wait sooner.
      Curl().curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 100, nullptr);
    }
    // Shutting down: whatever still runs ends as aborted, so no waiter hangs.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& s : incoming_) webtransport::Finish(*s, webtransport::Outcome::Aborted());
      incoming_.clear();
    }
    std::vector<CURL*> rest;
    for (auto& [easy, t] : active_) rest.push_back(easy);
    for (CURL* e : rest) Finish(e, CURLE_ABORTED_BY_CALLBACK);
  }

  static size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<WebRequest::Shared*>(user);
    size_t bytes = size * n;
    if (s->out.isOpen()) {
      // Writes at an explicit offset, so dlWritten must advance by exactly the bytes stored.
      if (!s->out.WriteAt(s->dlWritten, data, bytes)) return 0;  // curl reports a write error
      s->dlWritten += int64_t(bytes);
    } else {
      s->respBody.append(data, bytes);
    }
    return bytes;
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    size_t bytes = size * n;
    // The data has no terminating null, hence the explicit length. The blank line that ends a
    // header block has no colon and is dropped by TakeHeaderLine.
    webtransport::TakeHeaderLine(*static_cast<WebRequest::Shared*>(user), std::string(data, bytes));
    return bytes;
  }

  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* s = static_cast<WebRequest::Shared*>(user);
    s->dlTotal.store(dlTotal, std::memory_order_relaxed);
    s->dlNow.store(dlNow, std::memory_order_relaxed);
    s->ulTotal.store(ulTotal, std::memory_order_relaxed);
    s->ulNow.store(ulNow, std::memory_order_relaxed);
    // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, the code Finish reports
    // as an abort.
    return s->abort.load(std::memory_order_relaxed) ? 1 : 0;
  }

  void Begin(std::shared_ptr<WebRequest::Shared> s) {
    // Aborted while still queued: ends before a file or handle is created.
    if (s->abort.load()) return webtransport::Finish(*s, webtransport::Outcome::Aborted());
    if (!s->downloadPath.empty()) {
      // "/tmp/a.zip" downloads into "/tmp/a.zip.part", in the same folder, so the final step is a
      // rename and an older file stays in place until then.
      s->tmpPath = s->downloadPath + ".part";
      if (!s->out.Open(s->tmpPath, File::Mode::Truncate))
        return webtransport::Finish(*s, webtransport::Outcome::Failed("Cannot write the download file " + s->downloadPath));
    }
    CURL* e = Curl().curl_easy_init();
    if (!e) return webtransport::Finish(*s, webtransport::Outcome::Failed("Cannot create a transfer"));
    // Lives on the heap so that errbuf keeps its address when ownership moves into active_;
    // libcurl holds a raw pointer to it.
    auto t = std::make_unique<Transfer>();
    t->s = s;
    Curl().curl_easy_setopt(e, CURLOPT_URL, s->url.c_str());
    // Keeps libcurl from using signals for timeouts, which is unsafe in a program with several
    // threads.
    Curl().curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    Curl().curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, s->allowFile ? "http,https,file" : "http,https");
    Curl().curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Stays http(s) even when allowFile is set, so a server cannot redirect a Load to a local
    // file.
    Curl().curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
    Curl().curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().curl_easy_setopt(e, CURLOPT_HEADERDATA, s.get());
    // Despite its name this turns progress on; without it OnProgress would not be called.
    Curl().curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    Curl().curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    Curl().curl_easy_setopt(e, CURLOPT_XFERINFODATA, s.get());
    // Covers the whole transfer, redirects included. Adding 0.5 rounds to the nearest millisecond:
    // 2.5 s gives 2500.
    if (s->timeoutSeconds > 0) Curl().curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(s->timeoutSeconds * 1000.0 + 0.5));

    std::string method = s->method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    if (method == "POST") {
      Curl().curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else if (method == "HEAD") {
      // HEAD needs this option and not just a custom verb, or libcurl would wait for a body that
      // never comes.
      Curl().curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
      Curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // A POST without a body comes here too, to send an explicit length of 0.
    if (s->hasBody || method == "POST") {
      Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(s->body.size()));
      // libcurl does not copy these bytes. They stay valid because the Transfer holds Shared and
      // SetBody is refused after Send. The size is set apart, so bodies may contain null bytes.
      Curl().curl_easy_setopt(e, CURLOPT_POSTFIELDS, s->body.data());
      // POSTFIELDS switches the request to POST, so a GET with a body needs its verb put back.
      if (method == "GET") Curl().curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    t->headerList = Curl().curl_slist_append(t->headerList, "Expect:");
    for (auto& [k, v] : s->headers) t->headerList = Curl().curl_slist_append(t->headerList, (k + ": " + v).c_str());
    Curl().curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (Curl().curl_multi_add_handle(multi_, e) != CURLM_OK) {
      // The header list is still owned by t, which frees it on return, after the handle that
      // points to it is gone.
      Curl().curl_easy_cleanup(e);
      webtransport::Finish(*s, webtransport::Outcome::Failed("Cannot start the transfer"));
      return;
    }
    active_[e] = std::move(t);
  }

  void Finish(CURL* e, CURLcode result) {
    auto it = active_.find(e);
    if (it == active_.end()) return;
    // Taken out of the map but kept alive to the end of this method: the handle refers to its
    // buffers until cleanup, and errbuf is read after that.
    std::unique_ptr<Transfer> t = std::move(it->second);
    active_.erase(it);
    long code = 0;
    // Read before the cleanup, which destroys the handle. It stays 0 when no HTTP answer arrived.
    Curl().curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    // An abort wins even if the transfer completed in the meantime, so its downloaded file is
    // discarded too.
    if (t->s->abort.load()) result = CURLE_ABORTED_BY_CALLBACK;
    Curl().curl_multi_remove_handle(multi_, e);
    Curl().curl_easy_cleanup(e);
    webtransport::Outcome o;
    o.answered = result == CURLE_OK;
    o.code = code;
    o.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    o.aborted = result == CURLE_ABORTED_BY_CALLBACK;
    // errbuf describes this particular failure; the generic text for the code is used only when it
    // is empty.
    if (!o.answered && !o.timedOut && !o.aborted)
      o.error = t->errbuf[0] ? webtransport::Trim(t->errbuf) : std::string(Curl().curl_easy_strerror(result));
    webtransport::Finish(*t->s, std::move(o));
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  // Guards incoming_ only.
  std::mutex mutex_;
  std::vector<std::shared_ptr<WebRequest::Shared>> incoming_;
  // A running transfer: its request and what libcurl needs kept until the end.
  struct Transfer {
    // Keeps the state alive while libcurl holds raw pointers to it, even if the WebRequest has
    // been destroyed.
    std::shared_ptr<WebRequest::Shared> s;
    curl_slist* headerList = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    ~Transfer() {
      if (headerList) Curl().curl_slist_free_all(headerList);
    }
  };
  // Keyed by easy handle and touched only on the background thread, so it needs no lock.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;
  std::atomic<bool> stop_{false};
};


}  // namespace

namespace webtransport {
void Submit(std::shared_ptr<WebRequest::Shared> s) { WebService::Instance().Submit(std::move(s)); }
void Wake() { WebService::Instance().Wake(); }
}  // namespace webtransport

}  // namespace engine
