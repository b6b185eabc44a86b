// The order routes end to end: creation priced from the catalog, numbering,
// additions under the order lock, reading, listing, completion and customers.
#include <mutex>
#include <set>
#include <thread>

#include "internal/entities/order_entity.hpp"
#include "internal/util/date_include.hpp"
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Runs the order routes against a live server and database with two organizations, and checks both
// the answers and the rows behind them. Setup gives the caller's outlet a 10% tax and seeds a
// small catalog, from which the tests work out their expected amounts. Orders are created through
// the route; states that are awkward to reach, such as void, partly paid or owned by the other
// organization, are then written straight into the tables. Refusals are mostly tables of cases
// that compare the whole error body, followed by a query showing that nothing was stored. The
// parallel tests give each thread its own client and read the results after joining.
class OrderTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // The base comes first, as the statements below need the ids of both organizations and the
    // outlet.
    TwoTenantsTest::SetUp();
    ExecSql("UPDATE outlets SET tax_rate = 0.1 WHERE id = '" + mine_.outlet_id + "'");
    coffee_ = SeedProduct(mine_.organization_id, "Coffee", 10, 4);
    tea_ = SeedProduct(mine_.organization_id, "Tea", 5, 1);
    // Needs the id in coffee_, so it follows the product. Large costs 10 + 2.5 = 12.5; its own
    // cost of 0 makes the product's cost of 4 apply.
    large_ = SeedVariant(coffee_, "Large", 2.5, 0);
    foreign_ = SeedProduct(other_.organization_id, "Theirs", 7, 1);
  }

  // The timestamps are written as UTC wall time whatever zone the database session uses. The
  // printer type 'bar' is what the creation test expects on the order line.
  static std::string SeedProduct(const std::string& org, const std::string& name, double price, double cost) {
    return Scalar("INSERT INTO products (organization_id, category_id, name, price, cost, printer_type, created_at, "
                  "updated_at) VALUES ('" + org + "', gen_random_uuid(), '" + name + "', " + std::to_string(price) +
                  ", " + std::to_string(cost) + ", 'bar', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') "
                  "RETURNING id");
  }
  // The modifier is an amount added to the product's price, not a price of its own.
  static std::string SeedVariant(const std::string& product, const std::string& name, double modifier, double cost) {
    return Scalar("INSERT INTO product_variants (product_id, name, price_modifier, cost, created_at, updated_at) "
                  "VALUES ('" + product + "', '" + name + "', " + std::to_string(modifier) + ", " +
                  std::to_string(cost) + ", now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
  }

  Json Item(const std::string& product, int qty, std::optional<std::string> variant = std::nullopt) {
    Json j{{"product_id", product}, {"quantity", qty}};
    // Without a variant the key is left out of the JSON altogether instead of being sent as null.
    if (variant) j["product_variant_id"] = *variant;
    return j;
  }
  Json OrderBody(Json items, const std::string& outlet = {}) {
    // An empty outlet stands for the caller's own, so tests name one just to order elsewhere.
    return Json{{"outlet_id", outlet.empty() ? mine_.outlet_id : outlet}, {"order_type", "dine_in"},
                {"order_items", std::move(items)}};
  }
  // Hands back the raw response for tests that expect a refusal; Created is for those that need
  // the order itself.
  HttpResponse Create(const Json& body) { return PostJson("/api/v1/orders", body, auth_); }
  Json Created(const Json& body) {
    auto res = Create(body);
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and does not compile
    // in a function that returns one. After a failure here the caller goes on with whatever the
    // body holds.
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"];
  }
  static std::string Month() {
    const auto p = LocalYearMonth(Now());
    // Formats a number with counter 0 and cuts the counter off, leaving the prefix to which tests
    // append six digits, as in Month() + "000001".
    return entities::FormatOrderNumber(p.year, p.month, 0).substr(0, 11);
  }

  std::string coffee_, tea_, large_, foreign_;
};

