#pragma once
// The real server in-process on a free port, and a small blocking HTTP client.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/config.hpp"
#include "internal/app/app.hpp"
#include "internal/app/server.hpp"
#include "internal/router/engine.hpp"

namespace pos::testing {

// A loopback port nothing listens on right now.
unsigned short FreePort();

struct HttpResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Case-insensitive header lookup; "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  nlohmann::ordered_json Json() const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One keep-alive connection; reconnects when the server closed it.
class HttpClient {
 public:
  explicit HttpClient(unsigned short port);
  ~HttpClient();
  HttpResponse Do(std::string_view method, std::string_view target, std::string_view body = {},
                  const Headers& headers = {});
  HttpResponse Get(std::string_view target, const Headers& h = {}) { return Do("GET", target, {}, h); }
  HttpResponse Post(std::string_view target, std::string_view body, const Headers& h = {}) {
    return Do("POST", target, body, h);
  }
  HttpResponse Put(std::string_view target, std::string_view body, const Headers& h = {}) {
    return Do("PUT", target, body, h);
  }
  HttpResponse Delete(std::string_view target, const Headers& h = {}) { return Do("DELETE", target, {}, h); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Serves an engine on an ephemeral loopback port until destroyed.
class TestServer {
 public:
  // options.port is ignored: always an ephemeral loopback port.
  explicit TestServer(std::shared_ptr<const router::Engine> engine, app::ServerOptions options = DefaultOptions());
  // The whole service wired over cfg (Initialize + the route table).
  static std::unique_ptr<TestServer> ForApp(const config::Config& cfg, app::ServerOptions options = DefaultOptions());
  static app::ServerOptions DefaultOptions() { return {.port = "0", .io_threads = 2, .workers = 8}; }
  ~TestServer();

  unsigned short Port() const { return server_->BoundPort(); }
  HttpClient Client() const { return HttpClient(Port()); }
  app::Server& server() { return *server_; }
  app::App* application() { return app_.get(); }

 private:
  std::unique_ptr<app::App> app_;
  std::shared_ptr<const router::Engine> engine_;
  std::unique_ptr<app::Server> server_;
};

// Collects process-logger lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> Lines() const;
  // Lines containing the text.
  std::vector<std::string> Matching(std::string_view text) const;
  void Clear();

 private:
  static void Sink(std::string_view line, void* self);
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

}  // namespace pos::testing
