#pragma once
// Start-up wiring, serving and shutdown.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "internal/app/holders.hpp"
#include "internal/app/server.hpp"
#include "internal/db/postgres.hpp"
#include "internal/router/router.hpp"

namespace pos::app {

// Operating-system signals with room for one; the first one starts the shutdown.
class SignalQueue {
 public:
  void TryPush(int signal);
  int Pop();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<int> slot_;
};

inline constexpr std::chrono::seconds kShutdownDeadline{30};

// Serves until a signal arrives, then shuts down within the deadline. Writes the
// start and stop lines; a listener failure or a missed deadline is returned.
Status ServeUntilSignal(Server& server, SignalQueue& shutdown, std::chrono::steady_clock::duration deadline);

class App {
 public:
  explicit App(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}

  // Builds every component once over the one pool, layer by layer.
  void Initialize(const config::Config& cfg);
  // Serves on the port until SIGINT/SIGTERM, then drains for drain_window
  // within the shutdown deadline; the shutdown's error or none.
  Status Start(const std::string& port, std::chrono::seconds drain_window);

  SignalQueue& shutdown() { return shutdown_; }
  const std::shared_ptr<router::Router>& router() const { return router_; }
  const Services& services() const { return services_; }

 private:
  std::unique_ptr<Server> server_;
  std::shared_ptr<db::Pool> db_;
  std::shared_ptr<router::Router> router_;
  SignalQueue shutdown_;
  Services services_;
};

// The whole process after the configuration is read: logger, database, wiring,
// serving. Returns the exit status; "Failed to start server" paths end with 1.
int Run(const config::Config& cfg);

// Writes "Failed to start server: <err>" and ends the process with status 1 at
// once: requests past the shutdown deadline may still hold their threads.
[[noreturn]] void ExitAfterFailedStart(const Error& err);

}  // namespace pos::app
