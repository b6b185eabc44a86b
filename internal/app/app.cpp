/*
 * Builds the server's object graph, runs it until a stop signal and turns the outcome into an exit
 * status. Run raises the descriptor limit, sets up the logger and opens the database pool, then
 * hands the pool to an App. App::Initialize must come before App::Start, since Start takes its
 * request engine from the router built there. During serving two threads meet in the SignalQueue:
 * the signal thread pushes, and the main thread waits in ServeUntilSignal and then shuts the
 * server down.
 */
#include "internal/app/app.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "internal/logger/logger.hpp"
#include "internal/util/password.hpp"

namespace pos::app {

// Does not wait for room, so the signal thread is never held up by a slow shutdown.
void SignalQueue::TryPush(int signal) {
  std::lock_guard lock(mu_);
  if (slot_) return;  // full: later signals change nothing
  slot_ = signal;
  cv_.notify_all();
}

// The value stays in the slot after it is read. That keeps the queue full for good: signals during
// the shutdown are dropped by TryPush, and another Pop would return at once with the first signal.
int SignalQueue::Pop() {
  std::unique_lock lock(mu_);
  // The predicate covers a signal pushed before the wait began, whose notification nobody heard,
  // as well as spurious wake-ups.
  cv_.wait(lock, [&] { return slot_.has_value(); });
  return *slot_;
}

// Blocks the calling thread for the server's whole life. A returned error can mean that nothing
// was ever served (Listen failed) or that requests are still running (Shutdown missed its
// deadline), so the caller must keep the server alive in the second case.
Status ServeUntilSignal(Server& server, SignalQueue& shutdown, std::chrono::steady_clock::duration deadline) {
  // The starting line comes first even when the port cannot be served.
  if (auto st = server.Listen(); !st) {
    // No port is bound here, so the configured text is printed; after a successful Listen the
    // bound number is used, which differs when port 0 let the system choose.
    logger::Stderrf("Server starting on port " + server.PortText());
    return st;
  }
  // Returns as soon as the I/O threads and worker pools are started; from here on requests are
  // handled on those threads while this one waits in Pop.
  server.Serve();
  logger::Stderrf("Server starting on port " + std::to_string(server.BoundPort()));
  shutdown.Pop();
  logger::Stderrf("Shutting down server...");
  // On success the server has already joined its threads. On a missed deadline they are left
  // running, and the error travels up to Run, which ends the process.
  if (auto st = server.Shutdown(deadline); !st) {
    logger::Stderrf("Server forced to shutdown: " + st.error().message());
    return st;
  }
  logger::Stderrf("Server exited gracefully");
  return Ok();
}

// Works upwards through repositories, processors, services and validators to the router. Each
// constructor receives the finished parts it needs, so a statement may only move up as far as the
// last part it names; moved further, it would pass on an empty holder member without a compile
// error.
void App::Initialize(const config::Config& cfg) {
  Repositories repositories;
  repositories.userRepository = repository::NewUserRepository(db_);
  repositories.organizationRepository = repository::NewOrganizationRepositoryImpl(db_);
  repositories.outletRepository = repository::NewOutletRepositoryImpl(db_);
  repositories.outletSettingRepository = repository::NewOutletSettingRepositoryImpl(db_);
  repositories.fileRepository = repository::NewFileRepositoryImpl(db_);
  // The same transaction manager goes to each processor that takes one, and it sits on the same
  // pool as the repositories.
  repositories.txManager = std::make_shared<db::TxManager>(db_);
  // catalog
  repositories.categoryRepository = repository::NewCategoryRepositoryImpl(db_);
  repositories.analyticsRepository = repository::NewAnalyticsRepositoryImpl(db_);
  repositories.unitRepository = repository::NewUnitRepositoryImpl(db_);
  repositories.ingredientRepository = repository::NewIngredientRepositoryImpl(db_);
  // ledger, recipes and inventory reports
  repositories.inventoryMovementRepository = repository::NewInventoryMovementRepositoryImpl(db_);
  repositories.inventoryReportRepository = repository::NewInventoryReportRepositoryImpl(db_);
  repositories.productRecipeRepository = repository::NewProductRecipeRepositoryImpl(db_);
  // stock
  repositories.productRepository = repository::NewProductRepositoryImpl(db_);
  repositories.productVariantRepository = repository::NewProductVariantRepositoryImpl(db_);
  repositories.inventoryRepository = repository::NewInventoryRepositoryImpl(db_);
  // sales: payment methods, customers, tables
  repositories.paymentMethodRepository = repository::NewPaymentMethodRepositoryImpl(db_);
  repositories.customerRepository = repository::NewCustomerRepositoryImpl(db_);
  repositories.tableRepository = repository::NewTableRepository(db_);
  // sales: orders
  repositories.orderRepository = repository::NewOrderRepositoryImpl(db_);
  repositories.orderItemRepository = repository::NewOrderItemRepositoryImpl(db_);

  Processors processors;
  // Made first among the processors because the file processor takes it further down, and the
  // report service uses the same client.
  processors.fileClient = client::NewFileClient(cfg.S3Config);
  processors.userProcessor = processor::NewUserProcessor(repositories.userRepository,
                                                         repositories.organizationRepository, repositories.outletRepository);
  // Hashing is handed in as a callable, so this processor has no direct tie to the password
  // utility.
  processors.organizationProcessor = processor::NewOrganizationProcessorImpl(
      repositories.organizationRepository, repositories.outletRepository, repositories.userRepository,
      repositories.txManager, [](std::string_view password) { return util::HashPassword(password); });
  processors.outletProcessor = processor::NewOutletProcessorImpl(repositories.outletRepository);
  processors.outletSettingProcessor =
      processor::NewOutletSettingProcessorImpl(repositories.outletSettingRepository, repositories.outletRepository);
  // catalog
  processors.categoryProcessor =
      processor::NewCategoryProcessorImpl(repositories.categoryRepository, repositories.txManager);
  processors.analyticsProcessor = processor::NewAnalyticsProcessorImpl(repositories.analyticsRepository);
  processors.unitProcessor = processor::NewUnitProcessorImpl(repositories.unitRepository, repositories.outletRepository);
  processors.ingredientProcessor = processor::NewIngredientProcessorImpl(
      repositories.ingredientRepository, repositories.unitRepository, repositories.outletRepository,
      repositories.productRecipeRepository);
  // stock
  processors.productProcessor = processor::NewProductProcessorImpl(
      repositories.productRepository, repositories.categoryRepository, repositories.productVariantRepository,
      repositories.inventoryRepository, repositories.outletRepository, repositories.txManager);
  processors.productVariantProcessor =
      processor::NewProductVariantProcessorImpl(repositories.productVariantRepository, repositories.productRepository,
                                                repositories.txManager);
  processors.inventoryProcessor = processor::NewInventoryProcessorImpl(
      repositories.inventoryRepository, repositories.productRepository, repositories.outletRepository);
  // sales: payment methods, customers, tables
  processors.paymentMethodProcessor = processor::NewPaymentMethodProcessorImpl(repositories.paymentMethodRepository);
  processors.customerProcessor = processor::NewCustomerProcessorImpl(repositories.customerRepository);
  processors.fileProcessor =
      processor::NewFileProcessorImpl(repositories.fileRepository, processors.fileClient, repositories.txManager);
  // The order lookup gets an order repository of its own, separate from
  // repositories.orderRepository but over the same pool.
  processors.tableProcessor = processor::NewTableProcessor(
      repositories.tableRepository, processor::NewTableOrderLookup(repository::NewOrderRepositoryImpl(db_)),
      repositories.outletRepository);
  // ledger, recipes and inventory reports
  processors.inventoryReportProcessor = processor::NewInventoryReportProcessorImpl(
      repositories.inventoryReportRepository, repositories.inventoryMovementRepository, repositories.outletRepository);
  processors.productRecipeProcessor = processor::NewProductRecipeProcessorImpl(
      repositories.productRecipeRepository, repositories.productRepository, repositories.ingredientRepository,
      repositories.outletRepository, repositories.txManager);
  // sales: orders
  auto payments = repository::NewPaymentRepositoryImpl(db_);
  // These two payment repositories are locals rather than holder members, because only the order
  // processor and the split-bill processor nested in it use them. Both get the same two objects.
  auto paymentItems = repository::NewPaymentOrderItemRepositoryImpl(db_);
  // Designated initialisers must follow the order in which the fields are declared, and a field
  // left out still compiles with its default value, so a new dependency has to be added here by
  // hand.
  processors.orderProcessor = processor::NewOrderProcessorImpl({
      .orders = repositories.orderRepository,
      .items = repositories.orderItemRepository,
      .outlets = repositories.outletRepository,
      .products = repositories.productRepository,
      .variants = repositories.productVariantRepository,
      .payments = payments,
      .customers = repositories.customerRepository,
      .tx = repositories.txManager,
      .paymentItems = paymentItems,
      .paymentMethods = repositories.paymentMethodRepository,
      .inventory = repositories.inventoryRepository,
      .movements = repositories.inventoryMovementRepository,
      .recipes = repositories.productRecipeRepository,
      .ingredients = repositories.ingredientRepository,
      .splits = processor::NewSplitBillProcessorImpl(repositories.orderRepository, repositories.orderItemRepository,
                                                     payments, paymentItems, repositories.outletRepository),
  });

  Services services;
  // Tokens are signed with the configured secret only; it is never logged.
  services.authService = service::NewAuthService(processors.userProcessor, cfg.Jwt.Token.Secret, service::kTokenTTL);
  services.organizationService = service::NewOrganizationService(processors.organizationProcessor);
  services.outletService = service::NewOutletService(processors.outletProcessor);
  services.outletSettingService = service::NewOutletSettingService(processors.outletSettingProcessor);
  services.userService = service::NewUserService(processors.userProcessor);
  // catalog
  services.categoryService = service::NewCategoryService(processors.categoryProcessor);
  services.analyticsService = service::NewAnalyticsServiceImpl(processors.analyticsProcessor);
  // Builds on the analytics service, so it has to come after it; it also takes two repositories
  // directly instead of going through their processors.
  services.reportService = service::NewReportServiceImpl(services.analyticsService, repositories.organizationRepository,
                                                         repositories.outletRepository, processors.fileClient);
  services.unitService = service::NewUnitService(processors.unitProcessor);
  services.ingredientService = service::NewIngredientService(processors.ingredientProcessor);
  // stock
  services.productService = service::NewProductService(processors.productProcessor);
  services.productVariantService = service::NewProductVariantService(processors.productVariantProcessor);
  services.inventoryService = service::NewInventoryService(processors.inventoryProcessor);
  // sales: payment methods, customers, tables
  services.paymentMethodService = service::NewPaymentMethodService(processors.paymentMethodProcessor);
  services.customerService = service::NewCustomerService(processors.customerProcessor);
  services.fileService = service::NewFileService(processors.fileProcessor);
  services.tableService =
      service::NewTableService(processors.tableProcessor, std::make_shared<transformer::TableTransformer>());
  // ledger, recipes and inventory reports
  services.inventoryReportService = service::NewInventoryReportService(processors.inventoryReportProcessor);
  services.productRecipeService = service::NewProductRecipeService(processors.productRecipeProcessor);
  // There is no processor for movements: this service sits directly on the repositories.
  services.inventoryMovementService =
      service::NewInventoryMovementService(repositories.inventoryMovementRepository, repositories.ingredientRepository);
  // sales: orders
  services.orderService = service::NewOrderService(processors.orderProcessor, repositories.tableRepository);

  Validators validators;
  validators.outletValidator = validator::NewOutletValidator(std::make_shared<validator::FieldValidator>());
  validators.organizationValidator = validator::NewOrganizationValidator();
  validators.userValidator = validator::NewUserValidator();
  // catalog
  validators.categoryValidator = validator::NewCategoryValidator();
  // stock
  validators.productValidator = validator::NewProductValidator();
  validators.productVariantValidator = validator::NewProductVariantValidator();
  validators.inventoryValidator = validator::NewInventoryValidator();
  // sales: payment methods, customers, tables
  validators.paymentMethodValidator =
      validator::NewPaymentMethodValidator(std::make_shared<validator::FieldValidator>());
  validators.customerValidator = validator::NewCustomerValidator(std::make_shared<validator::FieldValidator>());
  validators.fileValidator = validator::NewFileValidatorImpl();
  validators.tableValidator = validator::NewTableValidator(std::make_shared<validator::FieldValidator>());
  // sales: orders
  validators.orderValidator = validator::NewOrderValidator(std::make_shared<validator::FieldValidator>());

  // The middleware and the router's services share one auth service, so tokens are issued and
  // checked with the same secret.
  auto authMiddleware = middleware::NewAuthMiddleware(services.authService);
  router_ = router::NewRouter(cfg, std::make_shared<handler::HealthHandler>(), authMiddleware, services, validators);
  // Kept for the services() accessor; the router has already been given its own argument.
  services_ = services;
}

// Runs on the caller's thread and returns only when serving has ended or could not begin. The
// signal objects live on this stack frame, which is why the signal thread is joined before any
// return.
Status App::Start(const std::string& port, std::chrono::seconds drain_window) {
  // router_ is null until Initialize has run.
  std::shared_ptr<const router::Engine> engine = router_->Init();
  server_ = std::make_unique<Server>(ServerOptions{.port = port, .drain_window = drain_window}, engine);

  // One thread waits for the stop signals and hands them to the queue.
  boost::asio::io_context sig_ioc(1);
  // From here on SIGINT and SIGTERM no longer kill the process. As this comes before Listen, a
  // signal during start-up is kept in the queue and Pop returns at once when serving begins.
  boost::asio::signal_set signals(sig_ioc, SIGINT, SIGTERM);
  // A named std::function, because the handler passes itself to async_wait again. It captures by
  // reference, so it must outlive the signal thread.
  std::function<void(const boost::system::error_code&, int)> on_signal = [&](const boost::system::error_code& ec,
                                                                             int sig) {
    // An error means the wait was cancelled; returning without a new wait lets the handler chain
    // end.
    if (ec) return;
    shutdown_.TryPush(sig);
    // One async_wait delivers one signal, so it is armed again. Further signals reach TryPush and
    // are dropped there: a second Ctrl+C does not cut the drain short.
    signals.async_wait(on_signal);
  };
  // Armed before the thread starts, since run() returns immediately when the context has no work.
  signals.async_wait(on_signal);
  std::thread sig_thread([&] { sig_ioc.run(); });

  Status st = ServeUntilSignal(*server_, shutdown_, kShutdownDeadline);
  // The signal thread runs nothing else, so it always ends; sig_ioc must not
  // die under it. After a missed deadline the server stays alive: its threads
  // may still run requests until the process exits.
  sig_ioc.stop();
  sig_thread.join();
  // Destroying the server joins its threads, which is immediate after a clean shutdown but could
  // wait without end on a stuck request. On failure the pointer is therefore kept.
  if (st) server_.reset();
  return st;
}

namespace {
// Every kept-alive client holds a descriptor; the soft limit (often 1024) is
// far below what the system allows a server, so take the hard limit.
void RaiseOpenFileLimit() {
  rlimit l{};
  // Nothing to do when the limit cannot be read or the soft limit is already at the hard one. A
  // process may raise its soft limit up to the hard limit without special rights.
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0 || l.rlim_cur >= l.rlim_max) return;
  l.rlim_cur = l.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &l);
}
}  // namespace

