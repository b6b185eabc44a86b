// The HTTP server under load and misuse, on loopback with short time-outs:
// many idle clients, partial requests, oversized bodies, HTTP/1.0, pipelining.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "internal/app/server.hpp"
#include "internal/middleware/middleware.hpp"
#include "internal/router/engine.hpp"
#include "tests/support/raw_client.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds a new engine for each Served, so no routes are shared between tests. The routes differ in
// execution kind and in how long they hold their thread, and the tests below do their timing sums
// with those sleeps.
std::shared_ptr<router::Engine> TestEngine() {
  auto e = std::make_shared<router::Engine>();
  middleware::UseGlobalChain(*e);
  e->Group("").Handle(
      "GET", "/health", {[](router::Context& c) { c.Write(200, R"({"status":"Healthy!!"})"); }},
      router::Execution::Inline);
  // A route on the worker pool that takes a while, like a database call.
  e->Group("").Handle(
      "GET", "/block",
      {[](router::Context& c) {
        // The tests count on this figure: eight such calls on four workers take two rounds, about
        // 100 ms.
        std::this_thread::sleep_for(50ms);
        // The query's n comes back in the body, so a test can tell which request an answer belongs
        // to when several are under way or pipelined.
        c.Write(200, "{\"n\":\"" + c.DefaultQuery("n", "") + "\"}");
      }},
      router::Execution::Blocking);
  e->Group("").Handle(
      "GET", "/slow",
      {[](router::Context& c) {
        std::this_thread::sleep_for(400ms);
        c.Write(200, R"({"slow":true})");
      }},
      router::Execution::Blocking);
  // mb is shifted left by 20 bits, so mb=12 gives 12,582,912 bytes. The body is one repeated
  // letter, which lets a test compare all of it.
  e->Group("").Handle(
      "GET", "/big",
      {[](router::Context& c) { c.Write(200, std::string(std::stoul(c.DefaultQuery("mb", "1")) << 20, 'b')); }},
      router::Execution::Blocking);
  // A route on the hashing pool, standing in for a bcrypt check.
  e->Group("").Handle(
      "POST", "/hash",
      {[](router::Context& c) {
        // Each request chooses how long it holds its hasher, 200 ms unless ms says otherwise. ms
        // has to be a number, since std::stoi throws on anything else.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(c.DefaultQuery("ms", "200"))));
        c.Write(200, "{\"n\":\"" + c.DefaultQuery("n", "") + "\"}");
      }},
      router::Execution::Hashing);
  // Answers with the size of the body as the handler sees it. For a chunked request that is the
  // decoded length, without the chunk lines.
  e->Group("").Handle(
      "POST", "/echo", {[](router::Context& c) { c.Write(200, "{\"size\":" + std::to_string(c.Body().size()) + "}"); }},
      router::Execution::Blocking);
  // A route with a body bound of its own, as uploads have.
  e->Group("").Handle(
      "POST", "/upload",
      {[](router::Context& c) {
        // This handler also runs when the body is past the route's 2 MiB, and reports it through
        // BodyOverLimit. On /echo, which has no bound of its own, the server refuses such a
        // request itself with a 413.
        c.Write(200, c.BodyOverLimit() ? std::string(R"({"over":true})")
                                       : "{\"size\":" + std::to_string(c.Body().size()) + "}");
      }},
      router::Execution::Blocking, 2 * 1024 * 1024);
  return e;
}

// A running server for the length of a scope. The constructor returns once the server is listening
// and serving, so a test can connect at once, and the destructor shuts it down even when an ASSERT
// leaves the test early.
class Served {
 public:
  // A failed Listen throws, which ends the test here instead of letting every later connection
  // fail for no visible reason.
  explicit Served(app::ServerOptions o) : server_(Defaults(std::move(o)), TestEngine()) {
    if (auto st = server_.Listen(); !st) throw std::runtime_error(st.error().message());
    server_.Serve();
  }
  // The result is dropped because a destructor has nobody to report it to. Tests that call
  // Shutdown themselves reach this as a second call, so Shutdown has to bear being repeated.
  ~Served() { (void)server_.Shutdown(5s); }
  // The port the system picked, known only after Listen. Clients must ask for it here, since the
  // options hold just "0".
  unsigned short Port() const { return server_.BoundPort(); }
  app::Server& server() { return server_; }

 private:
  // Declared before server_, so it is built first and destroyed last, and lines logged while the
  // server starts or stops are caught too. Keep this order.
  LogCapture quiet_;  // keeps the statistics lines out of the test output
  // The port is overwritten whatever the test passed, so tests running side by side cannot collide
  // on one. A thread count of zero is replaced by a small fixed number, and other values stay as
  // the test set them. It is static because it runs in the initializer list, before the object is
  // complete.
  static app::ServerOptions Defaults(app::ServerOptions o) {
    o.port = "0";
    if (o.io_threads == 0) o.io_threads = 2;
    if (o.workers == 0) o.workers = 4;
    if (o.hashers == 0) o.hashers = 1;
    return o;
  }
  app::Server server_;
};

