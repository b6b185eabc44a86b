#pragma once
// Route matching and the middleware chain. One segment tree per method; a fixed
// segment is tried before a parameter at every depth, with backtracking, so
// /orders/void and /orders/:id/refund live side by side.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/router/http_context.hpp"

namespace pos::router {

// How a request is to run: cheap routes stay on the I/O thread, everything
// that may block goes to the worker pool, and routes that hash or check a
// password (~64 ms of CPU each) go to the server's separate hashing pool.
enum class Execution { Inline, Blocking, Hashing };

struct Route {
  std::string method;
  std::string path;
  HandlersChain chain;
  Execution execution = Execution::Blocking;
  // The route's own bound on request bodies (0: the server's). A body past it is
  // not read: the chain runs with an empty body and Context::BodyOverLimit().
  std::size_t body_limit = 0;
};

class Engine;

class RouterGroup {
 public:
  RouterGroup(Engine* engine, std::string prefix, HandlersChain handlers)
      : engine_(engine), prefix_(std::move(prefix)), handlers_(std::move(handlers)) {}

  RouterGroup Group(std::string_view relative, HandlersChain middleware = {}) const;
  void Use(HandlerFunc middleware) { handlers_.push_back(std::move(middleware)); }
  void Handle(std::string_view method, std::string_view relative, HandlerFunc handler,
              Execution execution = Execution::Blocking, std::size_t body_limit = 0) const;
  void GET(std::string_view p, HandlerFunc h) const { Handle("GET", p, std::move(h)); }
  void POST(std::string_view p, HandlerFunc h) const { Handle("POST", p, std::move(h)); }
  void PUT(std::string_view p, HandlerFunc h) const { Handle("PUT", p, std::move(h)); }
  void DELETE(std::string_view p, HandlerFunc h) const { Handle("DELETE", p, std::move(h)); }

 private:
  Engine* engine_;
  std::string prefix_;
  HandlersChain handlers_;
};

// The result of matching, kept between the I/O thread and the worker.
struct Plan {
  enum class Kind { Route, Redirect, NotFound } kind = Kind::NotFound;
  const Route* route = nullptr;
  PathParams params;
  std::string path;      // decoded path
  std::string location;  // redirect target
  Execution execution = Execution::Inline;
  bool body_over_limit = false;  // set by the server when the route's body bound was passed
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Global middleware, run for every matched and unmatched request.
  void Use(HandlerFunc middleware);
  RouterGroup Group(std::string_view prefix, HandlersChain middleware = {});
  void AddRoute(std::string method, std::string path, HandlersChain chain, Execution execution,
                std::size_t body_limit = 0);

  // Matching is cheap and runs on the I/O thread; Execute may block.
  Plan Prepare(const Request& req) const;
  void Execute(const Plan& plan, const Request& req, Response& res) const;
  void Serve(const Request& req, Response& res) const { Execute(Prepare(req), req, res); }

  const std::vector<std::unique_ptr<Route>>& Routes() const { return routes_; }
  const HandlersChain& GlobalChain() const { return global_; }

 private:
  struct Node;
  const Route* Find(const std::string& method, std::string_view path, PathParams& params) const;

  HandlersChain global_;
  HandlersChain not_found_chain_;
  std::vector<std::unique_ptr<Route>> routes_;
  std::map<std::string, std::unique_ptr<Node>, std::less<>> trees_;
};

// Percent-decoding of a URL path; nullopt when the escapes are malformed.
std::optional<std::string> DecodePath(std::string_view raw);

}  // namespace pos::router
