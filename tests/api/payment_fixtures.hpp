/*
 * Builds the state that payment tests start from, partly by direct SQL and partly through the HTTP
 * routes. Set-up runs the base fixture first, then seeds a catalogue and payment methods whose ids
 * the helpers reuse. A test typically creates an order, posts a payment for it with the first
 * organization's token, and reads the order, table or stock back to see the effect. Rows of the
 * second organization serve as targets that this token does not own.
 */
#pragma once
// Orders ready to be paid: two organizations, products with stock rows, a
// payment method each, and helpers that create orders through the API.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/sales_fixtures.hpp"

namespace pos::testing::api {

class PaymentApiTest : public SalesApiTest {
 protected:
  // The base set-up must run first, because the statements below use the organization and outlet
  // ids it leaves in mine_ and other_. No inventory rows are added here; a test that needs stock
  // calls SeedStock.
  void SetUp() override {
    SalesApiTest::SetUp();
    ExecSql("UPDATE outlets SET tax_rate = 0.1 WHERE id = '" + mine_.outlet_id + "'");
    coffee_ = SeedProduct(mine_.organization_id, "Coffee", 10, 4);
    tea_ = SeedProduct(mine_.organization_id, "Tea", 5, 1);
    large_ = SeedVariant(coffee_, "Large", 2.5);
    cash_ = SeedMethod(mine_.organization_id, "Cash");
    theirCash_ = SeedMethod(other_.organization_id, "Their cash");
  }