TEST_F(OrderTest, CreationPricesFromTheCatalogAndTaxes) {
  // Two Large coffees: 2 × 12.5 = 25, tax 2.5, total 27.5, cost 2 × 4 = 8. The price of 1 sent
  // below would give a subtotal of 2.
  Json big = Item(coffee_, 2, large_);
  big["unit_price"] = 1;  // ignored: prices come from the catalog
  // Nested values are sent on purpose: the modifiers must come back in the same structure.
  big["modifiers"] = Json::array({Json{{"size", "L"}}, Json{{"extra", Json::array({"ice"})}}});
  big["notes"] = "less sugar";
  Json body = OrderBody(Json::array({big}));
  // There is no key for the name in the answer; it is expected back inside the metadata.
  body["customer_name"] = "Budi";
  body["notes"] = "window seat";
  body["table_number"] = "A1";
  body["user_id"] = other_.organization_id;  // replaced by the caller

  auto o = Created(body);
  // Vectors compare element by element, so a key that is added, dropped or moved fails here. With
  // no payment yet there is neither a payments nor a split_type key; the reading test covers both.
  EXPECT_EQ(Keys(o), (std::vector<std::string>{
                         "id", "order_number", "outlet_id", "user_id", "table_number", "order_type", "status",
                         "subtotal", "tax_amount", "discount_amount", "total_amount", "total_cost",
                         "remaining_amount", "payment_status", "refund_amount", "is_void", "is_refund", "notes",
                         "metadata", "created_at", "updated_at", "order_items", "total_paid", "payment_count"}));
  EXPECT_EQ(o["order_number"], Month() + "000001");
  // The user is the one logged in, not the id put into the body.
  EXPECT_EQ(o["user_id"], mine_.data["admin_user"]["id"]);
  EXPECT_EQ(o["table_number"], "A1");
  EXPECT_EQ(o["status"], "pending");
  EXPECT_EQ(o["payment_status"], "pending");
  EXPECT_EQ(o["subtotal"], 25);
  EXPECT_EQ(o["tax_amount"], 2.5);
  EXPECT_EQ(o["total_amount"], 27.5);
  EXPECT_EQ(o["remaining_amount"], 27.5);
  EXPECT_EQ(o["discount_amount"], 0);
  EXPECT_EQ(o["total_cost"], 8);  // the variant's cost is 0: the product's applies
  EXPECT_EQ(o["total_paid"], 0);
  EXPECT_EQ(o["payment_count"], 0);
  // The answer leaves the order's notes null although the body sent some, whereas the item's notes
  // further down come back as sent.
  EXPECT_TRUE(o["notes"].is_null());
  EXPECT_EQ(o["metadata"], (Json{{"customer_name", "Budi"}}));
  ASSERT_EQ(o["order_items"].size(), 1u);
  const auto& it = o["order_items"][0];
  EXPECT_EQ(Keys(it), (std::vector<std::string>{"id", "order_id", "product_id", "product_name", "product_variant_id",
                                                "product_variant_name", "quantity", "unit_price", "total_price",
                                                "modifiers", "notes", "status", "created_at", "updated_at",
                                                "printer_type", "paid_quantity"}));
  EXPECT_EQ(it["product_name"], "Coffee");
  EXPECT_EQ(it["product_variant_name"], "Large");
  EXPECT_EQ(it["unit_price"], 12.5);
  EXPECT_EQ(it["total_price"], 25);
  EXPECT_EQ(it["modifiers"], big["modifiers"]);
  EXPECT_EQ(it["notes"], "less sugar");
  EXPECT_EQ(it["printer_type"], "bar");
  EXPECT_EQ(it["paid_quantity"], 0);

  // Without a customer name or other metadata there is no metadata key.
  auto plain = Created(OrderBody(Json::array({Item(tea_, 1), Item(coffee_, 1), Item(coffee_, 1, large_)})));
  EXPECT_FALSE(plain.contains("metadata"));
  EXPECT_EQ(plain["order_number"], Month() + "000002");
  // 5 + 10 + 12.5. The plain coffee and the large one stay separate lines, and the lines keep the
  // order in which they were sent.
  EXPECT_EQ(plain["subtotal"], 27.5);
  EXPECT_EQ(plain["order_items"].size(), 3u);
  EXPECT_EQ(plain["order_items"][0]["product_name"], "Tea");
  EXPECT_TRUE(plain["order_items"][0]["product_variant_id"].is_null());
  // A line without a variant still has the variant's id key, as null, but no key for its name.
  EXPECT_FALSE(plain["order_items"][0].contains("product_variant_name"));
}

