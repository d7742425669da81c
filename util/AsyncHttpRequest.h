#pragma once
// A small asynchronous HTTP client: build a request (method, address, query arguments, headers,
// body, callbacks), start it, and its result reaches the callbacks on the main thread, one frame
// or more after the answer arrived, through the hidden "RequestHandler" object.
//
//   AsyncHttpRequest::Builder("https://example.com/api")
//       .SetMethod(AsyncHttpRequest::POST)
//       .SetHeader({{"Content-type", "application/json"}})
//       .SetBody(bytes)
//       .AddCallback([](const RequestResult& r) { if (r.IsSuccess()) Use(r.data); })
//       .Build()->Start();
//
// Every failure becomes a result: HTTP errors keep their status and body; everything else
// (no connection, time-out after 10 s, cancel) gives -1 and "". A request finishes exactly once.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {
class WebRequest;
}

struct RequestResult {
  static constexpr int32_t STATUS_SUCCESS = 200;
  int32_t statusCode = -1;  // -1 when no answer was received
  std::string data;         // the answer body as text; "" when there was none
  bool IsSuccess() const { return statusCode == STATUS_SUCCESS; }
};

// Several callbacks combined into one, called in the order they were added.
class OnRequestCallBack {
 public:
  using Fn = std::function<void(const RequestResult&)>;
  OnRequestCallBack& operator+=(Fn fn) {
    if (fn) fns_.push_back(std::move(fn));
    return *this;
  }
  void operator()(const RequestResult& r) const {
    for (auto& f : fns_) f(r);
  }
  bool empty() const { return fns_.empty(); }

 private:
  std::vector<Fn> fns_;
};

class AsyncHttpRequest : public std::enable_shared_from_this<AsyncHttpRequest> {
 public:
  static constexpr const char* GET = "GET";
  static constexpr const char* POST = "POST";
  static constexpr const char* TAG = "[AsyncHttpRequest]";
  static constexpr int REQUEST_TIMEOUT = 10000;  // ms
  // Ordered pairs: query arguments and headers keep the order they were given in.
  using StringMap = std::vector<std::pair<std::string, std::string>>;

  class Builder {
   public:
    explicit Builder(std::string url) : url(std::move(url)) {}
    Builder& SetHeader(StringMap h) {
      headers = std::move(h);
      return *this;
    }
    Builder& SetMethod(std::string m) {
      method = std::move(m);
      return *this;
    }
    Builder& SetQueryArgs(StringMap a) {
      args = std::move(a);
      return *this;
    }
    Builder& SetBody(std::vector<uint8_t> b) {
      body = std::move(b);
      return *this;
    }
    Builder& AddCallback(OnRequestCallBack::Fn cb) {
      callbacks += std::move(cb);
      return *this;
    }
    // Never null. Without a method it logs "Http method not set" and gives a request that
    // finishes at once with -1 when started.
    std::shared_ptr<AsyncHttpRequest> Build();

    std::string method = GET, url;
    StringMap headers, args;
    OnRequestCallBack callbacks;
    std::vector<uint8_t> body;
  };

  // The address followed by "?k=v&..." for every pair whose key and value are both set, in
  // order, without escaping; the address alone when no pair qualifies.
  static std::string CombineUrlArgs(const std::string& uri, const StringMap& args);

  void Start();
  void Cancel();
  std::string GetUrl() const { return mUrl; }
  const std::string& method() const { return mMethod; }
  void AddCallback(OnRequestCallBack::Fn cb) { mCallbacks += std::move(cb); }
  bool IsDone();
  // The result once done (statusCode -1 before).
  const RequestResult& result() const { return mResult; }
  // The content type and headers the request goes out with.
  const std::string& contentType() const { return mContentType; }
  const StringMap& headers() const { return mHeaders; }

 private:
  friend class RequestHandler;
  AsyncHttpRequest() = default;
  void Finish(RequestResult r, const std::string& logTail);
  bool TakeAnswer();  // turns a finished transfer into the result; true once there is one

  std::shared_ptr<engine::WebRequest> mRequest;
  std::string mUrl, mMethod, mContentType;
  StringMap mHeaders;
  std::vector<uint8_t> mRequestBody;
  bool mHasResult = false;
  bool mStarted = false;
  bool mCancelled = false;
  bool mBroken = false;  // built without a method
  RequestResult mResult;
  OnRequestCallBack mCallbacks;
};

// Polls the running requests once a frame and calls their callbacks on the main thread.
class RequestHandler : public engine::Component {
 public:
  static constexpr const char* kObjectName = "RequestHandler";
  static RequestHandler* sInstance;
  static RequestHandler* Instance();  // made on first use, kept across scene loads
  void Add(std::shared_ptr<AsyncHttpRequest> r) { mRequests.push_back(std::move(r)); }
  size_t runningCount() const { return mRequests.size(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::vector<std::shared_ptr<AsyncHttpRequest>> mRequests;
};
