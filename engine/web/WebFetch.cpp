// The browser build's transport for web requests: the page's own fetch (emscripten's Fetch API
// over XMLHttpRequest). Everything runs on the one thread: the browser calls back between frames.
// file:// URLs and plain paths (WebRequest::Load) read the page's in-memory files directly.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/WebShared.h"

namespace engine {

namespace {

// A running fetch: its request and what the browser reads until the end (method, headers, body).
struct Transfer {
  std::shared_ptr<WebRequest::Shared> s;
  std::vector<std::string> headerText;
  std::vector<const char*> headerPtrs;
  emscripten_fetch_t* fetch = nullptr;  // set once emscripten_fetch has returned
  bool ended = false;                    // it ended inside emscripten_fetch itself
  double startMs = 0;
};

std::unordered_map<unsigned, Transfer*>& Active() {
  static std::unordered_map<unsigned, Transfer*> active;
  return active;
}

void TakeHeaders(emscripten_fetch_t* f, WebRequest::Shared& s) {
  size_t n = emscripten_fetch_get_response_headers_length(f);
  if (n == 0) return;
  std::string text(n + 1, '\0');
  emscripten_fetch_get_response_headers(f, text.data(), text.size());
  text.resize(std::strlen(text.c_str()));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    webtransport::TakeHeaderLine(s, text.substr(start, end - start));
    start = end + 1;
  }
}

// Ends a fetch once: results into the request, the fetch closed, the transfer freed.
void End(emscripten_fetch_t* f, bool answered, bool aborted) {
  auto* t = static_cast<Transfer*>(f->userData);
  if (!t) return;
  f->userData = nullptr;
  if (t->fetch) Active().erase(f->id);
  WebRequest::Shared& s = *t->s;
  webtransport::Outcome o;
  o.aborted = aborted || s.abort.load();
  o.answered = answered && !o.aborted;
  if (o.answered) {
    o.code = f->status;
    TakeHeaders(f, s);
    // The browser hides the status line; keep one like a server's for error texts.
    s.statusText = f->statusText;
    s.statusLine = "HTTP/1.1 " + std::to_string(f->status) + (s.statusText.empty() ? "" : " " + s.statusText);
    if (f->status < 400 && f->data && f->numBytes > 0) {
      if (s.out.isOpen()) {
        if (!s.out.WriteAt(0, f->data, size_t(f->numBytes))) {
          o = webtransport::Outcome::Failed("Cannot write the download file " + s.downloadPath);
        }
      } else {
        s.respBody.assign(f->data, size_t(f->numBytes));
      }
    }
    s.dlNow.store(int64_t(f->numBytes), std::memory_order_relaxed);
  } else if (!o.aborted) {
    double elapsed = (emscripten_get_now() - t->startMs) / 1000.0;
    o.timedOut = s.timeoutSeconds > 0 && elapsed >= s.timeoutSeconds * 0.95;
    if (!o.timedOut) o.error = "Network error fetching " + s.url;
  }
  webtransport::Finish(s, std::move(o));
  if (!t->fetch) {
    // Still inside emscripten_fetch: Submit closes it when that returns.
    t->ended = true;
    return;
  }
  delete t;
  // Closing a fetch that still runs calls back into onerror; userData is cleared by then.
  emscripten_fetch_close(f);
}

void OnSuccess(emscripten_fetch_t* f) { End(f, true, false); }

void OnError(emscripten_fetch_t* f) {
  // An HTTP error status is an answer (its body is discarded); status 0 is no answer at all.
  End(f, f->status != 0, false);
}

void OnProgress(emscripten_fetch_t* f) {
  auto* t = static_cast<Transfer*>(f->userData);
  if (!t) return;
  t->s->dlTotal.store(int64_t(f->totalBytes), std::memory_order_relaxed);
  t->s->dlNow.store(int64_t(f->dataOffset + f->numBytes), std::memory_order_relaxed);
}

// file:// URLs and absolute paths: the page's files (preloaded data, the save folder).
bool LoadLocal(WebRequest::Shared& s) {
  std::string path = s.url;
  if (path.rfind("file://", 0) == 0) {
    std::string raw = path.substr(7), dec;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
        dec += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        dec += raw[i];
      }
    }
    path = dec;
  } else if (path.empty() || path.front() != '/') {
    return false;
  }
  auto bytes = FileUtil::ReadBytes(path);
  if (!bytes) {
    webtransport::Finish(s, webtransport::Outcome::Failed("Couldn't read a file: " + path));
    return true;
  }
  webtransport::Outcome o;
  o.answered = true;
  if (s.out.isOpen()) {
    if (!bytes->empty() && !s.out.WriteAt(0, bytes->data(), bytes->size()))
      o = webtransport::Outcome::Failed("Cannot write the download file " + s.downloadPath);
  } else {
    s.respBody.assign(bytes->begin(), bytes->end());
  }
  s.dlNow.store(int64_t(bytes->size()), std::memory_order_relaxed);
  webtransport::Finish(s, std::move(o));
  return true;
}

}  // namespace

namespace webtransport {

void Submit(std::shared_ptr<WebRequest::Shared> s) {
  if (s->abort.load()) return Finish(*s, Outcome::Aborted());
  if (!s->downloadPath.empty()) {
    s->tmpPath = s->downloadPath + ".part";
    if (!s->out.Open(s->tmpPath, File::Mode::Truncate))
      return Finish(*s, Outcome::Failed("Cannot write the download file " + s->downloadPath));
  }
  if (s->allowFile && LoadLocal(*s)) return;
  if (s->url.rfind("http://", 0) != 0 && s->url.rfind("https://", 0) != 0 && s->url.find("://") != std::string::npos)
    return Finish(*s, Outcome::Failed("Unsupported protocol: " + s->url));

  auto* t = new Transfer();
  t->s = s;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::string method = s->method;
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", method.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.onsuccess = &OnSuccess;
  attr.onerror = &OnError;
  attr.onprogress = &OnProgress;
  attr.userData = t;
  if (s->timeoutSeconds > 0) attr.timeoutMSecs = (unsigned long)(s->timeoutSeconds * 1000.0 + 0.5);
  // The browser sets the headers it owns itself (length, host, connection).
  for (auto& [k, v] : s->headers) {
    t->headerText.push_back(k);
    t->headerText.push_back(v);
  }
  for (auto& h : t->headerText) t->headerPtrs.push_back(h.c_str());
  t->headerPtrs.push_back(nullptr);
  attr.requestHeaders = t->headerPtrs.data();
  if (s->hasBody || method == "POST") {
    attr.requestData = s->body.data();
    attr.requestDataSize = s->body.size();
  }
  t->startMs = emscripten_get_now();
  emscripten_fetch_t* f = emscripten_fetch(&attr, s->url.c_str());
  if (!f || t->ended) {
    bool ended = t->ended;
    delete t;
    if (f) emscripten_fetch_close(f);
    if (!ended) Finish(*s, Outcome::Failed("Cannot start the transfer"));
    return;
  }
  t->fetch = f;
  Active()[f->id] = t;
}

void Wake() {
  std::vector<emscripten_fetch_t*> aborted;
  for (auto& [id, t] : Active())
    if (t->s->abort.load()) aborted.push_back(t->fetch);
  for (emscripten_fetch_t* f : aborted) End(f, false, true);
}

}  // namespace webtransport

}  // namespace engine
