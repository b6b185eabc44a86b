/*
 * Runs the application server inside the test process and talks to it over loopback. TestServer
 * listens on a system-chosen port, and ForApp first builds the App and its route table from a
 * config. HttpClient::Do sends blocking HTTP/1.1 requests over one reused connection. LogCapture
 * takes over the logger's sink and stores lines under a mutex, so server threads may log while a
 * test reads.
 */
#include "tests/support/test_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <stdexcept>

#include "internal/db/postgres.hpp"
#include "internal/logger/logger.hpp"

namespace pos::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

unsigned short FreePort() {
  net::io_context ioc;
  // Binding port 0 lets the system pick. The acceptor closes on return, so the port is not
  // reserved for the caller.
  net::ip::tcp::acceptor acc(ioc, net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return acc.local_endpoint().port();
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (beast::iequals(k, name)) return v;
  }
  return {};
}

bool HttpResponse::HasHeader(std::string_view name) const {
  for (const auto& kv : headers) {
    if (beast::iequals(kv.first, name)) return true;
  }
  return false;
}

nlohmann::ordered_json HttpResponse::Json() const { return nlohmann::ordered_json::parse(body); }

struct HttpClient::Impl {
  unsigned short port;
  net::io_context ioc;
  std::optional<beast::tcp_stream> stream;
  beast::flat_buffer buffer;

  void Connect() {
    stream.emplace(ioc);
    stream->connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Bytes left from the previous connection would otherwise be parsed as the start of the next
    // response.
    buffer.clear();
  }
};

HttpClient::HttpClient(unsigned short port) : impl_(std::make_unique<Impl>()) { impl_->port = port; }
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::Do(std::string_view method, std::string_view target, std::string_view body,
                            const Headers& headers) {
  http::request<http::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(http::field::host, "127.0.0.1");
  // set() replaces, so a name given twice keeps its last value, and a caller can override Host.
  for (const auto& [k, v] : headers) req.set(k, v);
  if (!body.empty() || method == "POST" || method == "PUT") {
    req.body() = std::string(body);
    if (req.find(http::field::content_type) == req.end()) req.set(http::field::content_type, "application/json");
  }
  req.prepare_payload();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (!impl_->stream) impl_->Connect();
      http::write(*impl_->stream, req);
      http::response_parser<http::string_body> parser;
      // Beast's default limit for a response body is 8 MiB; larger downloads need this.
      parser.body_limit(64 * 1024 * 1024);
      // A HEAD response may announce a Content-Length but carries no body, so without skip the
      // read would wait for bytes that never come.
      if (method == "HEAD") parser.skip(true);
      http::read(*impl_->stream, impl_->buffer, parser);
      auto res = parser.release();
      HttpResponse out;
      out.status = static_cast<int>(res.result_int());
      for (const auto& f : res) out.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
      out.body = res.body();
      if (!res.keep_alive()) impl_->stream.reset();
      return out;
    } catch (const std::exception&) {
      impl_->stream.reset();  // a kept-alive connection the server closed: retry once
      if (attempt == 1) throw;
    }
  }
  throw std::runtime_error("unreachable");
}

TestServer::TestServer(std::shared_ptr<const router::Engine> engine, app::ServerOptions options)
    : engine_(std::move(engine)) {
  options.port = "0";
  server_ = std::make_unique<app::Server>(std::move(options), engine_);
  if (auto st = server_->Listen(); !st) throw std::runtime_error(st.error().message());
  server_->Serve();
}

std::unique_ptr<TestServer> TestServer::ForApp(const config::Config& cfg, app::ServerOptions options) {
  auto pool = db::NewPostgres(cfg.Database);
  if (!pool) throw std::runtime_error("database: " + pool.error().message());
  auto application = std::make_unique<app::App>(*pool);
  application->Initialize(cfg);
  std::shared_ptr<const router::Engine> engine = application->router()->Init();
  auto ts = std::make_unique<TestServer>(std::move(engine), std::move(options));
  // app_ is declared before engine_ and server_, so it is destroyed last and outlives whatever
  // serves its routes.
  ts->app_ = std::move(application);
  return ts;
}

// Shutdown runs before the members are destroyed, with ten seconds passed as its limit.
TestServer::~TestServer() { (void)server_->Shutdown(std::chrono::seconds(10)); }

LogCapture::LogCapture() { logger::SetSinkForTesting(&LogCapture::Sink, this); }
// Passes null instead of putting back an earlier sink, so captures must not be nested.
LogCapture::~LogCapture() { logger::SetSinkForTesting(nullptr, nullptr); }

// A static function has no this; the pointer given at registration comes back as self.
void LogCapture::Sink(std::string_view line, void* self) {
  auto* c = static_cast<LogCapture*>(self);
  std::lock_guard lock(c->mu_);
  c->lines_.emplace_back(line);
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard lock(mu_);
  return lines_;
}

std::vector<std::string> LogCapture::Matching(std::string_view text) const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& l : lines_) {
    if (l.find(text) != std::string::npos) out.push_back(l);
  }
  return out;
}

void LogCapture::Clear() {
  std::lock_guard lock(mu_);
  lines_.clear();
}

}  // namespace pos::testing
