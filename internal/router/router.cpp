/*
 * Builds the HTTP handlers from the services and validators and registers their routes, with the
 * access checks in front, on a new engine. The constructor creates the handlers once, and Init can
 * then produce an engine from them. Init installs the global middleware and calls addAppRoutes,
 * which adds the health route and walks the rows of RouteTable. Op turns a handler's member
 * function into the callable a row carries, and the row's guard decides which middleware runs
 * before it. Nothing here handles a request itself: the callables registered here do that later,
 * sharing the same handler objects.
 */
#include "internal/router/router.hpp"

#include "internal/middleware/middleware.hpp"

namespace pos::router {

// The initializers read only the parameters and no other member, so the order in which the members
// are declared does not affect the result. health and auth_middleware are moved from, so a later
// initializer must not use them. auth_middleware must not be null, because addAppRoutes
// dereferences it while the routes are registered. Handlers built without a validator get nothing
// but services, and the report handler takes the user service besides its own. A new resource
// needs its handler created here and its rows added to RouteTable; without rows the handler can't
// be reached over HTTP.
Router::Router(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
               std::shared_ptr<middleware::AuthMiddleware> auth_middleware, const app::Services& services,
               const app::Validators& validators)
    : config_(config),
      healthHandler_(std::move(health)),
      authMiddleware_(std::move(auth_middleware)),
      organizationHandler_(handler::NewOrganizationHandler(services.organizationService, validators.organizationValidator)),
      outletHandler_(handler::NewOutletHandler(services.outletService, validators.outletValidator)),
      outletSettingHandler_(handler::NewOutletSettingHandler(services.outletSettingService)),
      authHandler_(handler::NewAuthHandler(services.authService)),
      userHandler_(handler::NewUserHandler(services.userService, validators.userValidator)),
      categoryHandler_(handler::NewCategoryHandler(services.categoryService, validators.categoryValidator)),
      fileHandler_(handler::NewFileHandler(services.fileService, validators.fileValidator,
                                           std::make_shared<transformer::ResponseTransformer>())),
      productHandler_(handler::NewProductHandler(services.productService, validators.productValidator)),
      inventoryHandler_(handler::NewInventoryHandler(services.inventoryService, validators.inventoryValidator)),
      analyticsHandler_(handler::NewAnalyticsHandler(services.analyticsService)),
      reportHandler_(handler::NewReportHandler(services.reportService, services.userService)),
      unitHandler_(handler::NewUnitHandler(services.unitService)),
      ingredientHandler_(handler::NewIngredientHandler(services.ingredientService)),
      // sales: payment methods, customers, tables
      paymentMethodHandler_(
          handler::NewPaymentMethodHandler(services.paymentMethodService, validators.paymentMethodValidator)),
      customerHandler_(handler::NewCustomerHandler(services.customerService, validators.customerValidator)),
      tableHandler_(handler::NewTableHandler(services.tableService, validators.tableValidator)),
      // ledger, recipes and inventory reports
      inventoryReportHandler_(handler::NewInventoryReportHandler(services.inventoryReportService)),
      productRecipeHandler_(handler::NewProductRecipeHandler(services.productRecipeService)),
      // sales: orders
      orderHandler_(handler::NewOrderHandler(services.orderService, validators.orderValidator)) {}

// Gives shared ownership of a router that is built but has registered no routes yet; that happens
// in Init. The handlers exist as soon as this returns.
std::shared_ptr<Router> NewRouter(const config::Config& config, std::shared_ptr<handler::HealthHandler> health,
                                  std::shared_ptr<middleware::AuthMiddleware> auth_middleware,
                                  const app::Services& services, const app::Validators& validators) {
  // The two pointers arrive by value and are moved on, so this function keeps no owner of its own
  // and no extra reference count is taken.
  return std::make_shared<Router>(config, std::move(health), std::move(auth_middleware), services, validators);
}

// Each call builds a separate engine and leaves the router unchanged, but the engines' routes lead
// to the same handler objects. The caller owns the result.
std::unique_ptr<Engine> Router::Init() const {
  auto engine = std::make_unique<Engine>();
  // The global chain goes in before the first route is registered. Keep this order, so that no
  // route is added to an engine that lacks it.
  middleware::UseGlobalChain(*engine);
  addAppRoutes(*engine);
  return engine;
}

// Bind a handler operation of a component held by shared pointer.
template <class H>
static HandlerFunc Op(const std::shared_ptr<H>& h, void (H::*op)(Context&) const) {
  // The lambda holds its own shared pointer, so the handler stays alive as long as a copy of the
  // callable does, even after the Router is gone. h must not be null, since it is dereferenced on
  // each call. H is deduced from both arguments and the two must agree, so op has to be a const
  // member declared in the very class h points to; one inherited from a base class would not
  // compile.
  return [h, op](Context& c) { ((*h).*op)(c); };
}

// The API as data: a row holds the method, the path below "/api/v1", the guard and the handler,
// and may add an execution mode and a body limit. addAppRoutes gives the guards their meaning: P
// adds no check, A requires authentication, M adds the admin-or-manager check and S the
// super-admin check. The table is built anew on each call and returned by value. Since a vector
// made from a braced list copies its elements, RouteRow has to remain copyable.
std::vector<RouteRow> Router::RouteTable() const {
  // clang-format off
  using handler::OrganizationHandler;
  using handler::OutletHandler;
  using handler::OutletSettingHandlerImpl;
  using handler::AuthHandler;
  using handler::UserHandler;
  using handler::InventoryReportHandler;
  using handler::ProductRecipeHandler;
  using handler::CategoryHandler;
  using handler::ProductHandler;
  using handler::InventoryHandler;
  using handler::AnalyticsHandler;
  using handler::ReportHandler;
  using handler::UnitHandler;
  using handler::IngredientHandler;
  using handler::PaymentMethodHandler;
  using handler::CustomerHandler;
  using handler::FileHandler;
  using handler::TableHandler;
  using handler::OrderHandler;
  // The name after ':' is what a handler passes to Context::Param, which returns an empty view for
  // a name the route lacks, so rename both together. One path may carry different guards by
  // method: POST /organizations is P while GET is S. Some GET paths fit two rows, such as
  // /customers/default, which also matches /customers/:id listed before it; which one answers is
  // up to the engine's matching. Rows that name no execution mode or body limit take the defaults
  // of RouteRow. The upload row is the one that sets its own limit.
  return {
      {"POST",   "/auth/login",                         Guard::P, Op(authHandler_, &AuthHandler::Login), Execution::Hashing},
      {"POST",   "/auth/logout",                        Guard::P, Op(authHandler_, &AuthHandler::Logout)},
      {"POST",   "/auth/refresh",                       Guard::P, Op(authHandler_, &AuthHandler::RefreshToken)},
      {"GET",    "/auth/validate",                      Guard::P, Op(authHandler_, &AuthHandler::ValidateToken)},
      {"GET",    "/auth/profile",                       Guard::P, Op(authHandler_, &AuthHandler::GetProfile)},
      {"POST",   "/organizations",                      Guard::P, Op(organizationHandler_, &OrganizationHandler::CreateOrganization), Execution::Hashing},
      {"POST",   "/users",                              Guard::M, Op(userHandler_, &UserHandler::CreateUser), Execution::Hashing},
      {"GET",    "/users",                              Guard::M, Op(userHandler_, &UserHandler::ListUsers)},
      {"GET",    "/users/:id",                          Guard::M, Op(userHandler_, &UserHandler::GetUser)},
      {"PUT",    "/users/:id",                          Guard::M, Op(userHandler_, &UserHandler::UpdateUser)},
      {"DELETE", "/users/:id",                          Guard::M, Op(userHandler_, &UserHandler::DeleteUser)},
      {"PUT",    "/users/:id/activate",                 Guard::M, Op(userHandler_, &UserHandler::ActivateUser)},
      {"PUT",    "/users/:id/deactivate",               Guard::M, Op(userHandler_, &UserHandler::DeactivateUser)},
      {"POST",   "/users/select-outlet",                Guard::M, Op(userHandler_, &UserHandler::UpdateUserOutlet)},
      {"PUT",    "/users/:id/password",                 Guard::A, Op(userHandler_, &UserHandler::ChangePassword), Execution::Hashing},
      {"GET",    "/organizations",                      Guard::S, Op(organizationHandler_, &OrganizationHandler::ListOrganizations)},
      {"GET",    "/organizations/:id",                  Guard::S, Op(organizationHandler_, &OrganizationHandler::GetOrganization)},
      {"PUT",    "/organizations/:id",                  Guard::S, Op(organizationHandler_, &OrganizationHandler::UpdateOrganization)},
      {"DELETE", "/organizations/:id",                  Guard::S, Op(organizationHandler_, &OrganizationHandler::DeleteOrganization)},
      // the catalog, stock, sales and analytics rows sit here
      {"POST",   "/categories",                         Guard::M, Op(categoryHandler_, &CategoryHandler::CreateCategory)},
      {"GET",    "/categories",                         Guard::M, Op(categoryHandler_, &CategoryHandler::ListCategories)},
      {"GET",    "/categories/:id",                     Guard::M, Op(categoryHandler_, &CategoryHandler::GetCategory)},
      {"PUT",    "/categories/:id",                     Guard::M, Op(categoryHandler_, &CategoryHandler::UpdateCategory)},
      {"DELETE", "/categories/:id",                     Guard::M, Op(categoryHandler_, &CategoryHandler::DeleteCategory)},
      {"POST",   "/units",                              Guard::M, Op(unitHandler_, &UnitHandler::Create)},
      {"GET",    "/units",                              Guard::M, Op(unitHandler_, &UnitHandler::GetAll)},
      {"GET",    "/units/:id",                          Guard::M, Op(unitHandler_, &UnitHandler::GetByID)},
      {"PUT",    "/units/:id",                          Guard::M, Op(unitHandler_, &UnitHandler::Update)},
      {"DELETE", "/units/:id",                          Guard::M, Op(unitHandler_, &UnitHandler::Delete)},
      {"POST",   "/products",                           Guard::M, Op(productHandler_, &ProductHandler::CreateProduct)},
      {"GET",    "/products",                           Guard::M, Op(productHandler_, &ProductHandler::ListProducts)},
      {"GET",    "/products/:id",                       Guard::M, Op(productHandler_, &ProductHandler::GetProduct)},
      {"PUT",    "/products/:id",                       Guard::M, Op(productHandler_, &ProductHandler::UpdateProduct)},
      {"DELETE", "/products/:id",                       Guard::M, Op(productHandler_, &ProductHandler::DeleteProduct)},
      {"POST",   "/inventory",                          Guard::M, Op(inventoryHandler_, &InventoryHandler::CreateInventory)},
      {"GET",    "/inventory",                          Guard::M, Op(inventoryHandler_, &InventoryHandler::ListInventory)},
      {"GET",    "/inventory/:id",                      Guard::M, Op(inventoryHandler_, &InventoryHandler::GetInventory)},
      {"PUT",    "/inventory/:id",                      Guard::M, Op(inventoryHandler_, &InventoryHandler::UpdateInventory)},
      {"DELETE", "/inventory/:id",                      Guard::M, Op(inventoryHandler_, &InventoryHandler::DeleteInventory)},
      {"POST",   "/inventory/adjust",                   Guard::M, Op(inventoryHandler_, &InventoryHandler::AdjustInventory)},
      {"GET",    "/inventory/low-stock/:outlet_id",     Guard::M, Op(inventoryHandler_, &InventoryHandler::GetLowStockItems)},
      {"GET",    "/inventory/zero-stock/:outlet_id",    Guard::M, Op(inventoryHandler_, &InventoryHandler::GetZeroStockItems)},
      {"GET",    "/inventory/report/summary/:outlet_id", Guard::M, Op(inventoryReportHandler_, &InventoryReportHandler::GetInventoryReportSummary)},
      {"GET",    "/inventory/report/details/:outlet_id", Guard::M, Op(inventoryReportHandler_, &InventoryReportHandler::GetInventoryReportDetails)},
      {"GET",    "/files/organization",                 Guard::M, Op(fileHandler_, &FileHandler::GetFilesByOrganization)},
      {"GET",    "/files/user",                         Guard::M, Op(fileHandler_, &FileHandler::GetFilesByUser)},
      {"GET",    "/files/:id",                          Guard::M, Op(fileHandler_, &FileHandler::GetFileByID)},
      {"POST",   "/files/upload",                       Guard::M, Op(fileHandler_, &FileHandler::UploadFile), Execution::Blocking, handler::kUploadBodyLimit},
      {"PUT",    "/files/:id",                          Guard::M, Op(fileHandler_, &FileHandler::UpdateFile)},
      {"GET",    "/analytics/payment-methods",          Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetPaymentMethodAnalytics)},
      {"GET",    "/analytics/sales",                    Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetSalesAnalytics)},
      {"GET",    "/analytics/products",                 Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetProductAnalytics)},
      {"GET",    "/analytics/products/categories",      Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetProductAnalyticsPerCategory)},
      {"GET",    "/analytics/dashboard",                Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetDashboardAnalytics)},
      {"GET",    "/analytics/profit-loss",              Guard::M, Op(analyticsHandler_, &AnalyticsHandler::GetProfitLossAnalytics)},
      {"GET",    "/outlets/:outlet_id/reports/daily-transaction.pdf", Guard::M, Op(reportHandler_, &ReportHandler::GetDailyTransactionReportPDF)},
      {"GET",    "/orders",                             Guard::M, Op(orderHandler_, &OrderHandler::ListOrders)},
      {"GET",    "/orders/:id",                         Guard::M, Op(orderHandler_, &OrderHandler::GetOrderByID)},
      {"POST",   "/orders",                             Guard::M, Op(orderHandler_, &OrderHandler::CreateOrder)},
      {"POST",   "/orders/:id/add-items",               Guard::M, Op(orderHandler_, &OrderHandler::AddToOrder)},
      {"PUT",    "/orders/:id",                         Guard::M, Op(orderHandler_, &OrderHandler::UpdateOrder)},
      {"PUT",    "/orders/:id/customer",                Guard::M, Op(orderHandler_, &OrderHandler::SetOrderCustomer)},
      {"POST",   "/orders/void",                        Guard::M, Op(orderHandler_, &OrderHandler::VoidOrder)},
      {"POST",   "/orders/:id/refund",                  Guard::M, Op(orderHandler_, &OrderHandler::RefundOrder)},
      {"POST",   "/orders/split-bill",                  Guard::M, Op(orderHandler_, &OrderHandler::SplitBill)},
      {"POST",   "/payments",                           Guard::M, Op(orderHandler_, &OrderHandler::CreatePayment)},
      {"POST",   "/payments/:id/refund",                Guard::M, Op(orderHandler_, &OrderHandler::RefundPayment)},
      {"POST",   "/payment-methods",                    Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::CreatePaymentMethod)},
      {"GET",    "/payment-methods",                    Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::ListPaymentMethods)},
      {"GET",    "/payment-methods/:id",                Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::GetPaymentMethod)},
      {"PUT",    "/payment-methods/:id",                Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::UpdatePaymentMethod)},
      {"DELETE", "/payment-methods/:id",                Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::DeletePaymentMethod)},
      {"GET",    "/payment-methods/organization/:organization_id/active", Guard::M, Op(paymentMethodHandler_, &PaymentMethodHandler::GetActivePaymentMethodsByOrganization)},
      {"POST",   "/ingredients",                        Guard::M, Op(ingredientHandler_, &IngredientHandler::Create)},
      {"GET",    "/ingredients",                        Guard::M, Op(ingredientHandler_, &IngredientHandler::GetAll)},
      {"GET",    "/ingredients/:id",                    Guard::M, Op(ingredientHandler_, &IngredientHandler::GetByID)},
      {"PUT",    "/ingredients/:id",                    Guard::M, Op(ingredientHandler_, &IngredientHandler::Update)},
      {"DELETE", "/ingredients/:id",                    Guard::M, Op(ingredientHandler_, &IngredientHandler::Delete)},
      {"POST",   "/product-recipes",                    Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::Create)},
      {"POST",   "/product-recipes/bulk",               Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::BulkCreate)},
      {"GET",    "/product-recipes/:id",                Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::GetByID)},
      {"PUT",    "/product-recipes/:id",                Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::Update)},
      {"DELETE", "/product-recipes/:id",                Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::Delete)},
      {"GET",    "/product-recipes/product/:product_id", Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::GetByProductID)},
      {"GET",    "/product-recipes/ingredient/:ingredient_id", Guard::M, Op(productRecipeHandler_, &ProductRecipeHandler::GetByIngredientID)},
      {"POST",   "/customers",                          Guard::M, Op(customerHandler_, &CustomerHandler::CreateCustomer)},
      {"GET",    "/customers",                          Guard::M, Op(customerHandler_, &CustomerHandler::ListCustomers)},
      {"GET",    "/customers/:id",                      Guard::M, Op(customerHandler_, &CustomerHandler::GetCustomer)},
      {"PUT",    "/customers/:id",                      Guard::M, Op(customerHandler_, &CustomerHandler::UpdateCustomer)},
      {"DELETE", "/customers/:id",                      Guard::M, Op(customerHandler_, &CustomerHandler::DeleteCustomer)},
      {"POST",   "/customers/set-default",              Guard::M, Op(customerHandler_, &CustomerHandler::SetDefaultCustomer)},
      {"GET",    "/customers/default",                  Guard::M, Op(customerHandler_, &CustomerHandler::GetDefaultCustomer)},
      {"POST",   "/tables",                             Guard::M, Op(tableHandler_, &TableHandler::Create)},
      {"GET",    "/tables",                             Guard::M, Op(tableHandler_, &TableHandler::List)},
      {"GET",    "/tables/:id",                         Guard::M, Op(tableHandler_, &TableHandler::GetByID)},
      {"PUT",    "/tables/:id",                         Guard::M, Op(tableHandler_, &TableHandler::Update)},
      {"DELETE", "/tables/:id",                         Guard::M, Op(tableHandler_, &TableHandler::Delete)},
      {"POST",   "/tables/:id/occupy",                  Guard::M, Op(tableHandler_, &TableHandler::OccupyTable)},
      {"POST",   "/tables/:id/release",                 Guard::M, Op(tableHandler_, &TableHandler::ReleaseTable)},
      {"GET",    "/outlets/list",                       Guard::M, Op(outletHandler_, &OutletHandler::ListOutlets)},
      {"GET",    "/outlets/detail/:id",                 Guard::M, Op(outletHandler_, &OutletHandler::GetOutlet)},
      {"PUT",    "/outlets/detail/:id",                 Guard::M, Op(outletHandler_, &OutletHandler::UpdateOutlet)},
      {"GET",    "/outlets/printer-setting/:outlet_id", Guard::M, Op(outletSettingHandler_, &OutletSettingHandlerImpl::GetPrinterSettings)},
      {"PUT",    "/outlets/printer-setting/:outlet_id", Guard::M, Op(outletSettingHandler_, &OutletSettingHandlerImpl::UpdatePrinterSettings)},
      {"GET",    "/outlets/:outlet_id/tables/available", Guard::M, Op(tableHandler_, &TableHandler::GetAvailableTables)},
      {"GET",    "/outlets/:outlet_id/tables/occupied", Guard::M, Op(tableHandler_, &TableHandler::GetOccupiedTables)},
  };
  // clang-format on
}