// ---------------------------------------------------------------- many clients

TEST(Server, ThousandsOfIdleClientsDoNotStarveRequests) {
  // Both ends of every connection live in this process.
  rlimit fds{};
  ::getrlimit(RLIMIT_NOFILE, &fds);
  // 2000 idle connections take 4000 descriptors with both ends counted, the quiet client two more
  // and the 16 requests up to 32. That makes 4034, and the rest of the 4200 is for the server, the
  // test runner and the standard streams. The soft limit may be raised as far as the hard one
  // without privileges; beyond that the test is skipped.
  if (fds.rlim_cur < 4200) {
    if (fds.rlim_max < 4200) GTEST_SKIP() << "needs 4200 descriptors, the hard limit is " << fds.rlim_max;
    fds.rlim_cur = 4200;
    ::setrlimit(RLIMIT_NOFILE, &fds);
  }
  Served srv(app::ServerOptions{});
  std::vector<Raw> idle;
  idle.reserve(2000);
  for (int i = 0; i < 2000; ++i) {
    Raw r(srv.Port());
    ASSERT_TRUE(r.ok()) << "connection " << i;
    // Every tenth one stops half-way through a request line, headers or body.
    const char* partial = i % 30 == 0    ? "GET /health HTTP/1.1\r\nHo"
                          : i % 30 == 10 ? "GET /block HTTP/1.1\r\nHost: x\r\n"
                          : i % 30 == 20 ? "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc"
                                         : "";
    // Multiples of ten give 200 unfinished requests among the 2000: i = 0 stops inside a header
    // name, i = 10 lacks the blank line that ends the head, i = 20 has sent 3 of its 100 body
    // bytes. The other 1800 send nothing.
    ASSERT_TRUE(r.Send(partial));
    idle.push_back(std::move(r));
  }
  // A kept-alive client that finished a request first, then went quiet.
  Raw quiet(srv.Port());
  ASSERT_TRUE(quiet.Send(RawGet("/health")));
  ASSERT_NE(quiet.ReadResponses(1, 2s).find("200 OK"), std::string::npos);

  // The clock starts once the idle crowd is connected, so only the 16 requests are timed.
  const auto start = Clock::now();
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 16; ++i) {
    // std::launch::async gives each client a thread of its own; with the default policy they might
    // run one by one inside get(). i is captured by value because the loop goes on changing it.
    answers.push_back(std::async(std::launch::async, [&srv, i] {
      Raw r(srv.Port());
      // The + binds tighter than the ?:, so odd i asks for /health and even i for /block?n=0,
      // /block?n=2 and so on up to 14.
      r.Send(RawGet(i % 2 ? "/health" : "/block?n=" + std::to_string(i)));
      return r.ReadResponses(1, 5s);
    }));
  }
  for (int i = 0; i < 16; ++i) {
    const std::string a = answers[static_cast<size_t>(i)].get();
    EXPECT_TRUE(a.starts_with("HTTP/1.1 200 OK")) << i << ": " << a;
    // Only the even ones went to /block, so only they have a number to check.
    if (i % 2 == 0) {
      EXPECT_NE(a.find("{\"n\":\"" + std::to_string(i) + "\"}"), std::string::npos) << a;
    }
  }
  // Eight blocking calls of 50 ms on four workers, plus the idle crowd.
  EXPECT_LT(Clock::now() - start, 2s);
}

// Lowers the soft descriptor limit for the scope.
class ScopedFdLimit {
 public:
  // Only the soft limit is changed. Lowering the hard limit as well would leave an unprivileged
  // process unable to raise it again in the destructor.
  explicit ScopedFdLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit l = old_;
    l.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &l);
  }
  ~ScopedFdLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }

 private:
  rlimit old_{};
};

