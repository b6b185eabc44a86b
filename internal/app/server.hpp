#pragma once
// HTTP/1.1 serving over Beast: one io_context per I/O thread, each with its own
// acceptor on the shared port (SO_REUSEPORT), sessions as coroutines, and the
// blocking part of a request on a bounded worker pool; password hashing has a
// small pool of its own, so sign-in bursts never take the database routes'
// workers. Connections hold no thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/router/engine.hpp"
#include "internal/util/error.hpp"

namespace pos::app {

// Largest request head (request line and header fields) served; beyond it the
// answer is 431, or 414 when the request line alone is over it.
inline constexpr std::size_t kMaxRequestHeadBytes = 1024 * 1024;

struct ServerOptions {
  std::string port;                              // listens on all interfaces
  std::chrono::seconds read_timeout{15};
  std::chrono::seconds write_timeout{15};
  std::chrono::seconds idle_timeout{60};
  unsigned io_threads = 0;                       // 0: one per core
  unsigned workers = 0;                          // 0: one per core
  unsigned hashers = 0;                          // 0: a quarter of the cores, at least one
  unsigned burst_workers = 0;                    // 0: three per worker (see WorkerPool::Burst)
  // Largest request body of a route without a bound of its own (JSON routes);
  // a route's own bound (uploads) may be larger or smaller.
  std::size_t body_limit = 1024 * 1024;
  // At shutdown, how long open connections are still read: a client may have
  // sent its next request just as the signal came.
  std::chrono::milliseconds drain_window{2000};
};

class Server {
 public:
  Server(ServerOptions options, std::shared_ptr<const router::Engine> engine);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the port; fails like "listen tcp :8080: bind: address already in use".
  Status Listen();
  // Starts the I/O and worker threads; returns at once.
  void Serve();
  // The port actually bound (for port "0").
  unsigned short BoundPort() const { return bound_port_; }
  // The port as configured.
  const std::string& PortText() const { return options_.port; }

  // Stops accepting and drains: for the drain window every connection is still
  // read and each request served, its answer saying the connection closes;
  // then idle connections are closed, requests begun later answered 503, and
  // the running ones waited for, at most until the deadline ("context deadline
  // exceeded" after it).
  Status Shutdown(std::chrono::steady_clock::duration deadline);

  // Requests being read, run or written right now.
  int Active() const { return active_.load(); }

  struct Worker;
  struct Shared;

 private:
  void StopThreads();

  ServerOptions options_;
  // Before the workers: sessions still count themselves out while the I/O
  // contexts that hold them are destroyed.
  std::atomic<int> active_{0};
  std::shared_ptr<Shared> shared_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
  unsigned short bound_port_ = 0;
  bool serving_ = false;
};

}  // namespace pos::app