  // Returns the new row's id. std::to_string writes six decimals, so a price of 2.5 enters the SQL
  // as 2.500000 and finer digits are lost.
  static std::string SeedProduct(const std::string& org, const std::string& name, double price, double cost) {
    return Scalar("INSERT INTO products (organization_id, category_id, name, price, cost, created_at, updated_at) "
                  "VALUES ('" + org + "', gen_random_uuid(), '" + name + "', " + std::to_string(price) + ", " +
                  std::to_string(cost) + ", now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
  }
  static std::string SeedVariant(const std::string& product, const std::string& name, double modifier) {
    return Scalar("INSERT INTO product_variants (product_id, name, price_modifier, created_at, updated_at) VALUES ('" +
                  product + "', '" + name + "', " + std::to_string(modifier) +
                  ", now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
  }
  static std::string SeedMethod(const std::string& org, const std::string& name) {
    return Scalar("INSERT INTO payment_methods (organization_id, name, type, created_at, updated_at) VALUES ('" + org +
                  "', '" + name + "', 'cash', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
  }
  void SeedStock(const std::string& product, int quantity) {
    ExecSql("INSERT INTO inventory (outlet_id, product_id, quantity, updated_at) VALUES ('" + mine_.outlet_id + "', '" +
            product + "', " + std::to_string(quantity) + ", now() AT TIME ZONE 'UTC')");
  }
  // Sums the product's rows over all outlets. With no row the sum is NULL and becomes -1, which
  // tells "no stock row" apart from a stock of 0.
  int Stock(const std::string& product) {
    return std::stoi(Scalar("SELECT COALESCE(sum(quantity), -1) FROM inventory WHERE product_id = '" + product + "'"));
  }

  // An order of the other organization, in the given statuses.
  std::string ForeignOrder(const std::string& status, const std::string& payment_status) {
    // Written straight to the table, so a test can pick a pair of statuses without walking an
    // order through the API. The total is fixed at 20 and no item rows are added.
    return Scalar("INSERT INTO orders (organization_id, outlet_id, user_id, order_number, order_type, status, "
                  "payment_status, subtotal, tax_amount, total_amount, created_at, updated_at) VALUES ('" +
                  other_.organization_id + "', '" + other_.outlet_id + "', gen_random_uuid(), 'X-1', 'dine_in', '" +
                  status + "', '" + payment_status + "', 20, 0, 20, now(), now()) RETURNING id");
  }

  static Json Item(const std::string& product, int qty, std::optional<std::string> variant = std::nullopt) {
    Json j{{"product_id", product}, {"quantity", qty}};
    // Without a variant the key is left out of the body rather than sent as null.
    if (variant) j["product_variant_id"] = *variant;
    return j;
  }
  // A new order of the items; its answer.
  Json NewOrder(Json items) {
    return Data(Post("/api/v1/orders",
                     Json{{"outlet_id", mine_.outlet_id}, {"order_type", "dine_in"}, {"order_items", std::move(items)}},
                     auth_));
  }
  // A new order seated at a new table of the outlet; the table's id.
  std::string SeatedOrder(Json items, Json& order) {
    const std::string table = Scalar("INSERT INTO tables (organization_id, outlet_id, table_name) VALUES ('" +
                                     mine_.organization_id + "', '" + mine_.outlet_id + "', 'T') RETURNING id");
    order = Data(Post("/api/v1/orders",
                      Json{{"outlet_id", mine_.outlet_id}, {"order_type", "dine_in"}, {"table_id", table},
                           {"order_items", std::move(items)}},
                      auth_));
    // Confirms the starting point: the table is taken by this order and nothing is recorded as
    // paid yet.
    EXPECT_EQ(TableState(table), "occupied 0.00 " + order["id"].get<std::string>());
    return table;
  }
  // Joins three columns into one string to compare. A NULL order_id is shown as "-", since || with
  // a NULL operand would turn the whole result into NULL.
  static std::string TableState(const std::string& table) {
    return Scalar("SELECT status || ' ' || payment_amount || ' ' || COALESCE(order_id::text, '-') FROM tables "
                  "WHERE id = '" + table + "'");
  }
  // The order must hold an "id": operator[] on a const Json does not add a missing key, and
  // reading one is undefined.
  Json PaymentBody(const Json& order, double amount) const {
    return Json{{"order_id", order["id"]}, {"payment_method_id", cash_}, {"amount", amount}};
  }
  HttpResponse Pay(const Json& body) { return Post("/api/v1/payments", body, auth_); }
  HttpResponse RefundPayment(const std::string& payment, double amount) {
    return Post("/api/v1/payments/" + payment + "/refund", Json{{"refund_amount", amount}}, auth_);
  }
  // An order of 60,000 at an outlet without tax: two lines of 30,000.
  Json BigOrder() {
    // The zero rate stays on the outlet for the rest of the test, so orders created later are
    // affected too.
    ExecSql("UPDATE outlets SET tax_rate = 0 WHERE id = '" + mine_.outlet_id + "'");
    return NewOrder(Json::array({Item(SeedProduct(mine_.organization_id, "Platter", 30000, 0), 1),
                                 Item(SeedProduct(mine_.organization_id, "Tray", 30000, 0), 1)}));
  }
  // Uses only the id of the answer passed in and fetches the order again, so changes made since
  // then show up.
  Json Order(const Json& order) { return Data(Client().Get("/api/v1/orders/" + order["id"].get<std::string>(), auth_)); }

  // Runs the requests at once on their own connections; the answers' statuses.
  std::vector<int> InParallel(const std::vector<std::pair<std::string, Json>>& requests) {
    // Sized before any thread starts, so each thread writes its own element without a lock or a
    // reallocation. Statuses therefore follow the order of the requests, not the order of
    // completion.
    std::vector<int> statuses(requests.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      // The index is captured by value because the loop goes on changing it while threads run. The
      // client is made per thread, as Client() hands out one shared, lazily created connection.
      threads.emplace_back([&, i] {
        auto client = NewClient();
        statuses[i] = client.Post(requests[i].first, requests[i].second.dump(), auth_).status;
      });
    }
    // The threads hold references to statuses and requests, so all must finish before the return.
    for (auto& t : threads) t.join();
    return statuses;
  }

  // Row ids, filled anew for each test. large_ is a variant of coffee_, and theirCash_ belongs to
  // the other organization.
  std::string coffee_, tea_, large_, cash_, theirCash_;
};

}  // namespace pos::testing::api
