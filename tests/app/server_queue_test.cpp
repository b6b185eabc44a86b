// Database routes queued on the worker pool: one still waiting for a worker at
// its write time-out is not run and answers 503.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "internal/app/server.hpp"
#include "internal/middleware/middleware.hpp"
#include "internal/router/engine.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;

TEST(ServerQueue, ADatabaseRouteStillQueuedAtItsWriteTimeoutAnswers503WithoutRunning) {
  std::atomic<int> runs{0};
  auto e = std::make_shared<router::Engine>();
  middleware::UseGlobalChain(*e);
  e->Group("").Handle("GET", "/held",
                      {[&runs](router::Context& c) {
                        runs.fetch_add(1);
                        std::this_thread::sleep_for(1500ms);  // a lock wait, say
                        c.Write(200, R"({"held":true})");
                      }},
                      router::Execution::Blocking);
  LogCapture quiet;
  // One worker and one extra: two requests run, two wait past their 1 s.
  TestServer server(e, {.port = "0", .write_timeout = 1s, .io_threads = 1, .workers = 1, .burst_workers = 1});
  std::vector<HttpResponse> answers(4);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    clients.emplace_back([&, i] { answers[i] = server.Client().Get("/held"); });
    std::this_thread::sleep_for(20ms);
  }
  for (auto& t : clients) t.join();
  int ok = 0, dropped = 0;
  for (const auto& a : answers) {
    if (a.status == 200) ++ok;
    if (a.status == 503) {
      ++dropped;
      EXPECT_EQ(a.body,
                R"({"success":false,"data":null,"errors":[{"code":"service_unavailable","entity":"server",)"
                R"("cause":"request waited too long for a worker"}]})");
      EXPECT_EQ(a.Header("Content-Type"), "application/json");
    }
  }
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(runs.load(), 2) << "the dropped requests never ran";
}

}  // namespace
}  // namespace pos::testing
