#pragma once
// What a handler sees of one HTTP exchange: the parsed request, the response
// being built, the request store, path parameters and the handler chain.
// Handlers never see a socket.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/util/error.hpp"

namespace pos::router {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using Json = nlohmann::ordered_json;

class Context;
using HandlerFunc = std::function<void(Context&)>;
using HandlersChain = std::vector<HandlerFunc>;
using PathParams = std::vector<std::pair<std::string, std::string>>;

class Context {
 public:
  Context(const Request& req, Response& res, std::string path, std::string_view raw_query)
      : req_(req), res_(res), path_(std::move(path)), raw_query_(raw_query) {
    store_.TrackOutage();
  }

  // Request.
  const Request& Req() const { return req_; }
  std::string_view Method() const { return req_.method_string(); }
  const std::string& Path() const { return path_; }             // decoded URL path
  std::string_view RawQuery() const { return raw_query_; }      // as sent, without '?'
  std::string_view Header(std::string_view name) const;         // case-insensitive; "" when absent
  const std::string& Body() const { return req_.body(); }
  // The body passed the route's own bound and was not read (Body() is empty).
  bool BodyOverLimit() const { return body_over_limit_; }
  void MarkBodyOverLimit() { body_over_limit_ = true; }
  // Decoded path parameter; "" when the route has none of that name.
  std::string_view Param(std::string_view name) const;
  // First decoded value of a query key ("+" reads as a blank); nullopt when absent.
  // Pairs with a malformed escape or a ';' are skipped.
  std::optional<std::string> Query(std::string_view key) const;
  std::string DefaultQuery(std::string_view key, std::string_view fallback) const;
  // Every decoded pair, in the order sent.
  using QueryPairs = std::vector<std::pair<std::string, std::string>>;
  const QueryPairs& AllQuery() const;
  // Decodes the body as a JSON value; an empty body fails with "EOF", a malformed
  // one with "invalid JSON: <parser's text>".
  Result<Json> BodyJSON() const;

  // Per-request store.
  appcontext::Context& Ctx() { return store_; }
  const appcontext::Context& Ctx() const { return store_; }
  void Set(std::string_view key, std::string value) { store_.Set(key, std::move(value)); }

  // Response.
  void SetHeader(std::string_view name, std::string_view value) { res_.set(name, value); }
  void Status(int code) { res_.result(static_cast<unsigned>(code)); status_set_ = true; }
  int StatusCode() const { return static_cast<int>(res_.result_int()); }
  bool Written() const { return written_; }
  void Write(int code, std::string body);  // status and body in one go
  void JSON(int code, const Json& body) { Write(code, body.dump()); }
  void String(int code, std::string_view content_type, std::string body);
  void AbortWithStatus(int code) {
    Status(code);
    written_ = true;
    Abort();
  }

  // Chain.
  void Next();
  void Abort() { index_ = kAborted; }
  bool IsAborted() const { return index_ >= kAborted; }

  // Set by the engine.
  void Reset(const HandlersChain* chain, PathParams params) {
    chain_ = chain;
    params_ = std::move(params);
    index_ = -1;
  }

 private:
  static constexpr int kAborted = 1 << 30;
  const Request& req_;
  Response& res_;
  std::string path_;
  std::string_view raw_query_;
  appcontext::Context store_;
  PathParams params_;
  const HandlersChain* chain_ = nullptr;
  int index_ = -1;
  bool written_ = false;
  bool status_set_ = false;
  bool body_over_limit_ = false;
  mutable std::optional<QueryPairs> query_;
};

}  // namespace pos::router
