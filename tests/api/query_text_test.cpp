// Query text that is not UTF-8 or holds NUL never reaches the database, where
// it failed as SQLSTATE 22021: each list refuses it with its own answer.
#include <regex>

#include "internal/app/app.hpp"
#include "internal/router/router.hpp"
#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

class QueryTextTest : public PaymentApiTest {};

TEST_F(QueryTextTest, ListsRefuseItWithTheirOwnValidationAnswer) {
  auto cause = [](const std::string& key) { return "query parameter \"" + key + "\" is not valid UTF-8 text"; };
  struct Case {
    std::string target;
    int status;
    Json answer;
  } cases[] = {
      {"/api/v1/products?search=%ff", 400, Failure("310", "request", cause("search"))},
      {"/api/v1/products?search=caf%C3", 400, Failure("310", "request", cause("search"))},
      {"/api/v1/categories?business_type=a%00b", 400, Failure("310", "request", cause("business_type"))},
      {"/api/v1/units?search=%ed%a0%80", 400, Failure("310", "request", cause("search"))},
      {"/api/v1/payment-methods?type=%c0%af", 400, Failure("304", "request", cause("type"))},
      {"/api/v1/tables?status=%ff", 400, Failure("304", "request", cause("status"))},
      {"/api/v1/inventory?search=%ff", 400, Failure("310", "request", cause("search"))},
      {"/api/v1/products?%ff=1", 400, Failure("310", "request", "query parameter name is not valid UTF-8 text")},
      // The order and customer lists answer their refusals with codes outside the table.
      {"/api/v1/orders?status=%ff", 500, Failure("invalid_query_parameters", "OrderHandler::ListOrders", cause("status"))},
      {"/api/v1/customers?search=%ff", 500, Failure("VALIDATION_ERROR", "request", cause("search"))},
      {"/api/v1/analytics/sales?group_by=%ff", 500,
       Failure("invalid_request", "AnalyticsHandler::GetSalesAnalytics", cause("group_by"))},
      {"/api/v1/users?role=%ff", 400,
       Json{{"error", cause("role")}, {"message", ""},
            {"details", {{"entity", "user_validator"}, {"error_code", "310"}}}, {"code", 400}}},
  };
  for (const auto& c : cases) {
    auto res = Client().Get(c.target, auth_);
    EXPECT_EQ(res.status, c.status) << c.target << ": " << res.body;
    EXPECT_EQ(res.Json(), c.answer) << c.target;
  }
  // Well-formed text still searches.
  EXPECT_EQ(Client().Get("/api/v1/products?search=caf%C3%A9", auth_).status, 200);
  EXPECT_EQ(Client().Get("/api/v1/orders?status=pending", auth_).status, 200);
}

// Every GET route, with every text key the lists read set to a malformed
// value: none answers with the database's refusal.
TEST_F(QueryTextTest, NoRouteHandsItToTheDatabase) {
  const Headers super = Bearer(SuperAdminToken());
  std::string query;
  for (const char* key : {"search", "status", "type", "role", "business_type", "plan_type", "order_type",
                          "payment_status", "group_by", "sort_by", "sort_order", "date", "date_from", "date_to",
                          "is_active", "is_void", "is_refund", "variant_id", "category_id", "outlet_id", "user_id",
                          "customer_id", "organization_id", "page", "limit", "offset"}) {
    query += std::string(query.empty() ? "?" : "&") + key + "=%ff";
  }
  const std::regex param(":[a-z_]+");
  int routes = 0;
  for (const auto& row : server_->application()->router()->RouteTable()) {
    if (row.method != "GET") continue;
    ++routes;
    // Ids of no row: the routes that read their query before the row still do.
    std::string path = "/api/v1" + std::regex_replace(std::string(row.path), param, "6c1f3a52-0d0e-4c5b-9f59-3d1f0f6a2b11");
    if (row.path == "/health") path = "/health";
    auto res = Client().Get(path + query, row.guard == router::Guard::S ? super : auth_);
    EXPECT_EQ(res.body.find("invalid byte sequence"), std::string::npos) << path << ": " << res.body;
    EXPECT_EQ(res.body.find("SQLSTATE"), std::string::npos) << path << ": " << res.body;
  }
  EXPECT_GT(routes, 40);
}

}  // namespace
}  // namespace pos::testing::api
