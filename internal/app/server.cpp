#include "internal/app/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <list>
#include <optional>

#include "internal/app/worker_pool.hpp"

namespace pos::app {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// One connection as the shutdown sees it: when the drain window ends, idle
// ones are ended and busy ones finish. busy is cleared where the request
// ended, which may be a worker.
struct SessionState {
  int fd = -1;
  std::atomic<bool> busy{false};
};

std::string ListenError(const std::string& port, const error_code& ec, std::string_view op) {
  std::string m = ec.message();
  if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
  return "listen tcp :" + port + ": " + std::string(op) + ": " + m;
}

}  // namespace

struct Server::Shared {
  std::shared_ptr<const router::Engine> engine;
  ServerOptions options;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<WorkerPool> hashing;
  // From the signal on nothing is accepted and answers close their
  // connection; once the drain window is over, requests begun after it are
  // refused and idle connections end.
  std::atomic<bool> stopping{false};
  std::atomic<bool> drain_over{false};
  std::atomic<int>* active = nullptr;
  std::mutex mu;
  std::condition_variable cv;
  int sessions = 0;        // guarded by mu; counted from the accept on
  int open_acceptors = 0;  // guarded by mu

  void SessionEnded() {
    std::lock_guard lock(mu);
    --sessions;
    cv.notify_all();
  }
};

struct Server::Worker {
  net::io_context ioc{1};
  std::optional<tcp::acceptor> acceptor;
  std::list<SessionState*> sessions;  // touched only on this worker's thread
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
};

namespace {

// Runs f on a pool. The coroutine then goes on right there when f set stay
// (its answer is sent and the connection stays: all that is left is to wait
// for the next request, and waking the I/O thread for that would cost more
// than the rest), else back on its own I/O thread. A task that is still
// queued at its deadline is not run (false): its client would not be
// answered within the write time-out anyway.
template <class F>
net::awaitable<bool> RunBlocking(WorkerPool& pool, F& f, const bool& stay,
                                 std::chrono::steady_clock::time_point deadline =
                                     std::chrono::steady_clock::time_point::max()) {
  bool ran = false;
  co_await net::async_initiate<decltype(net::use_awaitable), void()>(
      [&pool, &f, &ran, &stay, deadline](auto handler) {
        pool.Post([&f, &ran, &stay, deadline, h = std::move(handler)]() mutable {
          if (std::chrono::steady_clock::now() < deadline) {
            f();
            ran = true;
          }
          if (ran && stay) {
            std::move(h)();
            return;
          }
          auto ex = net::get_associated_executor(h);
          net::post(ex, std::move(h));
        });
      },
      net::use_awaitable);
  co_return ran;
}

// A failed envelope with one error; the texts are the server's own, so they
// need no escaping.
void WriteRefusal(router::Response& res, http::status status, std::string_view code, std::string_view entity,
                  std::string_view cause) {
  res.result(status);
  res.set(http::field::content_type, "application/json");
  res.body() = R"({"success":false,"data":null,"errors":[{"code":")";
  res.body().append(code).append(R"(","entity":")").append(entity).append(R"(","cause":")").append(cause);
  res.body().append(R"("}]})");
}

void WriteFault(router::Response& res) { WriteRefusal(res, http::status::internal_server_error, "900", "", ""); }

// A request begun after the drain window: not run, so the client may send it
// again elsewhere.
void WriteShuttingDown(router::Response& res) {
  WriteRefusal(res, http::status::service_unavailable, "service_unavailable", "server", "server is shutting down");
}

// A request still queued for a worker (or a hasher) at its write time-out is
// not run: its client would not be answered in time, so it is told to come back.
void WriteQueuedTooLong(router::Response& res) {
  WriteRefusal(res, http::status::service_unavailable, "service_unavailable", "server",
               "request waited too long for a worker");
}

// The answer as it goes on the wire, exactly as an async_write would send it.
void Encode(router::Response& res, std::string& wire) {
  wire.clear();
  http::response_serializer<http::string_body> sr(res);
  error_code ec;
  while (!ec && !sr.is_done()) {
    sr.next(ec, [&](error_code&, const auto& buffers) {
      const std::size_t before = wire.size();
      for (auto b : beast::buffers_range_ref(buffers)) wire.append(static_cast<const char*>(b.data()), b.size());
      sr.consume(wire.size() - before);
    });
  }
}