// User plus system time of the whole process, so the server's threads are counted along with the
// test's own. Sleeping threads add nothing, which is what makes a busy loop stand out.
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(Server, OutOfDescriptorsBacksOffAndRecovers) {
  // With a single I/O thread, a spinning accept would show as about 0.6 s of processor time over
  // the 600 ms measured below, well clear of the 0.2 s allowed.
  Served srv(app::ServerOptions{.port = "0", .io_threads = 1, .workers = 2});
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(srv.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Client sockets made while there is room; connecting them needs none.
  std::vector<Raw> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Raw::Unconnected());
  std::vector<int> fillers;
  {
    // No descriptor left for the server to accept into.
    const int next = ::dup(0);
    ASSERT_GE(next, 0);
    ::close(next);
    // dup returns the lowest free number, so next is what the following open would get. The limit
    // is one above the highest number allowed: with next = 40, for example, 39 is the last one
    // permitted and a new descriptor fails.
    ScopedFdLimit limit(static_cast<rlim_t>(next));
    // Takes whatever number below the limit is still free, until dup fails, so that accept has
    // none to use.
    for (int fd; (fd = ::dup(0)) >= 0;) fillers.push_back(fd);
    // These connects succeed though the server cannot accept: the kernel completes the handshake
    // and keeps the connection in the listen queue.
    for (auto& c : clients) ASSERT_TRUE(c.Connect(addr));
    // Lets the server run into the failing accept first, so the measurement covers its steady
    // behaviour and not the first attempts.
    std::this_thread::sleep_for(200ms);
    const double cpu_before = CpuSeconds();
    std::this_thread::sleep_for(600ms);
    // A failing accept retried in a tight loop would burn the whole interval.
    EXPECT_LT(CpuSeconds() - cpu_before, 0.2);
  }
  // The old limit is already back, since the scope above has ended. The fillers still have to be
  // closed or they would stay open for the tests that follow.
  for (int fd : fillers) ::close(fd);
  // Room again: the waiting clients are taken up and answered.
  for (auto& c : clients) {
    ASSERT_TRUE(c.Send(RawGet("/health")));
    EXPECT_NE(c.ReadResponses(1, 3s).find("200 OK"), std::string::npos);
  }
}

// ---------------------------------------------------------------- time-outs

TEST(Server, IdleTimeoutClosesAKeptAliveConnection) {
  // The read time-out is longer than the 4 s the client waits, so a close seen here can only come
  // from the idle time-out.
  Served srv(app::ServerOptions{.port = "0", .read_timeout = 5s, .idle_timeout = 1s});
  Raw r(srv.Port());
  ASSERT_TRUE(r.Send(RawGet("/health")));
  ASSERT_NE(r.ReadResponses(1, 2s).find("200 OK"), std::string::npos);
  const auto start = Clock::now();
  // An idle connection is closed without a word: an error answer here could be taken for the reply
  // to the client's next request.
  EXPECT_EQ(r.ReadUntilClosed(4s), "");
  EXPECT_TRUE(r.closed());
  // The lower bound is under 1 s because the server's idle time starts when it finishes the
  // answer, a little before this clock does.
  EXPECT_GE(Clock::now() - start, 800ms);
  EXPECT_LT(Clock::now() - start, 3s);
}

TEST(Server, ReadTimeoutClosesAConnectionThatNeverFinishesItsRequest) {
  // The idle time-out is set far out of reach, so the read time-out has to end all three,
  // including the connection that never sent a byte.
  Served srv(app::ServerOptions{.port = "0", .read_timeout = 1s, .idle_timeout = 30s});
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"nothing sent", ""},
      {"half a header", "GET /health HTTP/1.1\r\nHost: x\r\n"},
      {"half a body", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc"},
  };
  std::vector<Raw> conns;
  for (const auto& c : cases) {
    conns.emplace_back(srv.Port());
    ASSERT_TRUE(conns.back().Send(c.bytes));
  }
  // All three were opened before the reading starts, so their time-outs run side by side. Together
  // they end after about 1 s, while one after another would take 3 s and miss the bound below.
  const auto start = Clock::now();
  for (size_t i = 0; i < conns.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(conns[i].ReadUntilClosed(4s), "");
    EXPECT_TRUE(conns[i].closed());
  }
  EXPECT_LT(Clock::now() - start, 3s);
  // A complete request on a fresh connection is still served.
  Raw fresh(srv.Port());
  ASSERT_TRUE(fresh.Send(RawGet("/health")));
  EXPECT_NE(fresh.ReadResponses(1, 2s).find("200 OK"), std::string::npos);
}

// ---------------------------------------------------------------- framing