// The steps depend on each other: the descriptor limit is raised before the pool and the sockets
// use descriptors, and the pool must be connected before App is built on it.
int Run(const config::Config& cfg) {
  RaiseOpenFileLimit();
  if (auto st = logger::Setup(cfg.LogLevel(), cfg.LogFormat()); !st) {
    // Written straight to stderr, because the logger that failed to set up cannot report it.
    logger::Stderrf(st.error().message());
    return 1;
  }
  auto pool = db::NewPostgres(cfg.Database);
  if (!pool) {
    logger::Stderrf(pool.error().message());
    return 1;
  }
  std::fputs("Successfully connected to PostgreSQL database\n", stdout);
  // stdout is fully buffered when it is not a terminal, so without the flush a log collector might
  // not see this line until much later.
  std::fflush(stdout);
  logger::NonContext().entry.Info("helloworld");

  App app(*pool);
  app.Initialize(cfg);
  // ExitAfterFailedStart does not return, so 0 is reached only after a graceful stop, and the App
  // destructor runs only then.
  if (auto st = app.Start(cfg.Port(), cfg.Server.DrainWindow()); !st) ExitAfterFailedStart(st.error());
  return 0;
}

void ExitAfterFailedStart(const Error& err) {
  logger::Stderrf("Failed to start server: " + err.message());
  // Flushed by hand because _Exit need not write out buffered stdio text.
  std::fflush(stdout);
  std::fflush(stderr);
  // Unlike exit or a return from main, _Exit runs no destructors and no atexit handlers. A normal
  // return would destroy the App, and the server's destructor would join threads that may still be
  // busy.
  std::_Exit(1);
}

}  // namespace pos::app
