#include "internal/app/app.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <thread>

#include "internal/logger/logger.hpp"

namespace pos::app {

void SignalQueue::TryPush(int signal) {
  std::lock_guard lock(mu_);
  if (slot_) return;  // full: later signals change nothing
  slot_ = signal;
  cv_.notify_all();
}

int SignalQueue::Pop() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return slot_.has_value(); });
  return *slot_;
}

Status ServeUntilSignal(Server& server, SignalQueue& shutdown, std::chrono::steady_clock::duration deadline) {
  if (auto st = server.Listen(); !st) return st;
  server.Serve();
  logger::Stderrf("Server starting on port " + std::to_string(server.BoundPort()));
  shutdown.Pop();
  logger::Stderrf("Shutting down server...");
  if (auto st = server.Shutdown(deadline); !st) {
    logger::Stderrf("Server forced to shutdown: " + st.error().message());
    return st;
  }
  logger::Stderrf("Server exited gracefully");
  return Ok();
}

void App::Initialize(const config::Config& cfg) {
  Repositories repositories;
  repositories.txManager = std::make_shared<db::TxManager>(db_);

  [[maybe_unused]] Processors processors;

  Services services;

  Validators validators;

  auto authMiddleware = middleware::NewAuthMiddleware(services.authService);
  router_ = router::NewRouter(cfg, std::make_shared<handler::HealthHandler>(), authMiddleware, services, validators);
  services_ = services;
}

Status App::Start(const std::string& port) {
  std::shared_ptr<const router::Engine> engine = router_->Init();
  server_ = std::make_unique<Server>(ServerOptions{.port = port}, engine);

  // One thread waits for the stop signals and hands them to the queue.
  boost::asio::io_context sig_ioc(1);
  boost::asio::signal_set signals(sig_ioc, SIGINT, SIGTERM);
  std::function<void(const boost::system::error_code&, int)> on_signal = [&](const boost::system::error_code& ec,
                                                                             int sig) {
    if (ec) return;
    shutdown_.TryPush(sig);
    signals.async_wait(on_signal);
  };
  signals.async_wait(on_signal);
  std::thread sig_thread([&] { sig_ioc.run(); });

  Status st = ServeUntilSignal(*server_, shutdown_, kShutdownDeadline);
  if (st) {
    sig_ioc.stop();
    sig_thread.join();
    server_.reset();
  } else {
    // Running requests may still hold their threads; the process ends anyway.
    sig_ioc.stop();
    sig_thread.detach();
  }
  return st;
}

int Run(const config::Config& cfg) {
  if (auto st = logger::Setup(cfg.LogLevel(), cfg.LogFormat()); !st) {
    logger::Stderrf(st.error().message());
    return 1;
  }
  auto pool = db::NewPostgres(cfg.Database);
  if (!pool) {
    logger::Stderrf(pool.error().message());
    return 1;
  }
  std::fputs("Successfully connected to PostgreSQL database\n", stdout);
  std::fflush(stdout);
  logger::NonContext().entry.Info("helloworld");

  App app(*pool);
  app.Initialize(cfg);
  if (auto st = app.Start(cfg.Port()); !st) {
    logger::Stderrf("Failed to start server: " + st.error().message());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);  // requests past the deadline may still be running
  }
  return 0;
}

}  // namespace pos::app