TEST(Server, BodyOverTheLimitIs413AndTheConnectionCloses) {
  Served srv(app::ServerOptions{.port = "0", .body_limit = 1024});
  const std::string big(2048, 'x');
  struct Case {
    std::string name;
    std::string bytes;
  } cases[] = {
      {"declared length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2048\r\n\r\n" + big},
      {"declared length, body not sent", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5000000\r\n\r\n"},
      {"waiting for 100-continue",
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2048\r\nExpect: 100-continue\r\n\r\n"},
      {"chunked", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + big + "\r\n0\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.bytes));
    // The second and third cases never send a body, so the answer has to come from the head alone.
    // A server that waited for the bytes would give no answer within these 3 s.
    const std::string answer = r.ReadUntilClosed(3s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 413 Payload Too Large\r\n")) << answer;
    // An interim 100 would invite the client to send the very body that is being refused.
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_TRUE(r.closed());
  }
  // At the limit is fine.
  Raw ok(srv.Port());
  // The limit is inclusive: exactly 1024 bytes pass.
  ASSERT_TRUE(ok.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'y')));
  EXPECT_NE(ok.ReadResponses(1, 2s).find("{\"size\":1024}"), std::string::npos);
}

// Routes without a bound of their own take 1 MiB; past it the answer comes
// before any of the body is read. A route's own bound may be larger.
TEST(Server, BodiesAreBoundedPerRoute) {
  Served srv(app::ServerOptions{});
  constexpr std::size_t kMiB = 1024 * 1024;
  // The declared length and the bytes really sent are separate, so a case can announce 32 MiB and
  // send none of it.
  auto post = [](std::string_view path, std::size_t declared, std::size_t sent) {
    return "POST " + std::string(path) + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(declared) +
           "\r\n\r\n" + std::string(sent, 'b');
  };
  struct Case {
    std::string name, request, answer;
    bool closes;
  } cases[] = {
      {"1 MiB", post("/echo", kMiB, kMiB), R"({"size":1048576})", false},
      {"1 MiB and a byte, only declared", post("/echo", kMiB + 1, 0),
       R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request","cause":"request body too large"}]})",
       true},
      {"32 MiB, only declared", post("/echo", 32 * kMiB, 0),
       R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request","cause":"request body too large"}]})",
       true},
      {"1.5 MiB to a route bounded at 2 MiB", post("/upload", kMiB + kMiB / 2, kMiB + kMiB / 2),
       R"({"size":1572864})", false},
      {"past the route's own bound: the route answers", post("/upload", 3 * kMiB, 0), R"({"over":true})", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.request));
    // A refused body leaves the connection at an unknown place in the stream, so those cases are
    // read until it closes. The others stay open, and waiting for a close there would only use up
    // the 3 s.
    const std::string answer = c.closes ? r.ReadUntilClosed(3s) : r.ReadResponses(1, 3s);
    EXPECT_TRUE(answer.ends_with(c.answer)) << answer.substr(0, 300);
    EXPECT_EQ(r.closed(), c.closes);
  }
}

TEST(Server, Http10AndConnectionClose) {
  Served srv(app::ServerOptions{});
  struct Case {
    std::string name;
    std::string request;
    std::string status_line;
    bool stays_open;
  } cases[] = {
      {"HTTP/1.0", RawGet("/health", "HTTP/1.0"), "HTTP/1.0 200 OK", false},
      {"HTTP/1.0 keep-alive", RawGet("/health", "HTTP/1.0", "Connection: keep-alive\r\n"), "HTTP/1.0 200 OK", true},
      {"HTTP/1.1 close", RawGet("/block", "HTTP/1.1", "Connection: close\r\n"), "HTTP/1.1 200 OK", false},
      {"HTTP/1.1", RawGet("/block"), "HTTP/1.1 200 OK", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.request));
    // Connections that stay open are read by counting answers, and the request is then sent a
    // second time to show that the server is still reading.
    if (c.stays_open) {
      const std::string first = r.ReadResponses(1, 2s);
      EXPECT_TRUE(first.starts_with(c.status_line)) << first;
      EXPECT_EQ(first.find("Connection: close"), std::string::npos) << first;
      // The same connection serves the next request.
      ASSERT_TRUE(r.Send(c.request));
      EXPECT_TRUE(r.ReadResponses(1, 2s).starts_with(c.status_line));
      EXPECT_FALSE(r.closed());
    } else {
      const std::string all = r.ReadUntilClosed(2s);
      EXPECT_TRUE(all.starts_with(c.status_line)) << all;
      EXPECT_TRUE(r.closed());
      // HTTP/1.0 closes unless keep-alive was asked for, so the header is only required of the
      // HTTP/1.1 answer.
      if (c.request.find("HTTP/1.1") != std::string::npos) {
        EXPECT_NE(all.find("Connection: close"), std::string::npos) << all;
      }
    }
  }
}

TEST(Server, PipelinedRequestsAreAnsweredInOrder) {
  Served srv(app::ServerOptions{});
  Raw r(srv.Port());
  // A slow worker-pool request between quick inline ones, all in one write.
  ASSERT_TRUE(r.Send(RawGet("/block?n=1") + RawGet("/health") + RawGet("/block?n=3") +
                     "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd" + RawGet("/nowhere")));
  // /health runs inline and could be ready long before the 50 ms of the /block ahead of it, so its
  // answer has to be held back until that one is written.
  const std::string all = r.ReadResponses(5, 3s);
  const size_t a = all.find("{\"n\":\"1\"}");
  const size_t b = all.find("Healthy!!");
  const size_t c = all.find("{\"n\":\"3\"}");
  const size_t d = all.find("{\"size\":4}");
  const size_t e = all.find("404 page not found");
  // Checking e alone is enough. A text that is not found gives npos, the largest size_t, and the
  // chain a < b < c < d < e then fails for it.
  ASSERT_NE(e, std::string::npos) << all;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(c, d);
  EXPECT_LT(d, e);
  EXPECT_FALSE(r.closed());
}

