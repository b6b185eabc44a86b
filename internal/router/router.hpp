#pragma once
// The route table and the engine built from it.
#include <memory>

#include "config/config.hpp"
#include "internal/app/holders.hpp"
#include "internal/handler/auth_handler.hpp"
#include "internal/handler/analytics_handler.hpp"
#include "internal/handler/report_handler.hpp"
#include "internal/handler/category_handler.hpp"
#include "internal/handler/file_handler.hpp"
#include "internal/handler/unit_handler.hpp"
#include "internal/handler/ingredient_handler.hpp"
#include "internal/handler/inventory_handler.hpp"
#include "internal/handler/product_handler.hpp"
#include "internal/handler/health_handler.hpp"
#include "internal/handler/inventory_report_handler.hpp"
#include "internal/handler/product_recipe_handler.hpp"
#include "internal/handler/order_handler.hpp"
#include "internal/handler/organization_handler.hpp"
#include "internal/handler/outlet_handler.hpp"
#include "internal/handler/outlet_setting_handler.hpp"
#include "internal/handler/customer_handler.hpp"
#include "internal/handler/payment_method_handler.hpp"
#include "internal/handler/table_handler.hpp"
#include "internal/handler/user_handler.hpp"
#include "internal/middleware/auth_middleware.hpp"
#include "internal/router/engine.hpp"

namespace pos::router {

// Who may call a route: P public, A signed in, M admin or manager, S superadmin.
enum class Guard { P, A, M, S };

struct RouteRow {
  std::string_view method;
  std::string_view path;  // under /api/v1, except /health
  Guard guard;
  HandlerFunc handler;
  Execution execution = Execution::Blocking;  // Hashing for routes that run bcrypt
  std::size_t body_limit = 0;  // the route's own bound on request bodies; 0: the server's
};

class Router {
 public:
  Router(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
         std::shared_ptr<middleware::AuthMiddleware> auth_middleware, const app::Services& services,
         const app::Validators& validators);

  // The engine with the global chain and every route, in table order.
  std::unique_ptr<Engine> Init() const;

  // The table itself, for reading beside the documentation and for tests.
  std::vector<RouteRow> RouteTable() const;

 private:
  void addAppRoutes(Engine& engine) const;

  const config::Config& config_;
  std::shared_ptr<handler::HealthHandler> healthHandler_;
  std::shared_ptr<middleware::AuthMiddleware> authMiddleware_;
  std::shared_ptr<handler::OrganizationHandler> organizationHandler_;
  std::shared_ptr<handler::OutletHandler> outletHandler_;
  std::shared_ptr<handler::OutletSettingHandlerImpl> outletSettingHandler_;
  std::shared_ptr<handler::AuthHandler> authHandler_;
  std::shared_ptr<handler::UserHandler> userHandler_;
  // catalog
  std::shared_ptr<handler::CategoryHandler> categoryHandler_;
  std::shared_ptr<handler::FileHandler> fileHandler_;
  std::shared_ptr<handler::ProductHandler> productHandler_;
  std::shared_ptr<handler::InventoryHandler> inventoryHandler_;
  std::shared_ptr<handler::AnalyticsHandler> analyticsHandler_;
  std::shared_ptr<handler::ReportHandler> reportHandler_;
  std::shared_ptr<handler::UnitHandler> unitHandler_;
  std::shared_ptr<handler::IngredientHandler> ingredientHandler_;
  // sales: payment methods, customers, tables
  std::shared_ptr<handler::PaymentMethodHandler> paymentMethodHandler_;
  std::shared_ptr<handler::CustomerHandler> customerHandler_;
  std::shared_ptr<handler::TableHandler> tableHandler_;
  // ledger, recipes and inventory reports
  std::shared_ptr<handler::InventoryReportHandler> inventoryReportHandler_;
  std::shared_ptr<handler::ProductRecipeHandler> productRecipeHandler_;
  // sales: orders
  std::shared_ptr<handler::OrderHandler> orderHandler_;
};

std::shared_ptr<Router> NewRouter(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
                                  std::shared_ptr<middleware::AuthMiddleware> auth_middleware,
                                  const app::Services& services, const app::Validators& validators);

}  // namespace pos::router
