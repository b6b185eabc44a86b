// The inventory reports over a small fixture whose figures are known by hand,
// with another organization's rows in the same outlet and tables.
#include <regex>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Fixture shared by the five tests below. SetUp plants rows that should count beside decoys that
// should not, with decoy amounts large enough to show in a total: a leaked foreign product would
// add 50 × 1000 to a stock value of 71, and a leaked foreign sale would add 100 to 6 units sold.
// Changing a number here means reworking the expected figures in several tests.
class InventoryReportTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, since the organization and outlet ids read next come from
    // mine_ and other_. The rest follows foreign-key order: outlets and categories, then products,
    // then variants, stock and movements that refer to them.
    TwoTenantsTest::SetUp();
    const std::string& a = mine_.organization_id;
    const std::string& b = other_.organization_id;
    outlet_ = mine_.outlet_id;
    second_outlet_ = Insert("INSERT INTO outlets (organization_id, name) VALUES ('" + a + "', 'Second') RETURNING id");
    empty_outlet_ = Insert("INSERT INTO outlets (organization_id, name) VALUES ('" + a + "', 'Empty') RETURNING id");

    const auto drinks = Category(a, "Drinks");
    const auto bakery = Category(a, "Bakery");
    bakery_ = bakery;
    americano_ = Product(a, drinks, "Americano", 5);
    latte_ = Product(a, drinks, "Latte", 7);
    croissant_ = Product(a, bakery, "Croissant", 3);
    // Variant costs differ from Latte's own cost of 7, so a report that joins variants gives
    // itself away. Counting Latte once per variant would add another 21 and make the total 92, and
    // using the variant costs would give 3×4 + 3×6 = 30 in place of 21.
    ExecSql("INSERT INTO product_variants (product_id, name, cost) VALUES ('" + latte_ + "', 'Small', 4), ('" + latte_ +
            "', 'Large', 6)");
    const auto foreign_product = Product(b, Category(b, "Theirs"), "Foreign", 1000);

    Stock(outlet_, americano_, 10, 5);         // above its reorder level
    Stock(outlet_, latte_, 3, 5);              // low
    Stock(outlet_, croissant_, 0, 5);          // zero, not low
    Stock(second_outlet_, americano_, 100, 0);  // another outlet
    Stock(outlet_, foreign_product, 50, 0);    // another organization's product at this outlet

    // Besides being required by the ingredient rows, the unit name is searchable: the details test
    // looks for "gram" and expects the three active ingredients.
    const auto gram = Insert("INSERT INTO units (organization_id, name) VALUES ('" + a + "', 'gram') RETURNING id");
    // The fractional stock separates the displayed quantity from the value calculation. The
    // details report shows 2 units, yet the value is 2.75 × 2 = 5.5, so it is computed before the
    // fraction is dropped.
    beans_ = Ingredient(a, outlet_, gram, "Beans", 2.75, 2, true);
    milk_ = Ingredient(a, outlet_, gram, "Milk", 0, 1.5, true);
    sugar_ = Ingredient(a, outlet_, gram, "Sugar", -1, 1, true);  // payments drove it below zero
    // Inactive with zero stock: if it were counted, the summary would show four ingredients, three
    // low and two at zero, instead of three, two and one.
    Ingredient(a, outlet_, gram, "Retired", 0, 1, false);
    // Sits in the same outlet but belongs to the other organization, so filtering ingredients by
    // outlet alone would let it through.
    Ingredient(b, outlet_, gram, "Foreign stock", 0, 9, true);

    // Outgoing movements are negative and the reports show them as positive sold amounts. At this
    // outlet the sales that count are 3 + 2 for Americano and 1 for Latte, which gives 6.
    Move(a, outlet_, americano_, "PRODUCT", "sale", -3, "2024-05-01 10:00:00");
    Move(a, outlet_, americano_, "PRODUCT", "sale", -2, "2024-05-02 03:00:00");
    Move(a, outlet_, latte_, "PRODUCT", "sale", -1, "2024-05-01 20:00:00");  // 2 May in Jakarta
    // Negative like a sale but of another movement type. Selecting on sign alone would raise
    // Americano from 5 sold to 10.
    Move(a, outlet_, americano_, "PRODUCT", "adjustment", -5, "2024-05-01 10:00:00");
    // A sale row with a positive quantity is left out, not netted: netting it would bring the
    // total sold from 6 down to 2.
    Move(a, outlet_, americano_, "PRODUCT", "sale", 4, "2024-05-01 10:00:00");  // incoming
    Move(a, outlet_, beans_, "INGREDIENT", "ingredient", -0.75, "2024-05-01 10:00:00");
    Move(a, second_outlet_, americano_, "PRODUCT", "sale", -50, "2024-05-01 10:00:00");
    // These two rows name this organization's outlet and items but carry the other organization's
    // id, so the ledger has to be filtered by its own organization column and not merely through
    // the item or outlet.
    Move(b, outlet_, americano_, "PRODUCT", "sale", -100, "2024-05-01 10:00:00");
    Move(b, outlet_, beans_, "INGREDIENT", "ingredient", -100, "2024-05-01 10:00:00");
  }

  // Expects a statement ending in RETURNING id, whose single value becomes the key for later rows.
  // The helpers join values straight into the SQL text, so a fixture name containing a single
  // quote would break the statement.
  static std::string Insert(const std::string& sql) { return Scalar(sql); }
  static std::string Category(const std::string& org, const std::string& name) {
    return Insert("INSERT INTO categories (organization_id, name) VALUES ('" + org + "', '" + name + "') RETURNING id");
  }
  static std::string Product(const std::string& org, const std::string& category, const std::string& name,
                             double cost) {
    return Insert("INSERT INTO products (organization_id, category_id, name, price, cost) VALUES ('" + org + "', '" +
                  category + "', '" + name + "', 100, " + std::to_string(cost) + ") RETURNING id");
  }
  // Returns no id; the details test looks the row up again by product and outlet. The fixed
  // timestamp has a fraction of .789, which the report must cut to 04:05:06, where rounding would
  // give 04:05:07.
  static void Stock(const std::string& outlet, const std::string& product, int qty, int reorder) {
    ExecSql("INSERT INTO inventory (outlet_id, product_id, quantity, reorder_level, updated_at) VALUES ('" + outlet +
            "', '" + product + "', " + std::to_string(qty) + ", " + std::to_string(reorder) +
            ", '2024-05-03 04:05:06.789')");
  }
  static std::string Ingredient(const std::string& org, const std::string& outlet, const std::string& unit,
                                const std::string& name, double stock, double cost, bool active) {
    return Insert(
        "INSERT INTO ingredients (organization_id, outlet_id, name, unit_id, stock, cost, is_active, created_at, "
        "updated_at) VALUES ('" +
        org + "', '" + outlet + "', '" + name + "', '" + unit + "', " + std::to_string(stock) + ", " +
        std::to_string(cost) + ", " + (active ? "true" : "false") +
        ", '2024-05-01 00:00:00', '2024-05-03 04:05:06.5') RETURNING id");
  }
  // The quantity is signed, negative for stock going out, and the time is written as UTC. The user
  // id is random, so these movements are not tied to a seeded user.
  static void Move(const std::string& org, const std::string& outlet, const std::string& item, const std::string& type,
                   const std::string& movement, double qty, const std::string& at) {
    ExecSql("INSERT INTO inventory_movements (organization_id, outlet_id, item_id, item_type, movement_type, "
            "quantity, user_id, created_at) VALUES ('" +
            org + "', '" + outlet + "', '" + item + "', '" + type + "', '" + movement + "', " + std::to_string(qty) +
            ", gen_random_uuid(), '" + at + "')");
  }

  // For requests that should succeed; the refusal test calls the client directly. A wrong status
  // is recorded without stopping the test, and the path and body are printed because the later
  // field comparisons would then fail with little explanation.
  Json Get(const std::string& path) {
    auto res = Client().Get(path, auth_);
    EXPECT_EQ(res.status, 200) << path << " " << res.body;
    return res.Json()["data"];
  }
  // The query, when given, must bring its own leading question mark, as it is appended unchanged.
  std::string Summary(const std::string& outlet, const std::string& query = "") const {
    return "/api/v1/inventory/report/summary/" + outlet + query;
  }
  // Tied to the main outlet, which is why the refusal test spells out the details path for other
  // outlet ids.
  std::string Details(const std::string& query = "") const {
    return "/api/v1/inventory/report/details/" + outlet_ + query;
  }

  // Keeps the order of the response, so comparing the result with a literal list checks sorting
  // and paging as well as membership.
  static std::vector<std::string> Names(const Json& lines, const std::string& key) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l[key].get<std::string>());
    return out;
  }

  // Ids produced by SetUp, kept as text because they are placed into SQL, request paths and
  // expected JSON alike.
  std::string outlet_, second_outlet_, empty_outlet_, bakery_;
  std::string americano_, latte_, croissant_, beans_, milk_, sugar_;
};