TEST(Server, RequestHeadsUpToTheLimitAreServedLongerOnesRefused) {
  Served srv(app::ServerOptions{});
  // A GET of exactly `total` head bytes, padded in the target or in headers
  // (of at most 60000 bytes each, as the fields' own bound allows).
  auto head = [](std::size_t total, bool in_target) {
    const std::string start = "GET /block?n=t", mid = " HTTP/1.1\r\nHost: x\r\n", end = "\r\n";
    // What is left to pad after the fixed parts, which come to 14 + 20 + 2 = 36 bytes: a total of
    // 1036 leaves 1000. The total must not be below 36, or the unsigned subtraction wraps round.
    std::size_t left = total - start.size() - mid.size() - end.size();
    if (in_target) return start + std::string(left, 'p') + mid + end;
    std::string fields;
    while (left > 0) {
      const std::size_t line = std::min<std::size_t>(left, 60000);
      if (line < 12) return std::string("too short");  // sizes below never come here
      // The name, colon and blank take 7 bytes and the line end 2, so a line of 60000 holds 59991
      // letters. The total stays exact however many lines are needed.
      fields += "X-Pad: " + std::string(line - 9, 'p') + "\r\n";
      left -= line;
    }
    return start + mid + fields + end;
  };
  // Taken from the server's own constant, so the cases move with it.
  const std::size_t limit = app::kMaxRequestHeadBytes;
  struct Case {
    std::string name;
    std::string bytes;
    std::string status_line;
  } cases[] = {
      {"long header, at the limit", head(limit, false), "HTTP/1.1 200 OK\r\n"},
      {"long target, at the limit", head(limit, true), "HTTP/1.1 200 OK\r\n"},
      {"long header, one byte over", head(limit + 1, false), "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"long target, one byte over in total", head(limit + 1, true), "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"request line alone over", head(limit + 100, true).substr(0, limit + 50), "HTTP/1.1 414 URI Too Long\r\n"},
      {"one field too long to hold", RawGet("/block", "HTTP/1.1", "X-Big: " + std::string(70000, 'b') + "\r\n"),
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      // The request line is read (and gone from the buffer) before the field.
      {"one field line alone over", RawGet("/block", "HTTP/1.1", "X-Big: " + std::string(limit + 10, 'b') + "\r\n"),
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
  };
  // In the 414 case the head is 100 bytes over and loses its last 50. Those are the 22 bytes after
  // the target and 28 of the padding, so no line end ever arrives and the request line by itself
  // is 50 bytes past the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.bytes));
    const std::string answer = c.status_line.find("200") != std::string::npos ? r.ReadResponses(1, 5s)
                                                                                : r.ReadUntilClosed(5s);
    ASSERT_TRUE(answer.starts_with(c.status_line)) << answer.substr(0, 200);
    if (c.status_line.find("200") != std::string::npos) {
      EXPECT_FALSE(r.closed());
      continue;
    }
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    // The cause is matched only up to its first word, because the cases are refused for different
    // reasons.
    EXPECT_NE(answer.find(R"("errors":[{"code":"303","entity":"request","cause":"request )"), std::string::npos)
        << answer;
    EXPECT_TRUE(r.closed());
  }
}

TEST(Server, ALargeAnswerToASlowReaderArrivesWhole) {
  Served srv(app::ServerOptions{});
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(srv.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Raw r = Raw::Unconnected();
  // This has to come before Connect: TCP settles its window scaling in the handshake, so a buffer
  // size set later may not limit the window as meant.
  r.SmallReceiveBuffer();
  ASSERT_TRUE(r.Connect(addr));
  // Far more than the socket takes at once: the rest follows as the client reads.
  ASSERT_TRUE(r.Send(RawGet("/big?mb=12") + RawGet("/health")));
  // Nothing is read for a while, so the server fills the socket buffers and has to keep the rest
  // of the answer for later.
  std::this_thread::sleep_for(300ms);
  const std::string all = r.ReadResponses(2, 10s);
  // Matches the end of the head, exactly 12,582,912 letters and the next status line directly
  // after them, so a lost, repeated or extra byte fails. Only the size is printed, to keep 12 MiB
  // out of the test log.
  EXPECT_NE(all.find("\r\n\r\n" + std::string(12 << 20, 'b') + "HTTP/1.1 200 OK"), std::string::npos) << all.size();
  EXPECT_NE(all.find("Healthy!!"), std::string::npos);
  EXPECT_FALSE(r.closed());
}

// ---------------------------------------------------------------- hashing pool

TEST(Server, HashingRoutesQueueOnTheirOwnPoolInArrivalOrder) {
  Served srv(app::ServerOptions{.port = "0", .workers = 2, .hashers = 1});
  // Six 200 ms hashes on the one hasher: 1.2 s of queue.
  std::vector<Raw> hashing;
  const auto start = Clock::now();
  for (int i = 0; i < 6; ++i) {
    hashing.emplace_back(srv.Port());
    ASSERT_TRUE(hashing.back().Send("POST /hash?n=" + std::to_string(i) +
                                    " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
    // The pause makes the arrival order the same as i.
    std::this_thread::sleep_for(10ms);
  }
  // Worker-pool routes keep their workers meanwhile.
  for (int i = 0; i < 3; ++i) {
    Raw plain(srv.Port());
    ASSERT_TRUE(plain.Send(RawGet("/block?n=plain")));
    EXPECT_NE(plain.ReadResponses(1, 2s).find(R"({"n":"plain"})"), std::string::npos);
  }
  // Sending takes about 60 ms and the three calls 50 ms each, some 210 ms in all. Had the hashes
  // shared the two workers, six of 200 ms would have held both until about 600 ms, with the plain
  // calls still to come.
  EXPECT_LT(Clock::now() - start, 600ms);
  // The sign-ins all finish, first come first served.
  std::vector<Clock::duration> done;
  for (int i = 0; i < 6; ++i) {
    const std::string answer = hashing[static_cast<size_t>(i)].ReadResponses(1, 5s);
    EXPECT_NE(answer.find("{\"n\":\"" + std::to_string(i) + "\"}"), std::string::npos) << answer;
    done.push_back(Clock::now() - start);
  }
  // One hasher needs 6 * 200 ms = 1.2 s. Two hashes at a time would be done in about 600 ms, so
  // this shows that they ran singly.
  EXPECT_GE(done.back(), 1100ms);
}

TEST(Server, AHashingRequestStillQueuedAtItsWriteTimeoutAnswers503WithoutRunning) {
  Served srv(app::ServerOptions{.port = "0", .write_timeout = 1s, .hashers = 1});
  // 600 ms each on one hasher: the third would start at 1.2 s, past its time-out.
  std::vector<Raw> conns;
  for (int i = 0; i < 3; ++i) {
    conns.emplace_back(srv.Port());
    ASSERT_TRUE(conns.back().Send("POST /hash?ms=600&n=" + std::to_string(i) +
                                  " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
    std::this_thread::sleep_for(10ms);
  }
  // The first runs from 0 to 600 ms and the second from 600 ms to 1.2 s. The second is still
  // answered 200 although it ends after the 1 s time-out, because it had left the queue before
  // then.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(conns[static_cast<size_t>(i)].ReadResponses(1, 3s).find("200 OK"), std::string::npos) << i;
  }
  // Taken when the second answer has arrived, which is when the hasher turns to the third. Running
  // that one would take 600 ms, so an answer within 400 ms means it was not run.
  const auto before = Clock::now();
  const std::string answer = conns[2].ReadResponses(1, 3s);
  EXPECT_NE(answer.find("HTTP/1.1 503 Service Unavailable"), std::string::npos) << answer;
  EXPECT_NE(answer.find(R"({"success":false,"data":null,"errors":[{"code":"service_unavailable","entity":"server",)"
                        R"("cause":"request waited too long for a worker"}]})"),
            std::string::npos)
      << answer;
  // Answered when its turn came, without running the 600 ms.
  EXPECT_LT(Clock::now() - before, 400ms);
}

// ---------------------------------------------------------------- shutdown

TEST(Server, ShutdownServesTheDrainWindowThenClosesIdleConnections) {
  Served srv(app::ServerOptions{.port = "0", .drain_window = 800ms});
  // Two kept-alive clients that finished a request; one sends another in the window.
  Raw idle(srv.Port()), again(srv.Port());
  for (Raw* r : {&idle, &again}) {
    ASSERT_TRUE(r->Send(RawGet("/health")));
    ASSERT_NE(r->ReadResponses(1, 2s).find("200 OK"), std::string::npos);
  }
  // Once those are done, only the slow one can count as running.
  while (srv.server().Active() != 0) std::this_thread::sleep_for(1ms);
  Raw busy(srv.Port());
  ASSERT_TRUE(busy.Send(RawGet("/slow")));
  while (srv.server().Active() == 0) std::this_thread::sleep_for(5ms);

  const auto start = Clock::now();
  // Shutdown blocks until the server has drained, so it runs on another thread while the test
  // plays the clients.
  auto done = std::async(std::launch::async, [&] { return srv.server().Shutdown(5s); });
  std::this_thread::sleep_for(100ms);
  // Nobody new gets in.
  Raw late(srv.Port());
  // Two outcomes count as being kept out: the connection fails, or the kernel still completes it
  // and the server closes it without an answer.
  EXPECT_TRUE(!late.ok() || (late.Send(RawGet("/health")) && late.ReadUntilClosed(1s).empty()));
  // A request in the window is served and told the connection ends, and it does.
  ASSERT_TRUE(again.Send(RawGet("/block?n=again")));
  struct Case {
    std::string name;
    // A reference, because the connections belong to the test body and closed() has to be asked of
    // those same objects.
    Raw& conn;
    std::string body;
  } answered[] = {{"sent in the window", again, R"({"n":"again"})"}, {"running at the signal", busy, R"({"slow":true})"}};
  for (const auto& c : answered) {
    SCOPED_TRACE(c.name);
    const std::string answer = c.conn.ReadUntilClosed(3s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_NE(answer.find(c.body), std::string::npos) << answer;
    EXPECT_TRUE(c.conn.closed());
  }
  // The idle one is let go when the window ends, without an answer.
  EXPECT_EQ(idle.ReadUntilClosed(3s), "");
  EXPECT_TRUE(idle.closed());
  // The window is 800 ms, with 100 ms of slack. Closing the idle connection already at the signal
  // would come in far below this.
  EXPECT_GE(Clock::now() - start, 700ms);
  EXPECT_LT(Clock::now() - start, 2500ms);
  // A value means that draining finished within the 5 s given to Shutdown.
  EXPECT_TRUE(done.get().has_value());
}

TEST(Server, PipelinedRequestsAtShutdownAreServedInTheWindowAndRefusedAfterIt) {
  // The slow request is running at the signal; the one queued behind it is
  // served while the window lasts, and answered 503 (not run) after it.
  struct Case {
    std::string name;
    std::chrono::milliseconds window;
    std::string second_status, second_body;
  } cases[] = {
      {"within the window", 2s, "HTTP/1.1 200 OK", R"({"status":"Healthy!!"})"},
      {"past the window", 100ms, "HTTP/1.1 503 Service Unavailable",
       R"({"success":false,"data":null,"errors":[{"code":"service_unavailable","entity":"server",)"
       R"("cause":"server is shutting down"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a server of its own, since a shutdown ends it. The slow request takes 400
    // ms: a 2 s window is still open when it finishes, a 100 ms one has long passed.
    Served srv(app::ServerOptions{.port = "0", .drain_window = c.window});
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(RawGet("/slow") + RawGet("/health")));
    while (srv.server().Active() == 0) std::this_thread::sleep_for(5ms);
    auto done = std::async(std::launch::async, [&] { return srv.server().Shutdown(5s); });
    const std::string all = r.ReadUntilClosed(3s);
    EXPECT_TRUE(r.closed());
    // Searching from offset 1 skips the status line of the first answer and finds where the second
    // begins.
    const size_t second = all.find("HTTP/1.1", 1);
    ASSERT_NE(second, std::string::npos) << all;
    const std::string first_answer = all.substr(0, second), second_answer = all.substr(second);
    // The first answer keeps the connection for the request already sent.
    EXPECT_TRUE(first_answer.starts_with("HTTP/1.1 200 OK")) << first_answer;
    EXPECT_NE(first_answer.find(R"({"slow":true})"), std::string::npos) << first_answer;
    // Announcing a close here would tell the client that its second request will get no answer,
    // yet one follows on this connection.
    EXPECT_EQ(first_answer.find("Connection: close"), std::string::npos) << first_answer;
    EXPECT_TRUE(second_answer.starts_with(c.second_status)) << second_answer;
    EXPECT_NE(second_answer.find("Connection: close"), std::string::npos) << second_answer;
    EXPECT_TRUE(second_answer.ends_with(c.second_body)) << second_answer;
    EXPECT_TRUE(done.get().has_value());
  }
}

TEST(Server, AmbiguousBodyFramingIs400AndNothingAfterItIsRead) {
  Served srv(app::ServerOptions{});
  // Each head is followed by a request hidden in what a lenient reader would
  // take for the body or for the next request.
  const std::string hidden = RawGet("/health");
  // The fields carry their own line ends and the last one added here ends the head, so whatever a
  // case appends is body or next request, depending on how the framing is read.
  auto post = [&](std::string_view fields, std::string_view version = "HTTP/1.1") {
    return "POST /echo " + std::string(version) + "\r\nHost: x\r\n" + std::string(fields) + "\r\n";
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string cause;
  } cases[] = {
      {"unknown coding, then a length", post("Transfer-Encoding: xchunked\r\nContent-Length: 0\r\n") + hidden,
       "invalid Transfer-Encoding"},
      {"a length, then an unknown coding", post("Content-Length: 0\r\nTransfer-Encoding: xchunked\r\n") + hidden,
       "invalid Transfer-Encoding"},
      {"chunked, then a length", post("Transfer-Encoding: chunked\r\nContent-Length: 5\r\n") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"a length, then chunked", post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"an unknown coding alone", post("Transfer-Encoding: gzip\r\n") + hidden, "invalid Transfer-Encoding"},
      {"chunked after another coding", post("Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"two fields", post("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"chunked twice", post("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"chunked on HTTP/1.0", post("Transfer-Encoding: chunked\r\n", "HTTP/1.0") + "0\r\n\r\n" + hidden,
       "invalid Transfer-Encoding"},
      {"two different lengths", post("Content-Length: 0\r\nContent-Length: 3\r\n") + hidden, "invalid Content-Length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.bytes));
    const std::string answer = r.ReadUntilClosed(3s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.")) << answer;
    // Matched without the version, because the HTTP/1.0 case is answered in its own version.
    EXPECT_NE(answer.find(" 400 Bad Request\r\n"), std::string::npos) << answer;
    // (HTTP/1.0 closes without saying so.)
    EXPECT_TRUE(answer.starts_with("HTTP/1.0") || answer.find("Connection: close") != std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with(R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request","cause":")" +
                                 c.cause + R"("}]})"))
        << answer;
    EXPECT_EQ(answer.find("Healthy!!"), std::string::npos) << answer;
    EXPECT_TRUE(r.closed());
  }
  // A chunk size that is no hex number, and a version other than 1.x, end
  // the connection after an answer (in HTTP/1.1 for the unknown version).
  const std::string chunked = post("Transfer-Encoding: chunked\r\n");
  // Cut off inside the cause string: each check appends its cause and the closing brackets to get
  // the whole body.
  const std::string error_body = R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request","cause":")";
  const Case refused[] = {
      {"chunk size not hex", chunked + "zz\r\nabcd\r\n0\r\n\r\n" + hidden, "invalid chunked body"},
      {"chunk size cut by a blank", chunked + "4 x\r\nabcd\r\n0\r\n\r\n" + hidden, "invalid chunked body"},
      {"chunk extension without a name", chunked + "4;=\r\nabcd\r\n0\r\n\r\n" + hidden, "invalid chunked body"},
      {"second chunk bad", chunked + "4\r\nabcd\r\n-1\r\n\r\n" + hidden, "invalid chunked body"},
      {"HTTP/9.9", RawGet("/health", "HTTP/9.9") + hidden, "HTTP version not supported"},
      {"HTTP/2.0", RawGet("/health", "HTTP/2.0") + hidden, "HTTP version not supported"},
      {"HTTP/0.9", RawGet("/health", "HTTP/0.9") + hidden, "HTTP version not supported"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    Raw r(srv.Port());
    ASSERT_TRUE(r.Send(c.bytes));
    const std::string answer = r.ReadUntilClosed(3s);
    // The list holds two kinds of refusal, and the cause tells them apart: bad chunks give 400, an
    // unsupported version 505.
    const std::string status = c.cause == "invalid chunked body" ? "400 Bad Request" : "505 HTTP Version Not Supported";
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + status + "\r\n")) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    // In the case whose second chunk is bad, the first one was valid. The answer is still the 400,
    // so /echo must not have answered on part of a body.
    EXPECT_TRUE(answer.ends_with(error_body + c.cause + R"("}]})")) << answer;
    EXPECT_EQ(answer.find("Healthy!!"), std::string::npos) << answer;
    EXPECT_TRUE(r.closed());
  }
  // A lone chunked coding (in any letter case) frames the body, and the
  // connection goes on to the next request.
  Raw ok(srv.Port());
  // The extra blanks round the value and the capital C are deliberate: neither is part of the
  // coding's name, so this is still a plain chunked body.
  ASSERT_TRUE(ok.Send(post("Transfer-Encoding:  Chunked \r\n") + "4\r\nabcd\r\n0\r\n\r\n" + hidden));
  // The zero chunk and its blank line end the body, so the hidden request is now a proper second
  // one and must be answered.
  const std::string both = ok.ReadResponses(2, 3s);
  EXPECT_NE(both.find(R"({"size":4})"), std::string::npos) << both;
  EXPECT_NE(both.find("Healthy!!"), std::string::npos) << both;
  EXPECT_FALSE(ok.closed());
}

}  // namespace
}  // namespace pos::testing