TEST_F(OrderTest, CreationRefusals) {
  // A well-formed id that matches no row, so it gets past parsing and fails at the lookup.
  const std::string missing = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  // Prices come from the catalog, yet a negative one in the body is still refused.
  Json negative = Item(coffee_, 1);
  negative["unit_price"] = -1;
  Json no_outlet = OrderBody(Json::array({Item(coffee_, 1)}));
  no_outlet.erase("outlet_id");
  Json nil_table = OrderBody(Json::array({Item(coffee_, 1)}));
  // The nil id parses as a UUID, so it takes a check of its own, apart from that for a malformed
  // id.
  nil_table["table_id"] = "00000000-0000-0000-0000-000000000000";
  const std::string other_variant = SeedVariant(tea_, "Pot", 1, 0);
  // The cause shows how far a request got. A malformed id fails while the body is decoded, with
  // its own code; the plain validation errors concern the body alone; those starting with "failed
  // to create order" depend on what the database holds. Items are counted from 1, so the zero
  // quantity in second place is item 2.
  struct Case {
    std::string name;
    Json body;
    std::string code, cause;
  } cases[] = {
      {"no outlet", no_outlet, "internal_error", "validation error: outlet ID is required"},
      {"no items", OrderBody(Json::array()), "internal_error", "validation error: order must have at least one item"},
      {"negative unit price", OrderBody(Json::array({negative})), "internal_error",
       "validation error: unit price cannot be negative for item 1"},
      {"zero quantity", OrderBody(Json::array({Item(coffee_, 1), Item(coffee_, 0)})), "internal_error",
       "validation error: quantity must be greater than zero for item 2"},
      {"nil table", nil_table, "internal_error", "validation error: table ID cannot be nil if provided"},
      {"missing product", OrderBody(Json::array({Item(missing, 1)})), "internal_error",
       "failed to create order: product not found: record not found"},
      {"another organization's product", OrderBody(Json::array({Item(foreign_, 1)})), "internal_error",
       "failed to create order: product not found: record not found"},
      {"variant of another product", OrderBody(Json::array({Item(coffee_, 1, other_variant)})), "internal_error",
       "failed to create order: product variant does not belong to the specified product"},
      {"another organization's outlet", OrderBody(Json::array({Item(coffee_, 1)}), other_.outlet_id),
       "internal_error", "failed to create order: outlet not found: record not found"},
      {"malformed id", Json{{"outlet_id", "42"}}, "invalid_request",
       "json: field CreateOrderRequest.outlet_id: invalid UUID length: 2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto res = Create(k.body);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), Failure(k.code, "OrderHandler::CreateOrder", k.cause));
  }
  // Checked after the loop, so it covers the refusals together.
  EXPECT_EQ(Count("SELECT count(*) FROM orders"), 0);
  // A foreign outlet consumed no number and left no counter row.
  EXPECT_EQ(Count("SELECT count(*) FROM order_sequences WHERE outlet_id = '" + other_.outlet_id + "'"), 0);
}

TEST_F(OrderTest, NumbersPerOutletWithGapsAndUnderParallelCreation) {
  // A second outlet of the same organization: it sells the same products but counts from 000001 by
  // itself.
  const std::string second = Scalar("INSERT INTO outlets (organization_id, name, created_at, updated_at) VALUES ('" +
                                    mine_.organization_id + "', 'Second', now(), now()) RETURNING id");
  EXPECT_EQ(Created(OrderBody(Json::array({Item(tea_, 1)})))["order_number"], Month() + "000001");
  EXPECT_EQ(Created(OrderBody(Json::array({Item(tea_, 1)}), second))["order_number"], Month() + "000001");

  // An item that cannot be stored undoes the order, and its number stays used.
  Json bad = Item(tea_, 1);
  // Longer than the column takes, so the insert of this item fails. A good item stands before it,
  // and the count of order items below shows that this one was undone too.
  bad["notes"] = std::string(501, 'x');
  auto res = Create(OrderBody(Json::array({Item(tea_, 1), bad})));
  EXPECT_EQ(res.status, 500);
  // Just the start is compared, as the rest is the database's own wording.
  EXPECT_TRUE(res.Json()["errors"][0]["cause"].get<std::string>().starts_with(
      "failed to create order: failed to create order item: "))
      << res.body;
  EXPECT_EQ(Count("SELECT count(*) FROM orders"), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM order_items"), 2);
  // 000002 went to the failed order and is not given out again.
  EXPECT_EQ(Created(OrderBody(Json::array({Item(tea_, 1)})))["order_number"], Month() + "000003");

  constexpr int kThreads = 8;
  // Sized before the threads start and written by each at its own index, so it needs no lock.
  std::vector<std::string> numbers(kThreads);
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value, because the loop variable changes while the thread runs.
    ts.emplace_back([&, t] {
      auto c = NewClient();
      auto r = c.Post("/api/v1/orders", OrderBody(Json::array({Item(tea_, 1)}), second).dump(), auth_);
      // A failed request leaves its body in place of a number, so that the message of the size
      // check can show it.
      numbers[t] = r.status == 200 ? r.Json()["data"]["order_number"].get<std::string>() : r.body;
    });
  }
  for (auto& t : ts) t.join();
  std::set<std::string> got(numbers.begin(), numbers.end());
  // Eight different numbers with 000002 lowest and 000009 highest leave no room for a gap or a
  // duplicate. The zero padding makes the order of the strings that of the numbers. 000001 was
  // taken by the order at the top of the test.
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads)) << numbers[0];
  EXPECT_EQ(*got.begin(), Month() + "000002");
  EXPECT_EQ(*got.rbegin(), Month() + "000009");
}

TEST_F(OrderTest, TwoInstancesOnOneDatabaseNumberOrdersGapFree) {
  // A second instance: its own pool and wiring over the same database, as a
  // second process behind a load balancer would be.
  auto second = TestServer::ForApp(TestConfig());
  // 2 instances × 8 clients × 3 orders = 48 orders, for one outlet.
  constexpr int kClientsEach = 8, kOrdersEach = 3, kTotal = 2 * kClientsEach * kOrdersEach;
  // Guards the vector, as the threads append to it in no fixed order and push_back may move its
  // elements.
  std::mutex mu;
  std::vector<std::string> numbers;
  std::vector<std::thread> ts;
  for (const unsigned short port : {server_->Port(), second->Port()}) {
    for (int t = 0; t < kClientsEach; ++t) {
      ts.emplace_back([&, port] {
        HttpClient c(port);
        for (int k = 0; k < kOrdersEach; ++k) {
          auto r = c.Post("/api/v1/orders", OrderBody(Json::array({Item(tea_, 1)})).dump(), auth_);
          // Locked after the request has returned, so the requests themselves still overlap;
          // locking earlier would run them one by one and test nothing.
          std::lock_guard lock(mu);
          numbers.push_back(r.status == 200 ? r.Json()["data"]["order_number"].get<std::string>() : r.body);
        }
      });
    }
  }
  for (auto& t : ts) t.join();
  const std::set<std::string> got(numbers.begin(), numbers.end());
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kTotal)) << numbers[0];
  const auto p = LocalYearMonth(Now());
  EXPECT_EQ(*got.begin(), entities::FormatOrderNumber(p.year, p.month, 1));
  // 48 different numbers from 1 to 48 mean that the two instances share one counter in the
  // database and keep none in memory.
  EXPECT_EQ(*got.rbegin(), entities::FormatOrderNumber(p.year, p.month, kTotal));
  EXPECT_EQ(Count("SELECT count(DISTINCT order_number) FROM orders"), kTotal);
}

