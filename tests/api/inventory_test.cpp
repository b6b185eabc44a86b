// The inventory routes through the real server and database.
#include <atomic>
#include <set>
#include <thread>

#include "tests/api/catalog_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Drives the inventory routes over HTTP and checks both the JSON answers and, through direct SQL,
// what was stored. Each test starts with a product in the caller's organization and one in a
// second organization, then seeds the stock rows it needs itself. Requests carry the caller's
// auth_ headers, so touching the second organization's ids shows where the tenant border lies.
// Whole answers are compared with ServiceFailure or ProductStub, so an added or missing member
// fails a test.
class InventoryTest : public TwoTenantsTest {
 protected:
  // The base SetUp has to run first, because the seeding below reads the organization ids from
  // mine_ and other_. theirs_ gets a category of its own, so nothing in it points into the
  // caller's organization.
  void SetUp() override {
    TwoTenantsTest::SetUp();
    category_ = SeedCategory(mine_.organization_id);
    latte_ = SeedProduct(mine_.organization_id, category_, "Latte");
    theirs_ = SeedProduct(other_.organization_id, SeedCategory(other_.organization_id), "Theirs");
  }

  // Failures from the service layer answer status 500 with this code, while refused requests
  // answer 400 with source "request". The two sources tell a test which layer refused.
  static Json ServiceFailure(const std::string& cause) { return Failure("900", "inventory_service", cause); }
  // Reads quantity and reorder level in one go as text, such as "7/2". It goes straight to the
  // table, so it also shows what an answer leaves out. A deleted row gives an empty string.
  static std::string Stock(const std::string& id) {
    return Scalar("SELECT quantity || '/' || reorder_level FROM inventory WHERE id = '" + id + "'");
  }
  // The product member of a stock row: the product answer with only id and name.
  static Json ProductStub(const std::string& id, const std::string& name) {
    // The members other than id and name hold zero values rather than the product's real data.
    // Tests compare the whole object, so a product that came back with its real price or category
    // would not match.
    return Json{{"id", id},
                {"organization_id", "00000000-0000-0000-0000-000000000000"},
                {"category_id", "00000000-0000-0000-0000-000000000000"},
                {"sku", nullptr},
                {"name", name},
                {"description", nullptr},
                {"price", 0},
                {"cost", 0},
                {"business_type", ""},
                {"image_url", nullptr},
                {"printer_type", ""},
                {"metadata", nullptr},
                {"is_active", false},
                {"created_at", "0001-01-01T00:00:00Z"},
                {"updated_at", "0001-01-01T00:00:00Z"}};
  }

  std::string category_, latte_, theirs_;
};