// What the socket takes of the text right now, without blocking; callable
// from a worker while the session waits (nothing else uses the socket then).
// A failure is left for the I/O thread's write of the rest to report.
std::size_t SendNow(tcp::socket& socket, std::string_view text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(socket.native_handle(), text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return sent;
}

// Beast keeps a field's name and value in 16-bit lengths and throws past
// them; such a field is refused like an oversized head instead.
// Framing: Beast itself refuses Transfer-Encoding after Content-Length, a
// Content-Length after chunked and a second chunked; here any other
// Transfer-Encoding is refused too (another coding, a list, a second field,
// one on HTTP/1.0), as Beast would frame such a body by the Content-Length or
// not at all and read the rest as the next request.
class RequestParser final : public http::request_parser<http::string_body> {
 public:
  bool SawTransferEncoding() const { return transfer_encoding_; }

 private:
  void on_field_impl(http::field name, beast::string_view name_text, beast::string_view value,
                     error_code& ec) override {
    constexpr std::size_t kMaxPart = std::numeric_limits<std::uint16_t>::max() - 2;
    if (name_text.size() > kMaxPart || value.size() > kMaxPart) {
      ec = http::error::header_limit;
      return;
    }
    if (name == http::field::transfer_encoding) {
      // The value comes without its surrounding blanks (and folded lines joined).
      if (transfer_encoding_ || get().version() < 11 || !beast::iequals(value, "chunked")) {
        ec = http::error::bad_transfer_encoding;
        return;
      }
      transfer_encoding_ = true;
    }
    get().insert(name, name_text, value);
  }
  bool transfer_encoding_ = false;
};

// After an answer to a request that was not read whole: what the client still
// sends (the rest of a body or head) is drained for a moment after our
// half-close, so it reads the answer rather than a reset.
net::awaitable<void> DrainAfterAnswer(beast::tcp_stream& stream) {
  error_code ec;
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream.expires_after(std::chrono::milliseconds(500));
  static thread_local char sink[16 * 1024];
  for (std::size_t drained = 0; !ec && drained < 4 * 1024 * 1024;) {
    drained += co_await stream.async_read_some(net::buffer(sink), net::redirect_error(net::use_awaitable, ec));
  }
}

// A refusal and the end of the connection.
net::awaitable<void> AnswerAndClose(beast::tcp_stream& stream, http::status status, std::string_view cause,
                                    unsigned version, std::chrono::seconds write_timeout) {
  router::Response res{status, version};
  WriteRefusal(res, status, "303", "request", cause);
  res.keep_alive(false);
  res.prepare_payload();
  error_code ec;
  stream.expires_after(write_timeout);
  co_await http::async_write(stream, res, net::redirect_error(net::use_awaitable, ec));
  if (ec) co_return;
  co_await DrainAfterAnswer(stream);
}

// Whether the request line at the start of the buffer (not taken out by a
// parser that failed on it) ends in a well-formed "HTTP/<digit>.<digit>".
bool NamesHttpVersion(const beast::flat_buffer& buffer) {
  const std::string_view seen(static_cast<const char*>(buffer.data().data()), buffer.size());
  const std::size_t eol = seen.find("\r\n");
  if (eol == std::string_view::npos) return false;
  const std::string_view line = seen.substr(0, eol);
  const std::size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view v = line.substr(space + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return v.size() == 8 && v.starts_with("HTTP/") && digit(v[5]) && v[6] == '.' && digit(v[7]);
}

net::awaitable<void> Session(tcp::socket socket, Server::Worker& w, std::shared_ptr<Server::Shared> sh) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  std::string wire;  // the encoded answer, its room kept between requests
  SessionState state;
  state.fd = stream.socket().native_handle();
  auto self = w.sessions.insert(w.sessions.end(), &state);
  const auto& opt = sh->options;
  error_code ec;
  int served = 0;
  for (;;) {
    // Waiting for a request: the first one within the read time-out, the next
    // ones on a kept-alive connection within the idle time-out.
    if (buffer.size() == 0) {
      // Past the drain window only what already arrived is read (and refused
      // below); then the read ends. The shutdown does the same to sessions
      // that were already waiting.
      if (sh->drain_over.load()) stream.socket().shutdown(tcp::socket::shutdown_receive, ec);
      stream.expires_after(served == 0 ? opt.read_timeout : opt.idle_timeout);
      std::size_t n = co_await stream.async_read_some(buffer.prepare(4096), net::redirect_error(net::use_awaitable, ec));
      if (ec) break;
      buffer.commit(n);
    }
    state.busy = true;
    // Begun after the drain window: answered 503 without being run.
    const bool late = sh->drain_over.load();
    sh->active->fetch_add(1, std::memory_order_relaxed);
    // The shutdown waits on the session count; this one is only reported.
    struct ActiveGuard {
      Server::Shared* sh;
      SessionState* st;
      ~ActiveGuard() {
        st->busy = false;
        sh->active->fetch_sub(1, std::memory_order_relaxed);
      }
    } active_guard{sh.get(), &state};

    stream.expires_after(opt.read_timeout);
    RequestParser parser;
    // The bound that applies is known once the route is: until then, none.
    parser.body_limit(boost::none);
    parser.header_limit(static_cast<std::uint32_t>(kMaxRequestHeadBytes));
    const std::size_t head =
        co_await http::async_read_header(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
    // The parser bounds the request line and the fields each, so the sum is
    // checked here. 414 when even the request line does not end within the
    // limit. A parser that read the whole line (it has the method then) has
    // also taken it out of the buffer; otherwise the buffer starts with it.
    if (ec == http::error::header_limit || (!ec && head > kMaxRequestHeadBytes)) {
      const std::string_view seen(static_cast<const char*>(buffer.data().data()),
                                  std::min(buffer.size(), kMaxRequestHeadBytes));
      const bool line = ec && parser.get().method_string().empty() && seen.find("\r\n") == std::string_view::npos;
      co_await AnswerAndClose(stream, line ? http::status::uri_too_long : http::status::request_header_fields_too_large,
                              line ? "request URI too long" : "request header fields too large",
                              parser.get().version(), opt.write_timeout);
      break;
    }
    // A request line that names an HTTP version other than 1.0 and 1.1 (Beast
    // reads no other) is answered in the version this server speaks.
    if (ec == http::error::bad_version && NamesHttpVersion(buffer)) {
      co_await AnswerAndClose(stream, http::status::http_version_not_supported, "HTTP version not supported", 11,
                              opt.write_timeout);
      break;
    }
    // Where the body ends is unknown or ambiguous, so nothing after this head
    // can be told from a request smuggled inside the body: refused, and the
    // connection read no further.
    if (ec == http::error::bad_transfer_encoding || ec == http::error::bad_content_length ||
        ec == http::error::multiple_content_length) {
      const bool coding = ec == http::error::bad_transfer_encoding || parser.SawTransferEncoding();
      co_await AnswerAndClose(stream, http::status::bad_request,
                              coding ? "invalid Transfer-Encoding" : "invalid Content-Length", parser.get().version(),
                              opt.write_timeout);
      break;
    }
    // The route is known from the header alone, so a body past its bound (the
    // route's own, else the server's) is refused before any of it is read.
    std::optional<router::Plan> plan;
    bool unplanned = false;
    bool over = false;
    if (!ec) {
      try {
        plan = sh->engine->Prepare(parser.get());
      } catch (...) {
        unplanned = true;
      }
    }
    const std::size_t route_limit = plan && plan->route ? plan->route->body_limit : 0;
    if (!ec) {
      const std::size_t limit = route_limit != 0 ? route_limit : opt.body_limit;
      const auto declared = parser.content_length();
      if (declared && *declared > limit) {
        over = true;
      } else {
        parser.body_limit(limit);
      }
    }
    if (!ec && !over && beast::iequals(parser.get()[http::field::expect], "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      co_await net::async_write(stream, net::buffer(kContinue.data(), kContinue.size()),
                                net::redirect_error(net::use_awaitable, ec));
      if (ec) break;
    }
    if (!ec && !over) {
      co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
    }
    // A chunk that cannot be framed leaves the rest of the connection unreadable.
    if (ec == http::error::bad_chunk || ec == http::error::bad_chunk_extension) {
      co_await AnswerAndClose(stream, http::status::bad_request, "invalid chunked body", parser.get().version(),
                              opt.write_timeout);
      break;
    }
    over = over || ec == http::error::body_limit;
    if (over && route_limit == 0) {
      co_await AnswerAndClose(stream, http::status::payload_too_large, "request body too large",
                              parser.get().version(), opt.write_timeout);
      break;
    }
    if (ec && !over) break;
    ++served;

    router::Request req = parser.release();
    router::Response res{http::status::ok, req.version()};
    if (unplanned) WriteFault(res);
    if (late) WriteShuttingDown(res);
    if (over) {
      // The route answers an oversized body itself, without it.
      req.body().clear();
      req.body().shrink_to_fit();
      plan->body_over_limit = true;
    }
    // The answer is encoded and sent by the thread that made it, while the
    // coroutine waits: the I/O thread only writes what the socket did not
    // take at once.
    bool keep = false, stay = false;
    std::size_t sent = 0;
    auto finish = [&] {
      // While draining, an answer ends its connection unless the client has
      // already sent (the start of) its next request, which is answered too.
      keep = !over && !late && req.keep_alive() && (!sh->stopping.load() || buffer.size() > 0);
      res.keep_alive(keep);
      res.prepare_payload();
      Encode(res, wire);
      sent = SendNow(stream.socket(), wire);
      stay = keep && sent == wire.size();
    };
    auto run = [&] {
      try {
        sh->engine->Execute(*plan, req, res);
      } catch (...) {
        WriteFault(res);
      }
      finish();
    };
    if (!plan || late) {
      finish();
    } else if (plan->execution == router::Execution::Inline) {
      run();
    } else {
      // A burst of sign-ins queues on the hashing pool in arrival order, the
      // rest on the worker pool, each within the write time-out.
      WorkerPool& pool = plan->execution == router::Execution::Hashing ? *sh->hashing : *sh->pool;
      if (!co_await RunBlocking(pool, run, stay, std::chrono::steady_clock::now() + opt.write_timeout)) {
        WriteQueuedTooLong(res);
        finish();
      }
    }
    if (sent < wire.size()) {
      stream.expires_after(opt.write_timeout);
      co_await net::async_write(stream, net::buffer(wire.data() + sent, wire.size() - sent),
                                net::redirect_error(net::use_awaitable, ec));
    }
    if (over && !ec) {
      if (!w.ioc.get_executor().running_in_this_thread()) co_await net::post(w.ioc.get_executor(), net::use_awaitable);
      co_await DrainAfterAnswer(stream);
    }
    if (ec || !keep) break;
  }
  // The session list and the socket's end belong to the I/O thread.
  if (!w.ioc.get_executor().running_in_this_thread()) co_await net::post(w.ioc.get_executor(), net::use_awaitable);
  stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream.socket().close(ec);
  w.sessions.erase(self);
  sh->SessionEnded();
}

net::awaitable<void> AcceptLoop(Server::Worker& w, std::shared_ptr<Server::Shared> sh) {
  net::steady_timer backoff(w.ioc);
  std::chrono::milliseconds delay{0};
  for (;;) {
    error_code ec;
    tcp::socket socket = co_await w.acceptor->async_accept(net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      if (ec == net::error::operation_aborted || !w.acceptor->is_open()) co_return;
      // E.g. out of descriptors: the accept would fail again at once, so wait
      // a little longer each time (5 ms up to 1 s) and keep serving the others.
      delay = std::min<std::chrono::milliseconds>(delay.count() ? delay * 2 : std::chrono::milliseconds(5),
                                                  std::chrono::seconds(1));
      backoff.expires_after(delay);
      co_await backoff.async_wait(net::redirect_error(net::use_awaitable, ec));
      if (!w.acceptor->is_open()) co_return;
      continue;
    }
    delay = std::chrono::milliseconds(0);
    socket.set_option(tcp::no_delay(true), ec);
    {
      // Counted here, so a shutdown that finds the acceptors closed also
      // waits for sessions not started yet.
      std::lock_guard lock(sh->mu);
      ++sh->sessions;
    }
    net::co_spawn(w.ioc, Session(std::move(socket), w, sh), net::detached);
  }
}

}  // namespace

Server::Server(ServerOptions options, std::shared_ptr<const router::Engine> engine) : options_(std::move(options)) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (options_.io_threads == 0) options_.io_threads = cores;
  // One worker per core: with each worker keeping its own database
  // connection (the pool's affinity), 15 workers on 15 cores served about 5%
  // more than 30 and 48 (bench/profile).
  if (options_.workers == 0) options_.workers = std::max(4u, cores);
  // bcrypt is pure CPU: a quarter of the cores hash, the rest stay free for
  // the database routes (bench/signin-burst).
  if (options_.hashers == 0) options_.hashers = std::max(1u, cores / 4);
  // Workers waiting on a lock or a slow statement compute nothing: extras
  // stand in for them, so one held row cannot take every worker.
  if (options_.burst_workers == 0) options_.burst_workers = 3 * options_.workers;
  shared_ = std::make_shared<Shared>();
  shared_->engine = std::move(engine);
  shared_->options = options_;
  shared_->active = &active_;
}