// Registers the health route and then the rows of the table. Guards are chosen here alone, so a
// route added directly on the engine, as the health route is, gets none of them.
void Router::addAppRoutes(Engine& engine) const {
  // The health route sits on the engine itself and never blocks.
  engine.Group("").Handle("GET", "/health", Op(healthHandler_, &handler::HealthHandler::HealthCheck),
                          Execution::Inline);

  // Prefix for the table's paths: the row "/users/:id" is served as /api/v1/users/:id. The health
  // route was registered outside this group and stays at /health.
  RouterGroup api = engine.Group("/api/v1");
  // The guards are created once and copied into the rows' chains. auth is a chain of one handler,
  // so Guard::A can assign it whole, while M and S take its front() and put their role check
  // behind it.
  const HandlersChain auth{authMiddleware_->RequireAuth()};
  const HandlerFunc adminOrManager = authMiddleware_->RequireAdminOrManager();
  const HandlerFunc superAdmin = authMiddleware_->RequireSuperAdmin();
  // The temporary table lives until the loop ends and its rows die with it, so whatever the engine
  // keeps of a row has to be a copy.
  for (auto& row : RouteTable()) {
    // Declared inside the loop so that a row starts with an empty chain. Declared outside, it
    // could carry a guard over to the next row, as Guard::P assigns nothing.
    HandlersChain chain;
    // There is no default case: a guard value without a case would leave the chain empty and
    // register the route with no check. A new Guard value therefore needs its own case here.
    switch (row.guard) {
      // No middleware from here, so whatever a P route requires of its caller is up to its own
      // handler.
      case Guard::P: break;
      case Guard::A: chain = auth; break;
      // The order matters, because Context::Next runs a chain from index 0 upwards. If the
      // authentication step calls Abort, index_ jumps to 1 << 30, the loop condition fails and the
      // role check behind it in the same chain does not run. With the two swapped, the role check
      // would run for a request not yet authenticated.
      case Guard::M: chain = {auth.front(), adminOrManager}; break;
      // Same shape as M with a different second step, so authentication again comes before the
      // role check.
      case Guard::S: chain = {auth.front(), superAdmin}; break;
    }
    // A row gets a group of its own, so its guards apply to that route and not to its neighbours.
    // The group's prefix is empty and leaves the path as "/api/v1" plus row.path. chain is moved
    // from here and must not be read afterwards in this pass. For POST /files/upload this passes
    // the auth and admin-or-manager steps, then Execution::Blocking and handler::kUploadBodyLimit
    // along with the handler.
    api.Group("", std::move(chain)).Handle(row.method, row.path, row.handler, row.execution, row.body_limit);
  }
}

}  // namespace pos::router
