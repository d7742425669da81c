/*
 * Builds web requests, guards their setup and turns a transport's outcome into what callers read.
 * The setters write into one Shared block until Send marks it sent and hands it to
 * webtransport::Submit. The transport feeds header lines through TakeHeaderLine and ends with
 * Finish, which settles the download file, status and error text before it raises the done flag.
 * The result getters test that flag first, so they don't read fields another thread may still be
 * writing. Aborting or dropping a running request only sets a flag and wakes the transport, which
 * does the actual ending.
 */
#include "engine/Web.h"

#include <algorithm>
#include <cctype>

#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/WebShared.h"

namespace engine {

namespace {
// Getters that return a reference need a string that outlives the call when there is no result
// yet.
const std::string kEmpty;
}  // namespace

namespace webtransport {

// The cast to unsigned char matters: std::isspace is undefined for negative values, which bytes
// above 127 become where char is signed.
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

void TakeHeaderLine(WebRequest::Shared& s, const std::string& rawLine) {
  std::string line = Trim(rawLine);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after a redirect or a 100 Continue): earlier headers are stale.
    s.statusLine = line;
    s.respHeaders.clear();
    // The reason text is what follows the second space: in "HTTP/1.1 404 Not Found" the spaces are
    // at 8 and 12, so it starts at 13. "HTTP/2 200" has no second space and gives "".
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    s.statusText = sp2 == std::string::npos ? std::string() : line.substr(sp2 + 1);
  } else if (size_t colon = line.find(':'); colon != std::string::npos) {
    // Splits at the first colon only, so a value such as a URL keeps its own colons. Repeated
    // names are all stored, in order of arrival.
    s.respHeaders.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
}

// Must be the last step of a transfer, since its final store lets the other thread read everything
// written here.
void Finish(WebRequest::Shared& s, Outcome o) {
  bool fileOk = true;
  if (s.out.isOpen()) {
    // Closed before the move, so the file is complete when it appears under its final name. An
    // HTTP error such as 404 still counts as answered and keeps its file.
    s.out.Close();
    if (o.answered) fileOk = FileUtil::Move(s.tmpPath, s.downloadPath);
    if (!o.answered || !fileOk) FileUtil::Delete(s.tmpPath);
  } else if (!s.tmpPath.empty() && !o.answered) {
    // Reached when the temporary file could not be opened, or was closed already, and the transfer
    // failed.
    FileUtil::Delete(s.tmpPath);
  }
  if (o.answered && !fileOk) {
    s.networkError = true;
    s.error = "Cannot write the download file " + s.downloadPath;
  } else if (o.answered) {
    s.code = o.code;
    // An HTTP error sets the text but not networkError; that is how isHttpError and isNetworkError
    // stay apart.
    if (o.code >= 400) s.error = s.statusLine.empty() ? "HTTP " + std::to_string(o.code) : s.statusLine;
  } else {
    s.networkError = true;
    s.code = 0;
    if (o.timedOut) {
      s.timedOut = true;
      s.error = "Request timeout";
    } else if (o.aborted) {
      s.aborted = true;
      s.error = "Request aborted";
    } else {
      s.error = o.error.empty() ? "Request failed" : std::move(o.error);
    }
  }
  // Release pairs with the acquire load in isDone: whoever sees true also sees all the fields
  // written above.
  s.done->store(true, std::memory_order_release);
}

}  // namespace webtransport

using webtransport::IEquals;

// done_ copies a pointer held by s_, so s_ has to be declared before it.
WebRequest::WebRequest() : s_(std::make_shared<Shared>()), done_(s_->done) {}

WebRequest::~WebRequest() {
  if (s_->sent && !isDone()) {
    s_->abort.store(true);
    webtransport::Wake();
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
// After Send the transport may be reading these fields without a lock, so late setup calls are
// refused.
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
      // Only the value changes; the name keeps the spelling it was first given.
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
    // An empty URL never reaches the transport, so the request is completed here and waiters still
    // resume.
    s_->done->store(true, std::memory_order_release);
    return;
  }
  webtransport::Submit(s_);
}

void WebRequest::Abort() {
  if (!s_->sent || isDone()) return;
  s_->abort.store(true);
  webtransport::Wake();
}

const std::string& WebRequest::url() const { return s_->url; }
const std::string& WebRequest::method() const { return s_->method; }
bool WebRequest::sent() const { return s_->sent; }

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.f;
  int64_t total = s_->dlTotal.load(std::memory_order_relaxed);
  int64_t now = s_->dlNow.load(std::memory_order_relaxed);
  // 256 of 1024 bytes gives 0.25. The total is 0 while the length is unknown, which would
  // otherwise divide by zero.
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
  // With repeated headers the first one received wins.
  for (auto& [k, v] : s_->respHeaders)
    if (IEquals(k, name)) return v;
  return {};
}

}  // namespace engine