Server::~Server() { StopThreads(); }

Status Server::Listen() {
  using reuse_port = net::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;
  unsigned long port_number = 0;
  try {
    port_number = std::stoul(options_.port.empty() ? "80" : options_.port);
  } catch (...) {
    return Fail("listen tcp: address " + options_.port + ": invalid port");
  }
  if (port_number > 65535) return Fail("listen tcp: address " + options_.port + ": invalid port");
  auto port = static_cast<unsigned short>(port_number);
  // Dual-stack on all interfaces; plain IPv4 where IPv6 is unavailable.
  auto open = [](tcp::acceptor& acc, tcp::endpoint& ep, unsigned short p) {
    error_code ec;
    ep = tcp::endpoint(net::ip::address_v6::any(), p);
    acc.open(ep.protocol(), ec);
    if (!ec) acc.set_option(net::ip::v6_only(false), ec);
    if (ec) {
      ec.clear();
      if (acc.is_open()) acc.close(ec);
      ep = tcp::endpoint(net::ip::address_v4::any(), p);
      acc.open(ep.protocol(), ec);
    }
    if (!ec) acc.set_option(net::socket_base::reuse_address(true), ec);
    return ec;
  };
  if (port != 0) {
    // SO_REUSEPORT would let this process share a port another server
    // (an older instance of this one) still holds; a plain bind first
    // makes a taken port fail as it should.
    net::io_context probe_ioc(1);
    tcp::acceptor probe(probe_ioc);
    tcp::endpoint ep;
    if (auto ec = open(probe, ep, port)) return Fail(ListenError(options_.port, ec, "socket"));
    error_code ec;
    probe.bind(ep, ec);
    if (ec) return Fail(ListenError(options_.port, ec, "bind"));
    probe.close(ec);
  }
  for (unsigned i = 0; i < options_.io_threads; ++i) {
    auto w = std::make_unique<Worker>();
    tcp::acceptor acc(w->ioc);
    tcp::endpoint ep;
    if (auto ec = open(acc, ep, port)) return Fail(ListenError(options_.port, ec, "socket"));
    error_code ec;
    acc.set_option(reuse_port(true), ec);
    acc.bind(ep, ec);
    if (ec) return Fail(ListenError(options_.port, ec, "bind"));
    acc.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return Fail(ListenError(options_.port, ec, "listen"));
    if (port == 0) port = acc.local_endpoint().port();  // the others join the same port
    w->acceptor.emplace(std::move(acc));
    workers_.push_back(std::move(w));
  }
  bound_port_ = port;
  return Ok();
}

