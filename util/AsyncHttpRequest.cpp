/*
 * Builds HTTP requests, runs them as engine web transfers and turns each outcome into one stored
 * result. Start puts the request on the handler's list and then opens the transfer; the handler's
 * Update polls that list every frame, and the poll leads through IsDone and TakeAnswer to Finish,
 * which stores and logs the result. Callbacks run from Update alone, not from Start or Finish. The
 * handler is a component found or made on demand and tied to the serial of the current engine run.
 */
#include "util/AsyncHttpRequest.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ProcessState.h"
#include "engine/Web.h"

namespace {
// The engine run that sInstance belongs to. Instance compares it with the current serial first, so
// a pointer left from an ended run is dropped without being dereferenced.
uint64_t g_handlerSerial = 0;


// Header values that may carry a credential are not written to the log.
bool Sensitive(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // Matches substrings of the lowercased name: "X-Api-Key" becomes "x-api-key", contains "key" and
  // is logged as "***", while "Accept" contains none of the words and keeps its value.
  for (const char* word : {"auth", "token", "key", "secret", "cookie", "password", "sign"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

std::string HeaderText(const AsyncHttpRequest::StringMap& headers, const std::string& contentType) {
  std::string out = "{";
  bool first = true;
  auto add = [&](const std::string& k, const std::string& v) {
    out += (first ? "" : ", ") + k + ": " + (Sensitive(k) ? std::string("***") : v);
    first = false;
  };
  // Build keeps the content type apart from the other headers, so it has to be added here to
  // appear in the log.
  if (!contentType.empty()) add("Content-Type", contentType);
  for (auto& [k, v] : headers) add(k, v);
  return out + "}";
}

// Something a request stream could be opened for: an http(s) address with a host.
bool OpenableAddress(const std::string& url, std::string& why) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) {
    why = "Invalid URI: The format of the URI could not be determined.";
    return false;
  }
  std::string s = url.substr(0, scheme);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (s != "http" && s != "https") {
    why = "The URI prefix is not recognized.";
    return false;
  }
  if (url.size() == scheme + 3 || url[scheme + 3] == '/') {
    why = "Invalid URI: The hostname could not be parsed.";
    return false;
  }
  return true;
}
}  // namespace

std::string AsyncHttpRequest::CombineUrlArgs(const std::string& uri, const StringMap& args) {
  std::string out = uri;
  if (args.empty()) return out;
  out += "?";
  for (auto& [k, v] : args)
    if (!k.empty() && !v.empty()) out += k + "=" + v + "&";
  // With a=1 and an empty b, "u?a=1&" becomes "u?a=1"; with the empty b alone, "u?" becomes "u".
  out.pop_back();  // the trailing "&", or the "?" when no pair qualified
  return out;
}

std::shared_ptr<AsyncHttpRequest> AsyncHttpRequest::Builder::Build() {
  // The constructor is private, which rules out std::make_shared; the nested Builder may call it.
  // Shared ownership is required because Start uses shared_from_this.
  std::shared_ptr<AsyncHttpRequest> r(new AsyncHttpRequest());
  r->mCallbacks = callbacks;
  r->mRequestBody = body;
  r->mUrl = args.empty() ? url : CombineUrlArgs(url, args);
  if (method.empty()) {
    engine::Log::error("Http method not set");
    r->mBroken = true;
    return r;
  }
  r->mMethod = method;
  for (auto& [k, v] : headers) {
    if (k == "Content-type") r->mContentType = v;  // only this exact spelling names the content type
    else r->mHeaders.emplace_back(k, v);
  }
  return r;
}

void AsyncHttpRequest::Start() {
  // A request joins the handler's list at most once, so its callbacks cannot be run twice by a
  // repeated Start.
  if (mStarted) return;
  mStarted = true;
  RequestHandler* h = RequestHandler::Instance();
  if (!h) {
    engine::Log::warn(TAG, "no engine running; the request to", mUrl, "is dropped");
    return;
  }
  // Joins the list before the checks below: a request that fails here is still found done by
  // Update, which then delivers its -1 result like any other.
  h->Add(shared_from_this());
  if (mBroken || mCancelled) return Finish({-1, ""}, mBroken ? "\nHttp method not set" : "\nRequest canceled");
  if (!mRequestBody.empty()) {
    std::string why;
    if (!OpenableAddress(mUrl, why)) {
      engine::Log::warn("Got an exception :" + why + "\nurl :" + mUrl);
      // It finishes (with no answer) rather than leaving its callers waiting for good.
      return Finish({-1, ""}, "\nGot an exception :" + why);
    }
  }
  mRequest = engine::WebRequest::Create(mUrl, mMethod);
  mRequest->SetTimeout(REQUEST_TIMEOUT / 1000.0);
  if (!mContentType.empty()) mRequest->SetContentType(mContentType);
  for (auto& [k, v] : mHeaders) mRequest->SetHeader(k, v);
  if (!mRequestBody.empty()) mRequest->SetBody(mRequestBody);
  mRequest->Send();
}

void AsyncHttpRequest::Cancel() {
  // The flag serves a request cancelled before Start, which then finishes without opening a
  // transfer. After the result is taken mRequest is null, so a late cancel leaves that result as
  // it is.
  mCancelled = true;
  if (mRequest) mRequest->Abort();
}

bool AsyncHttpRequest::IsDone() {
  if (!mHasResult) TakeAnswer();
  return mHasResult;
}

bool AsyncHttpRequest::TakeAnswer() {
  if (mHasResult) return true;
  if (!mRequest || !mRequest->isDone()) return false;
  const engine::WebRequest& w = *mRequest;
  // Codes 1 to 299 are all stored as 200, because IsSuccess tests for exactly that value: a 204
  // reaches the callbacks as 200 with its body text.
  if (!w.isNetworkError() && w.responseCode() > 0 && w.responseCode() < 300) {
    Finish({RequestResult::STATUS_SUCCESS, w.text()}, "\ndata:\n" + w.text());
  } else if (!w.isNetworkError() && w.responseCode() >= 300) {
    int32_t code = int32_t(w.responseCode());
    Finish({code, w.text()}, "\ncode = " + std::to_string(code) + "\ndescription = " + w.statusText() + "\ndata = " + w.text());
  } else if (w.timedOut()) {
    Finish({-1, ""}, "\nRequest time out");
  } else {
    Finish({-1, ""}, "\nerror = " + (w.error().empty() ? std::string("no answer") : w.error()));
  }
  // The result holds its own copy of the text by now, so the transfer can be released; w must not
  // be used after this.
  mRequest.reset();
  return true;
}

void AsyncHttpRequest::Finish(RequestResult r, const std::string& logTail) {
  // The first result wins; later calls neither replace it nor log again.
  if (mHasResult) return;
  mResult = std::move(r);
  mHasResult = true;
  std::string log = "AsyncHttpRequest :\nurl = " + mUrl + "\nmethod = " + mMethod + " \nheader = " +
                    HeaderText(mHeaders, mContentType);
  if (!mRequestBody.empty()) log += "\ncontent:" + std::string(mRequestBody.begin(), mRequestBody.end());
  engine::Log::print(std::string(TAG) + "\n" + log + logTail);
}

RequestHandler* RequestHandler::sInstance = nullptr;

RequestHandler* RequestHandler::Instance() {
  if (sInstance && g_handlerSerial == engine::CurrentEngineSerial()) return sInstance;
  sInstance = nullptr;
  if (!engine::Engine::currentOrNull()) return nullptr;
  engine::GameObject* go = engine::GameObject::Find(kObjectName);
  if (!go) go = engine::GameObject::Create(kObjectName);
  auto* h = go->GetComponent<RequestHandler>();
  if (!h) h = go->AddComponent<RequestHandler>();
  sInstance = h;
  g_handlerSerial = engine::CurrentEngineSerial();
  return h;
}

void RequestHandler::Awake() {
  sInstance = this;
  g_handlerSerial = engine::CurrentEngineSerial();
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void RequestHandler::OnDestroy() {
  // Only the registered handler clears the pointer, so destroying another instance leaves the
  // current one reachable.
  if (sInstance == this) sInstance = nullptr;
}

void RequestHandler::Update() {
  // Callbacks may start new requests; those join the list and are polled from the next frame.
  std::vector<std::shared_ptr<AsyncHttpRequest>> finished;
  // The index stays put after an erase, since the next request has moved into that slot.
  for (size_t i = 0; i < mRequests.size();) {
    if (mRequests[i]->IsDone()) {
      finished.push_back(std::move(mRequests[i]));
      mRequests.erase(mRequests.begin() + long(i));
    } else {
      ++i;
    }
  }
  // Runs after the polling loop because a callback may call Add, which can reallocate mRequests.
  // The finished list also keeps each request alive during its own callbacks.
  for (auto& r : finished)
    if (!r->mCallbacks.empty()) r->mCallbacks(r->mResult);
}