TEST_F(OrderTest, AddItemsRecomputesAndRefuses) {
  auto o = Created(OrderBody(Json::array({Item(coffee_, 2, large_)})));  // 25.00
  const std::string id = o["id"];
  // A discount and a completed payment of 10: the remaining amount is what is left.
  ExecSql("UPDATE orders SET discount_amount = 3, payment_status = 'partial' WHERE id = '" + id + "'");
  // Written straight into the table, so the order's own amounts stay as they were until the
  // addition recomputes them.
  ExecSql("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) VALUES ('" +
          id + "', gen_random_uuid(), 10, 'completed', now(), now())");
  // Two teas add 10 to the subtotal of 25.
  Json body{{"order_items", Json::array({Item(tea_, 2)})}, {"metadata", Json{{"course", 2}}}};
  auto res = PostJson("/api/v1/orders/" + id + "/add-items", body, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const auto d = res.Json()["data"];
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"order_id", "order_number", "added_items", "updated_order"}));
  EXPECT_EQ(d["order_number"], o["order_number"]);
  ASSERT_EQ(d["added_items"].size(), 1u);
  EXPECT_EQ(d["added_items"][0]["product_name"], "");  // as stored, without the product
  EXPECT_EQ(d["added_items"][0]["total_price"], 10);
  const auto& u = d["updated_order"];
  EXPECT_EQ(u["subtotal"], 35);
  // Taken on the full 35 before the discount; taxing 32 would give 3.2.
  EXPECT_EQ(u["tax_amount"], 3.5);
  EXPECT_EQ(u["total_amount"], 35.5);     // 35 + 3.5 − 3
  EXPECT_EQ(u["remaining_amount"], 25.5);  // less the completed payment
  // 8 for the two coffees and 2 × 1 for the teas.
  EXPECT_EQ(u["total_cost"], 10);
  EXPECT_EQ(u["payment_status"], "partial");
  // Sent with the addition and stored on the order, which had no metadata before.
  EXPECT_EQ(u["metadata"], (Json{{"course", 2}}));
  EXPECT_EQ(u["order_items"].size(), 2u);
  // The updated order is read with its products, so the name that is empty under added_items is
  // present here.
  EXPECT_EQ(u["order_items"][1]["product_name"], "Tea");
  EXPECT_EQ(u["total_paid"], 10);

  // Created normally and then moved to the other organization, so that the owner is the one thing
  // that sets it apart from an order the caller may change.
  auto other_order = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET organization_id = '" + other_.organization_id + "' WHERE id = '" +
          other_order["id"].get<std::string>() + "'");
  auto voided = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET is_void = true WHERE id = '" + voided["id"].get<std::string>() + "'");
  auto paid = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET payment_status = 'completed' WHERE id = '" + paid["id"].get<std::string>() + "'");
  const Json add{{"order_items", Json::array({Item(tea_, 1)})}};
  // "x" fails to parse and gets invalid_id, while the nil id parses and is refused by a later
  // check. The order of another organization gets the answer of one that does not exist.
  struct Case {
    std::string name, path;
    Json body;
    std::string code, cause;
  } cases[] = {
      {"voided", voided["id"], add, "internal_error", "failed to add items to order: cannot modify voided order"},
      {"fully paid", paid["id"], add, "internal_error", "failed to add items to order: cannot modify fully paid order"},
      {"another organization's", other_order["id"], add, "internal_error",
       "failed to add items to order: order not found: record not found"},
      {"no items", id, Json::object(), "internal_error", "validation error: must add at least one item"},
      {"malformed id", "x", add, "invalid_id", "invalid UUID length: 1"},
      {"nil id", "00000000-0000-0000-0000-000000000000", add, "internal_error", "invalid order ID"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto r = PostJson("/api/v1/orders/" + k.path + "/add-items", k.body, auth_);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure(k.code, "OrderHandler::AddToOrder", k.cause));
  }
  // The one line is from its creation; the refused addition left nothing behind.
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE order_id = '" + other_order["id"].get<std::string>() + "'"),
            1);
}