TEST_F(InventoryReportTest, SummaryCountsOnlyThisOutletAndOrganization) {
  Json s = Get(Summary(outlet_));
  ASSERT_TRUE(s.is_object());
  // regex_match must cover the entire string, so fractional seconds or a missing zone would fail.
  // The value depends on the clock, so its shape is checked here and the key is then removed to
  // allow an exact comparison of the rest.
  EXPECT_TRUE(std::regex_match(s["generated_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
      << s["generated_at"];
  s.erase("generated_at");
  // Whole-object equality also catches a missing or additional field. The value of 71 covers
  // products alone: the ingredients would add 5.5 + 0 - 1. Zero stock is treated differently by
  // kind, since Croissant at 0 is not low while Milk at 0 is both low and zero.
  EXPECT_EQ(s, (Json{{"total_products", 3},
                     {"total_ingredients", 3},
                     {"total_value", 71},  // 10×5 + 3×7 + 0×3, each product once
                     {"low_stock_products", 1},
                     {"low_stock_ingredients", 2},  // Milk at 0, Sugar below
                     {"zero_stock_products", 1},
                     {"zero_stock_ingredients", 1},
                     {"total_sold_products", 6},
                     {"total_sold_ingredients", 0.75},  // recipe consumption recorded by payments
                     {"outlet_id", outlet_},
                     {"outlet_name", "Outlet mine"}}));

  // With no stock rows to add up, the totals must still come back as the number 0; a JSON null
  // would not compare equal.
  Json empty = Get(Summary(empty_outlet_));
  EXPECT_EQ(empty["total_products"], 0);
  EXPECT_EQ(empty["total_value"], 0);
  EXPECT_EQ(empty["total_sold_products"], 0);
}

TEST_F(InventoryReportTest, SummaryDatesAreWholeUtcDays) {
  struct Case {
    std::string query;
    double products, ingredients;
  };
  // By UTC day, 1 May holds 3 Americano and 1 Latte, and 2 May holds 2 Americano. The beans were
  // used on 1 May, so starting at 2 May leaves no ingredient consumption.
  const std::vector<Case> cases = {
      {"?date_to=2024-05-01", 4, 0.75},                        // all of 1 May, 20:00 included
      {"?date_from=2024-05-02", 2, 0},
      {"?date_from=2024-05-01&date_to=2024-05-01", 4, 0.75},
      {"?date_to=01-05-2024", 6, 0.75},                         // not year-month-day: ignored
      {"?date_from=2024-05-03", 0, 0},
  };
  for (const auto& c : cases) {
    Json s = Get(Summary(outlet_, c.query));
    EXPECT_EQ(s["total_sold_products"].get<double>(), c.products) << c.query;
    EXPECT_EQ(s["total_sold_ingredients"].get<double>(), c.ingredients) << c.query;
  }
}

TEST_F(InventoryReportTest, DetailsListEachStockRowOnceAndEveryActiveIngredient) {
  Json d = Get(Details());
  Json summary = d["summary"];
  summary.erase("generated_at");
  // The summary embedded in the details must equal the separate summary report when neither has a
  // filter. The two come from different requests, so their generation times may differ and are
  // removed from both.
  Json whole = Get(Summary(outlet_));
  whole.erase("generated_at");
  EXPECT_EQ(summary, whole);

  // A product line's id is that of its stock row, not of the product. The outlet condition is
  // needed because Americano is also stocked in the second outlet.
  const auto stock_row = [&](const std::string& product) {
    return Scalar("SELECT id FROM inventory WHERE product_id = '" + product + "' AND outlet_id = '" + outlet_ + "'");
  };
  // Array equality depends on order, so this also fixes sorting by product name. Low stock needs a
  // quantity above zero: Latte at 3 against a level of 5 is low, while Croissant at 0 is reported
  // as zero only.
  EXPECT_EQ(d["products"], Json::array({
                               Json{{"id", stock_row(americano_)},
                                    {"product_id", americano_},
                                    {"product_name", "Americano"},
                                    {"category_name", "Drinks"},
                                    {"quantity", 10},
                                    {"reorder_level", 5},
                                    {"unit_cost", 5},
                                    {"total_value", 50},
                                    {"total_sold", 5},
                                    {"is_low_stock", false},
                                    {"is_zero_stock", false},
                                    {"updated_at", "2024-05-03T04:05:06Z"}},
                               Json{{"id", stock_row(croissant_)},
                                    {"product_id", croissant_},
                                    {"product_name", "Croissant"},
                                    {"category_name", "Bakery"},
                                    {"quantity", 0},
                                    {"reorder_level", 5},
                                    {"unit_cost", 3},
                                    {"total_value", 0},
                                    {"total_sold", 0},
                                    {"is_low_stock", false},
                                    {"is_zero_stock", true},
                                    {"updated_at", "2024-05-03T04:05:06Z"}},
                               Json{{"id", stock_row(latte_)},  // two variants, still one line at the product's cost
                                    {"product_id", latte_},
                                    {"product_name", "Latte"},
                                    {"category_name", "Drinks"},
                                    {"quantity", 3},
                                    {"reorder_level", 5},
                                    {"unit_cost", 7},
                                    {"total_value", 21},
                                    {"total_sold", 1},
                                    {"is_low_stock", true},
                                    {"is_zero_stock", false},
                                    {"updated_at", "2024-05-03T04:05:06Z"}},
                           }));
  // Ingredient lines have no separate stock row, so both id fields hold the same value, and the
  // reorder level is 0. Sugar at -1 is low but not zero, and its negative stock carries into a
  // value of -1.
  EXPECT_EQ(d["ingredients"], Json::array({
                                  Json{{"id", beans_},
                                       {"ingredient_id", beans_},
                                       {"ingredient_name", "Beans"},
                                       {"unit_name", "gram"},
                                       {"quantity", 2},
                                       {"reorder_level", 0},
                                       {"unit_cost", 2},
                                       {"total_value", 5.5},
                                       {"total_sold", 0.75},
                                       {"is_low_stock", false},
                                       {"is_zero_stock", false},
                                       {"updated_at", "2024-05-03T04:05:06Z"}},
                                  Json{{"id", milk_},
                                       {"ingredient_id", milk_},
                                       {"ingredient_name", "Milk"},
                                       {"unit_name", "gram"},
                                       {"quantity", 0},
                                       {"reorder_level", 0},
                                       {"unit_cost", 1.5},
                                       {"total_value", 0},
                                       {"total_sold", 0},
                                       {"is_low_stock", true},
                                       {"is_zero_stock", true},
                                       {"updated_at", "2024-05-03T04:05:06Z"}},
                                  Json{{"id", sugar_},
                                       {"ingredient_id", sugar_},
                                       {"ingredient_name", "Sugar"},
                                       {"unit_name", "gram"},
                                       {"quantity", -1},
                                       {"reorder_level", 0},
                                       {"unit_cost", 1},
                                       {"total_value", -1},
                                       {"total_sold", 0},
                                       {"is_low_stock", true},
                                       {"is_zero_stock", false},
                                       {"updated_at", "2024-05-03T04:05:06Z"}},
                              }));
}

TEST_F(InventoryReportTest, DetailsFiltersPagingAndJakartaDays) {
  struct Case {
    std::string query;
    std::vector<std::string> products, ingredients;
  };
  // Search ignores case and reaches product names, category names and unit names. The encoded
  // search decodes to a quote followed by SQL, and must be matched as plain text, giving nothing.
  // A category narrows the products but leaves ingredients alone, while limit and offset apply to
  // each list separately: limit 1 with offset 1 gives the second product and the second
  // ingredient. Unrecognized flags, a zero limit, a negative offset and partly numeric text such
  // as 12abc are ignored.
  const std::vector<Case> cases = {
      {"?search=lat", {"Latte"}, {}},
      {"?search=BAKERY", {"Croissant"}, {}},
      {"?search=gram", {}, {"Beans", "Milk", "Sugar"}},
      {"?search=%25%27%20OR%201%3D1%20--", {}, {}},
      {"?show_low_stock=true", {"Latte"}, {"Milk", "Sugar"}},
      {"?show_zero_stock=1", {"Croissant"}, {"Milk"}},
      {"?show_low_stock=yes&show_zero_stock=maybe", {"Americano", "Croissant", "Latte"}, {"Beans", "Milk", "Sugar"}},
      {"?category_id=" + bakery_, {"Croissant"}, {"Beans", "Milk", "Sugar"}},
      {"?limit=1&offset=1", {"Croissant"}, {"Milk"}},
      {"?limit=2", {"Americano", "Croissant"}, {"Beans", "Milk"}},
      {"?limit=0&offset=-1", {"Americano", "Croissant", "Latte"}, {"Beans", "Milk", "Sugar"}},
      {"?limit=x&offset=12abc", {"Americano", "Croissant", "Latte"}, {"Beans", "Milk", "Sugar"}},
      // Offsets are 64-bit: one past every row is an empty page, not an ignored value.
      {"?offset=9999999999", {}, {}},
  };
  for (const auto& c : cases) {
    Json d = Get(Details(c.query));
    EXPECT_EQ(Names(d["products"], "product_name"), c.products) << c.query;
    EXPECT_EQ(Names(d["ingredients"], "ingredient_name"), c.ingredients) << c.query;
  }

  struct Sold {
    std::string query;
    double summary, americano, ingredients;
  };
  // Unlike the summary report, this one reads day-month-year dates and uses Jakarta days, seven
  // hours ahead of UTC. The Latte sale at 20:00 UTC on 1 May therefore moves to 2 May: that day
  // has 2 Americano + 1 Latte = 3, and 1 May keeps 3 Americano and the beans used at 17:00 local
  // time.
  const std::vector<Sold> sold = {
      // 2 May in Jakarta: 1 May 17:00 to 2 May 16:59:59.999 UTC.
      {"?date_from=02-05-2024&date_to=02-05-2024", 3, 2, 0},
      {"?date_to=01-05-2024", 3, 3, 0.75},
      {"?date_from=01-05-2024&date_to=2024-05-02", 6, 5, 0.75},  // one end unreadable: no bound
  };
  for (const auto& c : sold) {
    Json d = Get(Details(c.query));
    EXPECT_EQ(d["summary"]["total_sold_products"].get<double>(), c.summary) << c.query;
    // Index 0 is Americano, and Beans in the ingredient list, because of the name order. Dates
    // change the sold figures without removing lines, so these positions hold for each case.
    EXPECT_EQ(d["products"][0]["total_sold"].get<double>(), c.americano) << c.query;
    EXPECT_EQ(d["ingredients"][0]["total_sold"].get<double>(), c.ingredients) << c.query;
    // Beans is the one ingredient of this organization with a movement, so its own figure and the
    // summary total must agree.
    EXPECT_EQ(d["summary"]["total_sold_ingredients"].get<double>(), c.ingredients) << c.query;
  }
}

TEST_F(InventoryReportTest, RefusalsAndOtherOrganizations) {
  // Created before the requests so that the messages they log are there to be counted at the end.
  LogCapture logs;
  struct Case {
    std::string path;
    int status;
    Json body;
  };
  // A well-formed id that matches no outlet, so it passes the format check and reaches the lookup,
  // unlike "42", which is refused earlier with status 400.
  const std::string missing = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  const std::vector<Case> cases = {
      {Summary(other_.outlet_id), 500, Failure("900", "request", "outlet does not belong to the organization")},
      {Summary(missing), 500, Failure("900", "request", "outlet not found: record not found")},
      {Summary("42"), 400, Failure("310", "request", "Invalid outlet ID")},
      {"/api/v1/inventory/report/details/" + other_.outlet_id, 500,
       Failure("900", "request", "outlet does not belong to the organization")},
      {"/api/v1/inventory/report/details/" + missing, 500,
       Failure("900", "request", "outlet not found: record not found")},
      {"/api/v1/inventory/report/details/42", 400, Failure("310", "request", "Invalid outlet ID")},
      {Details("?category_id=nope"), 400, Failure("310", "request", "Invalid category ID")},
  };
  for (const auto& c : cases) {
    auto res = Client().Get(c.path, auth_);
    EXPECT_EQ(res.status, c.status) << c.path;
    EXPECT_EQ(res.Json(), c.body) << c.path;
  }
  // Two requests get as far as the service and fail there: the other organization's outlet and the
  // unknown one. The malformed id is turned away before that and must not add a third message.
  EXPECT_EQ(logs.Matching("InventoryHandler::GetInventoryReportSummary -> Failed to get inventory report summary from "
                          "service")
                .size(),
            2u);
  EXPECT_EQ(logs.Matching("InventoryHandler::GetInventoryReportDetails -> Invalid category ID").size(), 1u);

  // The other organization sees its own outlet: none of this fixture's stock,
  // only its own ingredient and its own ledger rows there.
  auto theirs = Client().Get(Summary(other_.outlet_id), Bearer(Login(other_.admin_email)));
  // Stops here on failure, since the checks below index into the body.
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_EQ(theirs.Json()["data"]["total_products"], 0);
  // The other organization's sale of 100 was recorded at this fixture's main outlet, not at its
  // own, so it must not show up here.
  EXPECT_EQ(theirs.Json()["data"]["total_sold_products"], 0);

  // A cashier is not admitted.
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com", outlet_);
  auto res = Client().Get(Summary(outlet_), Bearer(Login("cashier@example.com")));
  EXPECT_EQ(res.status, 403);
}

}  // namespace
}  // namespace pos::testing::api
