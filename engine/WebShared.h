#pragma once
// Inside the web requests: the state a request shares with the transport that carries it (libcurl
// on a background thread on the desktop, the browser's fetch in the page), and the few helpers
// both transports use. Only the engine's web request files include this.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/FileUtil.h"
#include "engine/Web.h"

namespace engine {

struct WebRequest::Shared {
  // Setup: the main thread's until Send, the transport's afterwards.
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

  // Results: written by the transport, then published through `done`.
  long code = 0;
  std::string statusText, statusLine;
  bool networkError = false, timedOut = false, aborted = false;
  std::string error;
  std::string respBody;
  std::vector<std::pair<std::string, std::string>> respHeaders;

  // The transport's, while the transfer runs: the download file being written.
  File out;
  std::string tmpPath;
  int64_t dlWritten = 0;
};

namespace webtransport {
// Takes a sent request; it finishes by setting `done` (on any thread).
void Submit(std::shared_ptr<WebRequest::Shared> s);
// Something changed that the transport should look at now (an abort).
void Wake();

std::string Trim(std::string s);
bool IEquals(const std::string& a, const std::string& b);
// How a transfer ended, as the transport saw it.
struct Outcome {
  bool answered = false;  // a whole answer arrived (any status)
  long code = 0;          // its HTTP status
  bool timedOut = false;
  bool aborted = false;
  std::string error;      // why it failed, when it was neither answered, timed out nor aborted

  static Outcome Aborted() {
    Outcome o;
    o.aborted = true;
    return o;
  }
  static Outcome Failed(std::string why) {
    Outcome o;
    o.error = std::move(why);
    return o;
  }
};
// Ends a transfer: the download file is moved into place (or removed when the transfer failed),
// the results are set and `done` is published. Call it once, from the transport.
void Finish(WebRequest::Shared& s, Outcome o);

// Splits "HTTP/1.1 404 Not Found" into the status text; a header line into a name and value.
void TakeHeaderLine(WebRequest::Shared& s, const std::string& rawLine);
}  // namespace webtransport

}  // namespace engine
