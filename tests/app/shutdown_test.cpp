// Shutdown against its deadline: a request that outlives it ends the process
// with status 1 after "Server forced to shutdown" and "Failed to start server".
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "internal/app/app.hpp"
#include "internal/app/server.hpp"
#include "internal/router/engine.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;


std::shared_ptr<router::Engine> EngineWithSlowRoute(std::chrono::milliseconds handler_time) {
  auto engine = std::make_shared<router::Engine>();
  engine->AddRoute(
      "GET", "/slow",
      {[handler_time](router::Context& c) {
        std::this_thread::sleep_for(handler_time);
        c.Write(200, R"({"done":true})");
      }},
      router::Execution::Blocking);
  return engine;
}

// Serves the engine until a signal is queued once a request is running; the
// outcome is handled the way the process does it.
void ServeSlowRequestThenSignal(std::chrono::milliseconds handler_time, std::chrono::milliseconds deadline) {
  const unsigned short port = FreePort();
  app::Server server(app::ServerOptions{.port = std::to_string(port), .io_threads = 1, .workers = 2},
                     EngineWithSlowRoute(handler_time));
  app::SignalQueue queue;
  std::thread client([&] {
    for (int i = 0; i < 200; ++i) {
      try {
        HttpClient http(port);
        std::atomic<bool> over{false};
        std::thread request([&http, &over] {
          try {
            http.Get("/slow");
          } catch (...) {
          }
          over = true;
        });
        while (server.Active() == 0 && !over) std::this_thread::sleep_for(5ms);
        if (server.Active() == 0) {
          request.join();  // refused: the server was not listening yet
          std::this_thread::sleep_for(10ms);
          continue;
        }
        queue.TryPush(SIGTERM);
        queue.TryPush(SIGINT);  // the queue holds one; later ones change nothing
        request.join();
        return;
      } catch (...) {
        std::this_thread::sleep_for(10ms);
      }
    }
  });
  client.detach();
  Status st = app::ServeUntilSignal(server, queue, deadline);
  if (!st) app::ExitAfterFailedStart(st.error());
  std::fputs("finished in time\n", stderr);
  std::_Exit(0);
}

class ShutdownDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ShutdownDeathTest, RequestPastDeadlineEndsWithStatusOne) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(ServeSlowRequestThenSignal(3000ms, 1000ms), ::testing::ExitedWithCode(1),
              "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Shutting down server\\.\\.\\.\n"
              "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Server forced to shutdown: context deadline "
              "exceeded\n"
              "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Failed to start server: context deadline "
              "exceeded\n$");
  // The process does not wait for the running request to finish.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2900ms);
}

TEST_F(ShutdownDeathTest, RequestWithinDeadlineFinishesAndExitsGracefully) {
  EXPECT_EXIT(ServeSlowRequestThenSignal(300ms, 5000ms), ::testing::ExitedWithCode(0),
              "Shutting down server\\.\\.\\.\n[^\n]*Server exited gracefully\nfinished in time\n$");
}

}  // namespace
}  // namespace pos::testing