TEST_F(OrderTest, AdditionsWaitForTheOrderLockAndSeeWhatCommitted) {
  const std::string id = Created(OrderBody(Json::array({Item(tea_, 1)})))["id"];
  // Parallel additions: none of the added subtotals is lost.
  constexpr int kThreads = 6;
  // Each thread adds one tea to the same order. Two additions starting from the same old subtotal
  // would lose one of them and end below 5 + 6 × 5 = 35.
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) {
    ts.emplace_back([&] {
      auto c = NewClient();
      auto r = c.Post("/api/v1/orders/" + id + "/add-items",
                      Json{{"order_items", Json::array({Item(tea_, 1)})}}.dump(), auth_);
      EXPECT_EQ(r.status, 200) << r.body;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(Scalar("SELECT subtotal FROM orders WHERE id = '" + id + "'"), "35.00");
  // The first line and the six added ones. The subtotal alone would not show a line stored twice
  // or left out.
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE order_id = '" + id + "'"), 7);

  // A payment that settles the order while an addition waits: the addition is
  // refused and writes nothing over it.
  pqxx::connection conn(TestDatabase().DSN());
  // A transaction on a connection of its own, outside the server's pool. It holds the row lock
  // taken next until it commits.
  pqxx::work payer(conn);
  payer.exec("SELECT id FROM orders WHERE id = '" + id + "' FOR UPDATE");
  // Filled by the thread and read after join, which makes the access ordered without a mutex.
  HttpResponse late;
  std::thread adder([&] {
    auto c = NewClient();
    late = c.Post("/api/v1/orders/" + id + "/add-items", Json{{"order_items", Json::array({Item(tea_, 1)})}}.dump(),
                  auth_);
  });
  // Gives the request time to reach the lock. If it comes later, it meets the order already paid
  // and gets the same refusal, so a slow machine does not fail the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  payer.exec("UPDATE orders SET payment_status = 'completed', status = 'completed', remaining_amount = 0 WHERE id = '" +
             id + "'");
  // Has to come before join: the addition waits for this lock, and joining first would leave the
  // two waiting for each other.
  payer.commit();
  adder.join();
  EXPECT_EQ(late.Json(),
            Failure("internal_error", "OrderHandler::AddToOrder", "failed to add items to order: cannot modify fully paid order"));
  // An addition working from values read before it got the lock would have written a balance back
  // here.
  EXPECT_EQ(Scalar("SELECT remaining_amount FROM orders WHERE id = '" + id + "'"), "0.00");
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE order_id = '" + id + "'"), 7);
}

TEST_F(OrderTest, ReadingAnswersPaymentsAndPaidUnits) {
  auto o = Created(OrderBody(Json::array({Item(coffee_, 3)})));
  const std::string id = o["id"], item = o["order_items"][0]["id"];
  // Refunded, and one part of a split by items. The fixed times, 10:00 here and 11:00 for the next
  // payment, settle the order in which the answer lists them.
  const std::string p1 = Scalar(
      "INSERT INTO payments (order_id, payment_method_id, amount, status, split_number, split_total, split_type, "
      "created_at, updated_at) VALUES ('" + id + "', gen_random_uuid(), 10, 'refunded', 1, 2, 'ITEM', "
      "'2025-01-01 10:00:00', now()) RETURNING id");
  // Ties one of the three coffees to the refunded payment, which is where the paid quantity below
  // comes from.
  ExecSql("INSERT INTO payment_order_items (payment_id, order_item_id, quantity, amount, created_at, updated_at) "
          "VALUES ('" + p1 + "', '" + item + "', 1, 10, now(), now())");
  ExecSql("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) VALUES ('" + id +
          "', gen_random_uuid(), 12, 'completed', '2025-01-01 11:00:00', now())");

  auto res = Client().Get("/api/v1/orders/" + id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const auto d = res.Json()["data"];
  // The refunded 10 is left out of the sum, though the count on the next line includes both
  // payments.
  EXPECT_EQ(d["total_paid"], 12);
  EXPECT_EQ(d["payment_count"], 2);
  // Taken from the refunded payment, as the completed one was stored without a split type.
  EXPECT_EQ(d["split_type"], "ITEM");
  ASSERT_EQ(d["payments"].size(), 2u);
  EXPECT_EQ(d["payments"][0]["id"], p1);
  EXPECT_EQ(d["order_items"][0]["paid_quantity"], 1);  // a refunded payment's units still count

  const std::string foreign_order = Created(OrderBody(Json::array({Item(tea_, 1)})))["id"];
  ExecSql("UPDATE orders SET organization_id = '" + other_.organization_id + "' WHERE id = '" + foreign_order + "'");
  // An order of another organization and an id that matches nothing give the same answer, so the
  // caller cannot tell that the former exists.
  struct Case {
    std::string path, code, cause;
  } cases[] = {
      {"42", "invalid_id", "invalid UUID length: 2"},
      {"00000000-0000-0000-0000-000000000000", "internal_error", "invalid order ID"},
      {foreign_order, "internal_error", "failed to get order: order not found: record not found"},
      {"8a5e2c1d-0f3b-4c6a-9e7d-112233445566", "internal_error", "failed to get order: order not found: record not found"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    auto r = Client().Get("/api/v1/orders/" + k.path, auth_);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure(k.code, "OrderHandler::GetOrderByID", k.cause));
  }
}

TEST_F(OrderTest, ListingFiltersPagesAndJakartaDays) {
  std::vector<std::string> ids;
  // The ids run from oldest to newest: ids[24] is the latest order and carries the number 000025.
  for (int i = 0; i < 25; ++i) ids.push_back(Created(OrderBody(Json::array({Item(tea_, 1)})))["id"]);
  // An order of the other organization, which must stay out of the caller's lists.
  const std::string theirs = Scalar(
      "INSERT INTO orders (organization_id, outlet_id, user_id, order_number, order_type, subtotal, tax_amount, "
      "total_amount, created_at, updated_at) VALUES ('" + other_.organization_id + "', '" + other_.outlet_id +
      "', gen_random_uuid(), 'ORD/X', 'takeout', 1, 0, 1, now(), now()) RETURNING id");
  // Jakarta is UTC+7: 1 March 00:00 there is 28 February 17:00 UTC.
  ExecSql("UPDATE orders SET created_at = '2025-02-28 16:59:59' WHERE id = '" + ids[0] + "'");
  // The first second of March in Jakarta. ids[0] lies one second earlier, still in February;
  // ids[2] is the last second of March and ids[3] the first of April. The pairs catch a bound that
  // is one second off or taken in UTC.
  ExecSql("UPDATE orders SET created_at = '2025-02-28 17:00:00', is_void = true WHERE id = '" + ids[1] + "'");
  ExecSql("UPDATE orders SET created_at = '2025-03-31 16:59:59' WHERE id = '" + ids[2] + "'");
  ExecSql("UPDATE orders SET created_at = '2025-03-31 17:00:00' WHERE id = '" + ids[3] + "'");
  // One payment for each of the two newest orders, dated as the order itself.
  ExecSql("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) SELECT id, "
          "gen_random_uuid(), 1, 'completed', created_at, now() FROM orders WHERE id IN ('" + ids[24] + "', '" +
          ids[23] + "')");
  // A second payment for the newest order, so that the page has to group two payments under one
  // order.
  ExecSql("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) VALUES ('" +
          ids[24] + "', gen_random_uuid(), 2, 'completed', now() + interval '1 second', now())");

  auto list = [&](const std::string& query) {
    auto r = Client().Get("/api/v1/orders" + query, auth_);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.Json()["data"];
  };
  // The organization in the query is ignored in favour of the caller's: the total is 25, without
  // the order inserted above.
  auto first = list("?organization_id=" + other_.organization_id);
  EXPECT_EQ(Keys(first), (std::vector<std::string>{"orders", "payments", "total_count", "page", "limit", "total_pages"}));
  EXPECT_EQ(first["total_count"], 25);
  // 25 orders at the default 10 a page, rounded up.
  EXPECT_EQ(first["total_pages"], 3);
  EXPECT_EQ(first["limit"], 10);
  ASSERT_EQ(first["orders"].size(), 10u);
  EXPECT_EQ(first["orders"][0]["id"], ids[24]);  // newest first
  ASSERT_EQ(first["payments"].size(), 3u);       // the first order's two, then the second's
  EXPECT_EQ(first["payments"][0]["order_id"], ids[24]);
  EXPECT_EQ(first["payments"][1]["order_id"], ids[24]);
  EXPECT_EQ(first["payments"][2]["order_id"], ids[23]);

  // Returns a set, so the filter cases check which orders are found, not their sequence.
  auto ids_of = [](const Json& d) {
    std::set<std::string> out;
    for (const auto& o : d["orders"]) out.insert(o["id"].get<std::string>());
    return out;
  };
  // The cases with an end date of 31 March leave out ids[3] and the 21 orders created now. A
  // filter value that cannot be read is dropped and not refused, so the list gets wider. The
  // search uses a piece from inside the order number, which shows that it need not start at the
  // beginning.
  struct Case {
    std::string name, query;
    std::set<std::string> want;
  } cases[] = {
      {"March in Jakarta", "?date_from=01-03-2025&date_to=31-03-2025", {ids[1], ids[2]}},
      {"void only", "?is_void=true&date_to=31-12-2025", {ids[1]}},
      {"not void", "?is_void=false&date_to=31-03-2025", {ids[0], ids[2]}},
      {"malformed date drops both", "?date_from=01-03-2025&date_to=2025-03-31&is_void=1", {ids[1]}},
      {"unknown truth value sets no filter", "?is_void=maybe&date_to=31-03-2025", {ids[0], ids[1], ids[2]}},
      {"malformed outlet sets no filter", "?outlet_id=zz&date_to=31-03-2025", {ids[0], ids[1], ids[2]}},
      {"other outlet", "?outlet_id=" + other_.outlet_id, {}},
      {"search", "?search=" + Month().substr(4, 6) + "/000025", {ids[24]}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto d = list(k.query);
    EXPECT_EQ(ids_of(d), k.want);
    EXPECT_EQ(d["total_count"], k.want.size());
    // An empty result has zero pages, not one, and the payments are an empty array, not null.
    if (k.want.empty()) {
      EXPECT_EQ(d["total_pages"], 0);
      EXPECT_EQ(d["payments"], Json::array());
    }
  }
  // 100 is the largest limit accepted and holds all 25 orders on one page, so the order is missing
  // because of its owner and not because of paging.
  EXPECT_FALSE(ids_of(list("?limit=100")).contains(theirs));

  // A limit of 0 counts as not given and fails 'required', while leaving the parameter out gives
  // the default of 10. "12abc" is refused whole and not read as 12.
  struct Refusal {
    std::string query, code, cause;
  } refusals[] = {
      {"?limit=0", "validation_failed",
       "Key: 'ListOrdersRequest.Limit' Error:Field validation for 'Limit' failed on the 'required' tag"},
      {"?limit=101", "validation_failed",
       "Key: 'ListOrdersRequest.Limit' Error:Field validation for 'Limit' failed on the 'max' tag"},
      {"?page=x", "invalid_query_parameters", "invalid value \"x\" for query parameter \"page\": not a whole number"},
      {"?page=12abc", "invalid_query_parameters",
       "invalid value \"12abc\" for query parameter \"page\": not a whole number"},
  };
  for (const auto& k : refusals) {
    SCOPED_TRACE(k.query);
    auto r = Client().Get("/api/v1/orders" + k.query, auth_);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure(k.code, "OrderHandler::ListOrders", k.cause));
  }
}

TEST_F(OrderTest, CompletionSettlesWhateverTheBodySays) {
  auto o = Created(OrderBody(Json::array({Item(tea_, 1)})));
  const std::string id = o["id"];
  // The body asks for "cancelled", and the order still ends as completed.
  auto res = PutJson("/api/v1/orders/" + id, Json{{"status", "cancelled"}, {"table_number", "B2"}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["status"], "completed");
  EXPECT_EQ(res.Json()["data"]["payment_status"], "completed");
  // Tea at 5 with 0.5 tax: the balance in the answer stays what it was before completion.
  EXPECT_EQ(res.Json()["data"]["remaining_amount"], 5.5);

  auto voided = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET is_void = true WHERE id = '" + voided["id"].get<std::string>() + "'");
  auto theirs = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET organization_id = '" + other_.organization_id + "' WHERE id = '" +
          theirs["id"].get<std::string>() + "'");
  // The order in id is already completed here, yet a bad discount still gets the validation
  // answer, so the body is checked ahead of the order's state. A discount of the wrong type fails
  // earlier still, while the body is decoded.
  struct Case {
    std::string path;
    Json body;
    std::string code, cause;
  } cases[] = {
      {voided["id"], Json::object(), "internal_error", "failed to update order: cannot modify voided order"},
      {theirs["id"], Json::object(), "internal_error", "failed to update order: order not found: record not found"},
      {id, Json{{"discount_amount", -1}}, "internal_error", "validation error: discount amount cannot be negative"},
      {id, Json{{"discount_amount", "x"}}, "invalid_request",
       "json: cannot unmarshal string into field UpdateOrderRequest.discount_amount of type double"},
      {"nope", Json::object(), "invalid_id", "invalid UUID length: 4"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cause);
    auto r = PutJson("/api/v1/orders/" + k.path, k.body, auth_);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure(k.code, "OrderHandler::UpdateOrder", k.cause));
  }
  // The refused request changed nothing on the other organization's order.
  EXPECT_EQ(Scalar("SELECT status FROM orders WHERE id = '" + theirs["id"].get<std::string>() + "'"), "pending");
}

TEST_F(OrderTest, CustomerOnlyForPendingOrdersOfTheOrganization) {
  // Takes the organization as an argument, since the test needs one customer on either side.
  auto customer = [](const std::string& org, const std::string& name) {
    return Scalar("INSERT INTO customers (organization_id, name, created_at, updated_at) VALUES ('" + org + "', '" +
                  name + "', now(), now()) RETURNING id");
  };
  const std::string ani = customer(mine_.organization_id, "Ani"), theirs = customer(other_.organization_id, "Joko");
  auto o = Created(OrderBody(Json::array({Item(tea_, 2)})));
  const std::string id = o["id"];
  ExecSql("UPDATE orders SET subtotal = 99 WHERE id = '" + id + "'");  // a change the route must not undo

  auto res = PutJson("/api/v1/orders/" + id + "/customer", Json{{"customer_id", ani}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  // The message carries the customer's name, which the request did not send, so it must have been
  // looked up.
  EXPECT_EQ(res.Json()["data"],
            (Json{{"order_id", id}, {"customer_id", ani}, {"message", "Customer 'Ani' successfully set for order"}}));
  EXPECT_EQ(Scalar("SELECT customer_id FROM orders WHERE id = '" + id + "'"), ani);
  // The amount changed behind the route survives, so the route does not write old amounts back
  // along with the customer.
  EXPECT_EQ(Scalar("SELECT subtotal FROM orders WHERE id = '" + id + "'"), "99.00");

  auto done = Created(OrderBody(Json::array({Item(tea_, 1)})));
  // Completing the order through the route takes it out of the pending state.
  ASSERT_EQ(PutJson("/api/v1/orders/" + done["id"].get<std::string>(), Json::object(), auth_).status, 200);
  auto foreign_order = Created(OrderBody(Json::array({Item(tea_, 1)})));
  ExecSql("UPDATE orders SET organization_id = '" + other_.organization_id + "' WHERE id = '" +
          foreign_order["id"].get<std::string>() + "'");
  // The first case fails on the state of the order, the second on the owner of the customer, the
  // third on the owner of the order. The malformed id gets a fixed text on this route, not the
  // parser's message seen on the others.
  struct Case {
    std::string path;
    Json body;
    std::string code, cause;
  } cases[] = {
      {done["id"], Json{{"customer_id", ani}}, "internal_error",
       "failed to set customer for order: customer can only be set for pending orders"},
      {id, Json{{"customer_id", theirs}}, "internal_error",
       "failed to set customer for order: customer not found or does not belong to the organization: record not found"},
      {foreign_order["id"], Json{{"customer_id", ani}}, "internal_error",
       "failed to set customer for order: order not found: record not found"},
      {id, Json::object(), "internal_error", "validation error: customer ID is required"},
      {"x", Json{{"customer_id", ani}}, "invalid_id", "Invalid order ID"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cause);
    auto r = PutJson("/api/v1/orders/" + k.path + "/customer", k.body, auth_);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure(k.code, "OrderHandler::SetOrderCustomer", k.cause));
  }
  // The refused request stored no customer; an unset one reads as an empty string here.
  EXPECT_EQ(Scalar("SELECT customer_id FROM orders WHERE id = '" + foreign_order["id"].get<std::string>() + "'"), "");
}

TEST_F(OrderTest, CreationStoresACustomerOfTheOrganizationOnly) {
  auto customer = [](const std::string& org, const std::string& name) {
    return Scalar("INSERT INTO customers (organization_id, name, created_at, updated_at) VALUES ('" + org + "', '" +
                  name + "', now(), now()) RETURNING id");
  };
  // One customer the order may take and one it may not.
  const std::string ani = customer(mine_.organization_id, "Ani"), theirs = customer(other_.organization_id, "Joko");

  // Refused as the customer route refuses it, before a number is drawn.
  for (const std::string& id : {theirs, std::string("8a5e2c1d-0f3b-4c6a-9e7d-112233445566")}) {
    Json body = OrderBody(Json::array({Item(tea_, 1)}));
    body["customer_id"] = id;
    auto res = Create(body);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(),
              Failure("internal_error", "OrderHandler::CreateOrder",
                      "failed to create order: customer not found or does not belong to the organization: record "
                      "not found"));
  }
  EXPECT_EQ(Count("SELECT count(*) FROM orders"), 0);
  // The table is still empty: no order was created earlier in this test, so a single number drawn
  // would have left a row.
  EXPECT_EQ(Count("SELECT count(*) FROM order_sequences"), 0);

  Json body = OrderBody(Json::array({Item(tea_, 2)}));
  body["customer_id"] = ani;
  auto o = Created(body);
  // The first number is still free after two refusals, unlike after a failure while storing items,
  // which uses its number up.
  EXPECT_EQ(o["order_number"], Month() + "000001");
  const std::string id = o["id"];
  EXPECT_EQ(Scalar("SELECT customer_id FROM orders WHERE id = '" + id + "'"), ani);
  // Reads the customer back through the list's filter, so the stored id is also what the list
  // searches by.
  auto listed = Client().Get("/api/v1/orders?customer_id=" + ani, auth_).Json()["data"];
  ASSERT_EQ(listed["orders"].size(), 1u) << listed;
  EXPECT_EQ(listed["orders"][0]["id"], id);
  // Shifted by seven hours before cutting to the day, because the date is meant in Jakarta time.
  // Without the shift, a run between 17:00 and midnight UTC would ask for the day before.
  const std::string today = date::format("%d-%m-%Y", date::floor<date::days>(Now() + std::chrono::hours(7)));
  auto dashboard = Client().Get("/api/v1/analytics/dashboard?date_from=" + today + "&date_to=" + today, auth_);
  ASSERT_EQ(dashboard.status, 200) << dashboard.body;
  // The order counts towards the dashboard's customers because it carries a customer id.
  EXPECT_EQ(dashboard.Json()["data"]["overview"]["total_customers"], 1);

  // Without a customer nothing changes.
  auto plain = Created(OrderBody(Json::array({Item(tea_, 1)})));
  // The '-' stands for null, so the check tells a missing customer from an empty text.
  EXPECT_EQ(Scalar("SELECT COALESCE(customer_id::text, '-') FROM orders WHERE id = '" +
                   plain["id"].get<std::string>() + "'"),
            "-");
}

TEST_F(OrderTest, SeatingAtATableOfTheOutlet) {
  // Organization and outlet are separate arguments so that a case can make one of them wrong and
  // keep the other right.
  auto table = [](const std::string& org, const std::string& outlet, const std::string& status) {
    return Scalar("INSERT INTO tables (organization_id, outlet_id, table_name, status, created_at, updated_at) "
                  "VALUES ('" + org + "', '" + outlet + "', 'T', '" + status + "', now(), now()) RETURNING id");
  };
  // A table being cleaned can be seated, not just one that is available.
  const std::string cleaning = table(mine_.organization_id, mine_.outlet_id, "cleaning");
  Json body = OrderBody(Json::array({Item(tea_, 1)}));
  body["table_id"] = cleaning;
  auto o = Created(body);
  EXPECT_EQ(Scalar("SELECT status FROM tables WHERE id = '" + cleaning + "'"), "occupied");
  // The table points back at the order, in addition to being marked as occupied.
  EXPECT_EQ(Scalar("SELECT order_id FROM tables WHERE id = '" + cleaning + "'"), o["id"]);

  const std::string second = Scalar("INSERT INTO outlets (organization_id, name, created_at, updated_at) VALUES ('" +
                                    mine_.organization_id + "', 'Second', now(), now()) RETURNING id");
  // The first case reuses the table that the order above has just taken. The second has the right
  // organization and the wrong outlet, the third the reverse, so each check is met by itself. A
  // table of another organization is reported as not found.
  struct Case {
    std::string table, cause;
  } cases[] = {
      {cleaning, "table validation failed: table is not available for occupation (current status: occupied)"},
      {table(mine_.organization_id, second, "available"),
       "table validation failed: table does not belong to the specified outlet"},
      {table(other_.organization_id, mine_.outlet_id, "available"),
       "table validation failed: table not found: record not found"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cause);
    // The body is the one that succeeded above with just the table changed, so the table must be
    // the reason for the refusal.
    body["table_id"] = k.table;
    auto r = Create(body);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Json(), Failure("internal_error", "OrderHandler::CreateOrder", k.cause));
  }
  // The order from the start of the test; the three refused ones were not stored.
  EXPECT_EQ(Count("SELECT count(*) FROM orders"), 1);
}

}  // namespace
}  // namespace pos::testing::api
