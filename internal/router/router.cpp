#include "internal/router/router.hpp"

#include "internal/middleware/middleware.hpp"

namespace pos::router {

Router::Router(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
               std::shared_ptr<middleware::AuthMiddleware> auth_middleware, const app::Services& /*services*/,
               const app::Validators& /*validators*/)
    : config_(config), healthHandler_(std::move(health)), authMiddleware_(std::move(auth_middleware)) {}

std::shared_ptr<Router> NewRouter(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
                                  std::shared_ptr<middleware::AuthMiddleware> auth_middleware,
                                  const app::Services& services, const app::Validators& validators) {
  return std::make_shared<Router>(config, std::move(health), std::move(auth_middleware), services, validators);
}

std::unique_ptr<Engine> Router::Init() const {
  auto engine = std::make_unique<Engine>();
  engine->Use(middleware::JsonAPI);
  engine->Use(middleware::CorrelationID);
  engine->Use(middleware::Recover);
  engine->Use(middleware::HTTPStatLogger);
  engine->Use(middleware::PopulateContext);
  engine->Use(middleware::CORS);
  addAppRoutes(*engine);
  return engine;
}

// Bind a handler operation of a component held by shared pointer.
template <class H>
static HandlerFunc Op(const std::shared_ptr<H>& h, void (H::*op)(Context&) const) {
  return [h, op](Context& c) { ((*h).*op)(c); };
}

std::vector<RouteRow> Router::RouteTable() const {
  // clang-format off
  return {
  };
  // clang-format on
}

void Router::addAppRoutes(Engine& engine) const {
  // The health route sits on the engine itself and never blocks.
  engine.Group("").Handle("GET", "/health", Op(healthHandler_, &handler::HealthHandler::HealthCheck),
                          Execution::Inline);

  RouterGroup api = engine.Group("/api/v1");
  const HandlersChain auth{authMiddleware_->RequireAuth()};
  const HandlerFunc adminOrManager = authMiddleware_->RequireAdminOrManager();
  const HandlerFunc superAdmin = authMiddleware_->RequireSuperAdmin();
  for (auto& row : RouteTable()) {
    HandlersChain chain;
    switch (row.guard) {
      case Guard::P: break;
      case Guard::A: chain = auth; break;
      case Guard::M: chain = {auth.front(), adminOrManager}; break;
      case Guard::S: chain = {auth.front(), superAdmin}; break;
    }
    api.Group("", std::move(chain)).Handle(row.method, row.path, row.handler);
  }
}

}  // namespace pos::router