// Takes one row through its whole life. The steps build on each other: the update checks rely on
// the quantity 7 set at creation, and the last read relies on the deletion.
TEST_F(InventoryTest, CreateReadUpdateDelete) {
  auto res = PostJson(
      "/api/v1/inventory",
      Json{{"outlet_id", mine_.outlet_id}, {"product_id", latte_}, {"quantity", 7}, {"reorder_level", 2}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json d = res.Json()["data"];
  const std::string id = d["id"];
  // id and updated_at are copied from the answer, so their values are not pinned here.
  // is_low_stock is false because 7 is above the reorder level of 2.
  EXPECT_EQ(d, (Json{{"id", id},
                     {"outlet_id", mine_.outlet_id},
                     {"product_id", latte_},
                     {"quantity", 7},
                     {"reorder_level", 2},
                     {"is_low_stock", false},
                     {"updated_at", d["updated_at"]},
                     {"product", ProductStub(latte_, "Latte")}}));

  // A second row for the same outlet and product is refused, even though this body gives no
  // quantity or level. The cause names both ids.
  res = PostJson("/api/v1/inventory", Json{{"outlet_id", mine_.outlet_id}, {"product_id", latte_}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            ServiceFailure("inventory already exists for product " + latte_ + " in outlet " + mine_.outlet_id));

  res = Client().Get("/api/v1/inventory/" + id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  // Reading must give exactly what creation answered, updated_at and the product stub included.
  EXPECT_EQ(res.Json()["data"], d);

  // Only the reorder level: the quantity stays, and 7 <= 8 is low stock.
  res = PutJson("/api/v1/inventory/" + id, Json{{"reorder_level", 8}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["quantity"], 7);
  EXPECT_EQ(res.Json()["data"]["is_low_stock"], true);
  EXPECT_EQ(res.Json()["data"]["product"]["name"], "Latte");
  // The reverse of the step above: with only the quantity sent, the reorder level of 8 has to
  // survive.
  res = PutJson("/api/v1/inventory/" + id, Json{{"quantity", 20}}, auth_);
  EXPECT_EQ(Stock(id), "20/8");

  res = Client().Delete("/api/v1/inventory/" + id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"], (Json{{"message", "Inventory deleted successfully"}}));
  // The query in Stock has no filter besides the id, so an empty result means the row itself is
  // gone, not just marked as deleted.
  EXPECT_EQ(Stock(id), "");
  res = Client().Get("/api/v1/inventory/" + id, auth_);
  EXPECT_EQ(res.Json(), ServiceFailure("inventory not found: record not found"));
}

// Walks a table of bad requests that must be turned away with 400 before the service acts on them,
// then sends the longest reason that is still allowed.
TEST_F(InventoryTest, RequestChecksAnswer400) {
  const std::string row = SeedStock(mine_.outlet_id, latte_, 1);
  // An unfinished JSON object holding two valid ids and a trailing comma. A case appends its own
  // last fields and the closing brace, so the only fault in the body is the one under test.
  const std::string body = R"({"outlet_id": ")" + mine_.outlet_id + R"(", "product_id": ")" + latte_ + R"(", )";
  struct Case {
    std::string method, path, body, code, cause;
  };
  // Code 303 goes with bodies that are empty, unreadable or lack something required, 310 with
  // values that are present but not acceptable. A reason of blanks counts as missing and so gets
  // 303. The PUT to id 12 sends "{}", which alone would be a 303, and still answers 310: the id is
  // checked before the body. The 256-character reason and the limit of 101 are each one past the
  // bound.
  const std::vector<Case> cases = {
      {"POST", "/api/v1/inventory", "", "303", "EOF"},
      {"POST", "/api/v1/inventory", R"({"product_id": ")" + latte_ + R"("})", "303", "outlet_id is required"},
      {"POST", "/api/v1/inventory", R"({"outlet_id": ")" + mine_.outlet_id + R"("})", "303", "product_id is required"},
      {"POST", "/api/v1/inventory", body + R"("quantity": -1})", "310", "quantity must be non-negative"},
      {"POST", "/api/v1/inventory", body + R"("reorder_level": -1})", "310", "reorder_level must be non-negative"},
      {"PUT", "/api/v1/inventory/" + row, "{}", "303", "at least one field must be provided for update"},
      {"PUT", "/api/v1/inventory/" + row, R"({"quantity": -2})", "310", "quantity must be non-negative"},
      {"PUT", "/api/v1/inventory/" + row, "not json", "303", "Invalid request body"},
      {"PUT", "/api/v1/inventory/12", "{}", "310", "Invalid inventory ID"},
      {"GET", "/api/v1/inventory/12", "", "310", "Invalid inventory ID"},
      {"DELETE", "/api/v1/inventory/12", "", "310", "Invalid inventory ID"},
      {"GET", "/api/v1/inventory?page=0", "", "310", "page must be at least 1"},
      {"GET", "/api/v1/inventory?limit=101", "", "310", "limit must be between 1 and 100"},
      {"POST", "/api/v1/inventory/adjust", body + R"("delta": 0, "reason": "count"})", "310", "delta cannot be zero"},
      {"POST", "/api/v1/inventory/adjust", body + R"("delta": 1, "reason": "  "})", "303", "reason is required"},
      {"POST", "/api/v1/inventory/adjust", body + R"("delta": 1, "reason": ")" + std::string(256, 'r') + R"("})", "310",
       "reason must be between 1 and 255 characters"},
      {"POST", "/api/v1/inventory/adjust", R"({"outlet_id": ")" + mine_.outlet_id + R"(", "delta": 1})", "303",
       "product_id is required"},
      {"GET", "/api/v1/inventory/low-stock/abc", "", "310", "Invalid outlet ID"},
      {"GET", "/api/v1/inventory/zero-stock/abc", "", "310", "Invalid outlet ID"},
  };
  // EXPECT lets the loop carry on after a mismatch, so one run reports the failing cases together.
  // The printed body is cut to 80 characters because of the long reason.
  for (const auto& c : cases) {
    auto res = Client().Do(c.method, c.path, c.body, auth_);
    EXPECT_EQ(res.status, 400) << c.method << " " << c.path << " " << c.body.substr(0, 80);
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.method << " " << c.path;
  }
  // Exactly 255 characters pass, the other side of the 256-character case above.
  auto res = PostJson(
      "/api/v1/inventory/adjust",
      Json{{"outlet_id", mine_.outlet_id}, {"product_id", latte_}, {"delta", 1}, {"reason", std::string(255, 'r')}},
      auth_);
  EXPECT_EQ(res.status, 200) << res.body;
  // The row began at 1 and only this last adjustment counts. Had one of the refused adjustments
  // with delta 1 been applied as well, the quantity would be 3.
  EXPECT_EQ(Stock(row), "2/0");
}

// Covers both ends of an adjustment: a delta larger than the stock, and a product that has no
// stock row yet.
TEST_F(InventoryTest, AdjustStopsAtZeroAndCreatesMissingRows) {
  const std::string row = SeedStock(mine_.outlet_id, latte_, 4, 3);
  auto adjust = [&](const std::string& product, int delta) {
    return PostJson(
        "/api/v1/inventory/adjust",
        Json{{"product_id", product}, {"outlet_id", mine_.outlet_id}, {"delta", delta}, {"reason", "count"}}, auth_);
  };
  // 4 - 10 would be -6. The request still succeeds and the quantity stops at 0, while the row
  // keeps its id and its reorder level of 3.
  auto res = adjust(latte_, -10);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["id"], row);
  EXPECT_EQ(res.Json()["data"]["quantity"], 0);
  EXPECT_EQ(res.Json()["data"]["reorder_level"], 3);
  EXPECT_EQ(res.Json()["data"]["product"], ProductStub(latte_, ""));  // the row as saved, not reloaded

  const std::string mocha = SeedProduct(mine_.organization_id, category_, "Mocha");
  // Mocha has no row in this outlet, so the adjustment makes one that starts from 0: quantity 3,
  // reorder level 0. It is not low stock, since 3 <= 0 is false.
  res = adjust(mocha, 3);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["quantity"], 3);
  EXPECT_EQ(d["reorder_level"], 0);
  EXPECT_EQ(d["is_low_stock"], false);
  EXPECT_EQ(d["product"]["name"], "");
  EXPECT_EQ(Count("SELECT count(*) FROM inventory WHERE product_id = '" + mocha + "'"), 1);
}

// Eight clients add 1 ten times each to the same row. If two requests read the same quantity and
// both wrote back their own sum, one addition would vanish and the total would fall short of 80.
TEST_F(InventoryTest, ParallelAdjustmentsOnOneRowAllCount) {
  const std::string row = SeedStock(mine_.outlet_id, latte_, 0, 5);
  constexpr int kClients = 8, kEach = 10;
  std::vector<std::thread> threads;
  // Atomic because the client threads share it. Responses are counted here and judged once, after
  // the threads have ended.
  std::atomic<int> failures{0};
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&] {
      // A client for each thread, so the requests really overlap instead of sharing one connection
      // object.
      HttpClient client = NewClient();
      for (int i = 0; i < kEach; ++i) {
        auto res = client.Post(
            "/api/v1/inventory/adjust",
            Json{{"product_id", latte_}, {"outlet_id", mine_.outlet_id}, {"delta", 1}, {"reason", "delivery"}}.dump(),
            auth_);
        if (res.status != 200) ++failures;
      }
    });
  }
  // The joins must come before the checks below: they end the use of the locals captured by
  // reference and make the stored total final.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Stock(row), std::to_string(kClients * kEach) + "/5");
}

// The three rows are chosen around the rule quantity <= reorder level: Latte 0/0, Mocha 2/5 and
// Tea 9/1. The lists answer a bare array in data, with no paging members.
TEST_F(InventoryTest, LowAndZeroStockListsArePlainArrays) {
  const std::string mocha = SeedProduct(mine_.organization_id, category_, "Mocha");
  const std::string tea = SeedProduct(mine_.organization_id, category_, "Tea");
  const std::string empty = SeedStock(mine_.outlet_id, latte_, 0, 0);
  const std::string low = SeedStock(mine_.outlet_id, mocha, 2, 5);
  SeedStock(mine_.outlet_id, tea, 9, 1);

  auto res = Client().Get("/api/v1/inventory/zero-stock/" + mine_.outlet_id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json d = res.Json()["data"];
  ASSERT_TRUE(d.is_array());
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["id"], empty);
  // Zero against a reorder level of zero is low stock too, because the comparison includes
  // equality. That is why Latte appears in both lists.
  EXPECT_EQ(d[0]["is_low_stock"], true);
  EXPECT_EQ(d[0]["product"], ProductStub(latte_, "Latte"));

  res = Client().Get("/api/v1/inventory/low-stock/" + mine_.outlet_id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  d = res.Json()["data"];
  // A set leaves the order of the list open. Tea stays out, as 9 is above its level of 1.
  std::set<std::string> names;
  for (const auto& r : d) names.insert(r["product"]["name"]);
  EXPECT_EQ(names, (std::set<std::string>{"Latte", "Mocha"}));

  // An outlet that names no outlet: an empty list.
  res = Client().Get("/api/v1/inventory/low-stock/" + latte_, auth_);
  EXPECT_EQ(res.Json()["data"], Json::array());
}

// Seeds 25 rows whose quantities cycle through 0, 1 and 2 with a reorder level of 1. The first
// five products are in the food category, the other twenty in the default one.
TEST_F(InventoryTest, ListPagesFiltersAndDefaultsToTheCallersOutlet) {
  const std::string food = SeedCategory(mine_.organization_id, "Food");
  for (int i = 0; i < 25; ++i) {
    const std::string p = SeedProduct(mine_.organization_id, i < 5 ? food : category_, "Item " + std::to_string(i), 1,
                                      "SKU-" + std::to_string(i));
    SeedStock(mine_.outlet_id, p, i % 3, 1);
  }
  // Takes the headers as a parameter because the last part asks as other users. It uses EXPECT,
  // since ASSERT cannot be used in a function that returns a value.
  auto page = [&](const std::string& query, const Headers& h) {
    auto res = Client().Get("/api/v1/inventory" + query, h);
    EXPECT_EQ(res.status, 200) << query << res.body;
    return res.Json()["data"];
  };
  const std::string q = "?outlet_id=" + mine_.outlet_id;
  Json d = page(q + "&page=2&limit=10", auth_);
  EXPECT_EQ(d["inventory"].size(), 10u);
  EXPECT_EQ(d["total_count"], 25);
  EXPECT_EQ(d["page"], 2);
  EXPECT_EQ(d["limit"], 10);
  EXPECT_EQ(d["total_pages"], 3);
  // Compared as a vector, so the order of the members in the answer counts as well.
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"inventory", "total_count", "page", "limit", "total_pages"}));
  EXPECT_EQ(d["inventory"][0]["product"]["name"].get<std::string>().rfind("Item ", 0), 0u);

  struct Case {
    std::string query;
    int total;
  };
  // Nine rows have quantity 0 and eight have 1, hence 17 low and 9 empty. "sku-1" finds SKU-1 and
  // SKU-10 to SKU-19, whatever the letter case. "item 2" also fits Item 20 to 24, but only Item 2
  // is food. Latte was never stocked, so it gives 0. A page that is not a number and the flag
  // value "no" are ignored rather than refused.
  const std::vector<Case> cases = {
      {"&page=abc", 25},
      {"&low_stock_only=true", 17},
      {"&zero_stock_only=1", 9},
      {"&low_stock_only=no", 25},
      {"&category_id=" + food, 5},
      {"&search=sku-1", 11},
      {"&search=item%202&category_id=" + food, 1},
      {"&product_id=" + latte_, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(page(q + c.query, auth_)["total_count"], c.total) << c.query;

  // Without outlet_id the caller's own outlet applies; a caller without one sees nothing.
  SeedUser(mine_.organization_id, "manager", "with-outlet@example.com", mine_.outlet_id);
  // No outlet is given for this user, which is the one difference from the manager above. The
  // result is an empty page, not an error and not the rows of the whole organization.
  SeedUser(mine_.organization_id, "manager", "no-outlet@example.com");
  EXPECT_EQ(page("", Bearer(Login("with-outlet@example.com")))["total_count"], 25);
  d = page("", Bearer(Login("no-outlet@example.com")));
  EXPECT_EQ(d["total_count"], 0);
  EXPECT_EQ(d["total_pages"], 0);
  EXPECT_EQ(d["inventory"], Json::array());
}

// Rows of another organization must be indistinguishable from rows that do not exist, for reading
// as well as for writing.
TEST_F(InventoryTest, OtherOrganizationsRowsAnswerLikeMissingOnes) {
  const std::string their_row = SeedStock(other_.outlet_id, theirs_, 5, 1);
  const std::string path = "/api/v1/inventory/" + their_row;
  // The same text a deleted row gives, so the answer does not reveal that the id is in use.
  const std::string missing = "inventory not found: record not found";
  EXPECT_EQ(Client().Get(path, auth_).Json(), ServiceFailure(missing));
  EXPECT_EQ(PutJson(path, Json{{"quantity", 0}}, auth_).Json(), ServiceFailure(missing));
  EXPECT_EQ(Client().Delete(path, auth_).Json(), ServiceFailure(missing));

  // One body serves both routes: creation uses quantity, adjustment uses delta and reason. The
  // delta of -5 would empty their row of 5 if it ever got through, which the final stock check
  // would show.
  auto post = [&](const std::string& route, const std::string& outlet, const std::string& product) {
    return PostJson(
               route,
               Json{{"outlet_id", outlet}, {"product_id", product}, {"quantity", 1}, {"delta", -5}, {"reason", "x"}},
               auth_)
        .Json();
  };
  EXPECT_EQ(post("/api/v1/inventory", other_.outlet_id, latte_), ServiceFailure("invalid outlet: record not found"));
  EXPECT_EQ(post("/api/v1/inventory", mine_.outlet_id, theirs_), ServiceFailure("invalid product: record not found"));
  // Both ids are foreign here and the product is the one named, so adjusting looks at the product
  // first. The next call passes an own product and gets as far as the outlet.
  EXPECT_EQ(post("/api/v1/inventory/adjust", other_.outlet_id, theirs_),
            ServiceFailure("invalid product: record not found"));
  EXPECT_EQ(post("/api/v1/inventory/adjust", other_.outlet_id, latte_),
            ServiceFailure("invalid outlet: record not found"));
  // The list routes do not fail for a foreign outlet. They answer an empty array, as they do for
  // an id that names no outlet.
  EXPECT_EQ(Client().Get("/api/v1/inventory/low-stock/" + other_.outlet_id, auth_).Json()["data"], Json::array());
  EXPECT_EQ(Client().Get("/api/v1/inventory/zero-stock/" + other_.outlet_id, auth_).Json()["data"], Json::array());
  auto list = Client().Get("/api/v1/inventory?outlet_id=" + other_.outlet_id, auth_).Json()["data"];
  EXPECT_EQ(list["total_count"], 0);
  EXPECT_EQ(list["inventory"], Json::array());

  // Nothing changed on their side.
  EXPECT_EQ(Stock(their_row), "5/1");
  // Counts rows of both organizations: their seeded row is the only one, so none of the refused
  // calls created stock.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory"), 1);
}

}  // namespace
}  // namespace pos::testing::api