void Server::Serve() {
  shared_->pool = std::make_unique<WorkerPool>(options_.workers, WorkerPool::Burst{.extra = options_.burst_workers});
  shared_->hashing = std::make_unique<WorkerPool>(options_.hashers);
  shared_->open_acceptors = static_cast<int>(workers_.size());
  for (auto& w : workers_) {
    w->guard.emplace(w->ioc.get_executor());
    net::co_spawn(w->ioc, AcceptLoop(*w, shared_), net::detached);
    threads_.emplace_back([&ioc = w->ioc] { ioc.run(); });
  }
  serving_ = true;
}

Status Server::Shutdown(std::chrono::steady_clock::duration deadline) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto until = start + deadline;
  const auto drain_end = start + std::min<Clock::duration>(options_.drain_window, deadline);
  Shared& sh = *shared_;
  sh.stopping.store(true);
  for (auto& w : workers_) {
    net::post(w->ioc, [wp = w.get(), &sh] {
      if (!wp->acceptor || !wp->acceptor->is_open()) return;  // a second shutdown
      error_code ec;
      wp->acceptor->close(ec);
      std::lock_guard lock(sh.mu);
      --sh.open_acceptors;
      sh.cv.notify_all();
    });
  }
  const auto all_ended = [&] { return sh.open_acceptors == 0 && sh.sessions == 0; };
  std::unique_lock lock(sh.mu);
  bool done = sh.cv.wait_until(lock, drain_end, all_ended);
  if (!done) {
    lock.unlock();
    sh.drain_over.store(true);
    for (auto& w : workers_) {
      net::post(w->ioc, [wp = w.get()] {
        // An idle session's read ends once it has what already arrived (at
        // once, or when a worker that just answered starts it): the socket
        // itself may be in a worker's hands.
        for (SessionState* s : wp->sessions) {
          if (!s->busy.load()) ::shutdown(s->fd, SHUT_RD);
        }
      });
    }
    lock.lock();
    done = sh.cv.wait_until(lock, until, all_ended);
  }
  lock.unlock();
  if (!done) return Fail("context deadline exceeded", ErrorKind::Timeout);
  StopThreads();
  return Ok();
}

void Server::StopThreads() {
  if (!serving_) return;
  serving_ = false;
  for (auto& w : workers_) {
    w->guard.reset();
    w->ioc.stop();
  }
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  if (shared_->pool) shared_->pool->Join();
  if (shared_->hashing) shared_->hashing->Join();
}

}  // namespace pos::app
