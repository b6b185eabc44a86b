/*
 * Runs HTTP requests against the analytics endpoints, on tables that are emptied and seeded again
 * before each test. The expected figures come from one seeded month, January 2025, so a change to
 * the seed moves totals in several tests at once. Requests normally go through Get, which checks
 * the status and parses the body, and Data, which unwraps the payload; both send the headers held
 * in auth, so a test changes caller by replacing that member. The reports do not share one set of
 * orders: sales counts those not void, profit-loss the settled ones, so totals differ for the same
 * dates.
 */
#include "tests/api/analytics_fixtures.hpp"

#include <map>

#include "internal/util/date_include.hpp"

namespace pos::testing::api {
namespace {

// GoogleTest builds a new fixture object for each test and SetUp empties the tables, so a test may
// replace auth or add orders through m without affecting the next one.
class AnalyticsTest : public ApiTest {
 protected:
  // The order matters: the base set-up runs first, old rows go before the seed is written, and the
  // token can be made only once Seed has filled in m.manager.
  void SetUp() override {
    ApiTest::SetUp();
    TruncateAll();
    m.Seed();
    auth = authfx::Bearer(authfx::Token(m.manager));
  }

  // The status check is an EXPECT, so a mismatch is reported with the URL and body and the parsed
  // body is still returned. An ASSERT would not compile here, because it needs a function
  // returning void.
  Json Get(const std::string& route, const std::string& query, int want_status = 200) {
    auto res = Client().Get("/api/v1/analytics/" + route + "?" + query, auth);
    EXPECT_EQ(res.status, want_status) << route << "?" << query << "\n" << res.body;
    return res.Json();
  }
  // Returns a copy of the payload, taken before the temporary body is destroyed. Callers likewise
  // store a nested ["data"] with plain auto, since a reference into the returned temporary would
  // dangle.
  Json Data(const std::string& route, const std::string& query) { return Get(route, query)["data"]; }

  salesfx::Month m;
  Headers auth;
};

// Dates are day-month-year and both ends are included. There is no trailing "&", so further keys
// are appended as "&key=value", after wrapping the constant in std::string to make + work.
constexpr const char* kJanuary = "date_from=01-01-2025&date_to=31-01-2025";

// For quotients such as 80/3 that have no exact double. The ASSERT leaves only this helper, before
// get<double>() could throw on a value that is not a number; the calling test goes on.
void ExpectNear(const Json& v, double want) {
  ASSERT_TRUE(v.is_number()) << v;
  EXPECT_NEAR(v.get<double>(), want, 1e-9);
}

TEST_F(AnalyticsTest, SalesByDayWeekAndMonthOnTheJakartaClock) {
  auto d = Data("sales", kJanuary);
  // Keys is compared as a sequence, so the order of the fields is pinned as well as their names.
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"organization_id", "outlet_id", "date_from", "date_to", "group_by",
                                               "summary", "data"}));
  EXPECT_EQ(d["organization_id"], util::ToString(m.org.ID));
  EXPECT_EQ(d["outlet_id"], util::ToString(m.outlet.ID));
  EXPECT_EQ(d["date_from"], "2025-01-01T00:00:00+07:00");
  // The end date is stretched to the last nanosecond of that day in Jakarta, so orders placed
  // during 31 January still count.
  EXPECT_EQ(d["date_to"], "2025-01-31T23:59:59.999999999+07:00");
  EXPECT_EQ(d["group_by"], "day");
  // Orders that are not void: the settled one (2 Jan), the refunded one (15 Jan), the unpaid one (31 Jan).
  // Items leave out cancelled lines; net sales are the total less tax.
  EXPECT_EQ(d["summary"], (Json{{"total_sales", 198},
                                {"total_orders", 3},
                                {"total_items", 6},
                                {"average_order_value", 66},
                                {"total_tax", 18},
                                {"total_discount", 5},
                                {"net_sales", 180}}));
  // Days without orders get no entry: three rows for 31 days. The rows add up to the summary: 110
  // + 33 + 55 = 198 in sales and 100 + 30 + 50 = 180 in net sales.
  EXPECT_EQ(d["data"], (Json::array({
                           Json{{"date", "2025-01-02T00:00:00+07:00"}, {"sales", 110}, {"orders", 1}, {"items", 3},
                                {"tax", 10}, {"discount", 5}, {"net_sales", 100}},
                           Json{{"date", "2025-01-15T00:00:00+07:00"}, {"sales", 33}, {"orders", 1}, {"items", 1},
                                {"tax", 3}, {"discount", 0}, {"net_sales", 30}},
                           Json{{"date", "2025-01-31T00:00:00+07:00"}, {"sales", 55}, {"orders", 1}, {"items", 2},
                                {"tax", 5}, {"discount", 0}, {"net_sales", 50}},
                       })));

  // A week is dated by its Monday, even when that falls before date_from. 15 January 2025 is a
  // Wednesday and gives the 13th; 31 January is a Friday and gives the 27th.
  auto weeks = Data("sales", std::string(kJanuary) + "&group_by=week")["data"];
  ASSERT_EQ(weeks.size(), 3u);
  EXPECT_EQ(weeks[0]["date"], "2024-12-30T00:00:00+07:00");  // the Monday before 2 January
  EXPECT_EQ(weeks[1]["date"], "2025-01-13T00:00:00+07:00");
  EXPECT_EQ(weeks[2]["date"], "2025-01-27T00:00:00+07:00");

  auto months = Data("sales", std::string(kJanuary) + "&group_by=month");
  EXPECT_EQ(months["group_by"], "month");
  ASSERT_EQ(months["data"].size(), 1u);
  EXPECT_EQ(months["data"][0]["date"], "2025-01-01T00:00:00+07:00");
  EXPECT_EQ(months["data"][0]["orders"], 3);

  // The order falls in the first hour of 2 January in Jakarta, which starts at 17:00 UTC on 1
  // January. Grouping on the UTC clock would therefore put it on the wrong day.
  auto hours = Data("sales", "date_from=02-01-2025&date_to=02-01-2025&group_by=hour")["data"];
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(hours[0]["date"], "2025-01-02T00:00:00+07:00");
}

TEST_F(AnalyticsTest, TheOutletAndOrganizationAreTheCallers) {
  // Query values never widen or move the caller's scope.
  auto d = Data("sales", std::string(kJanuary) + "&outlet_id=" + util::ToString(m.second_outlet.ID) +
                             "&organization_id=" + util::ToString(m.other_org.ID));
  // Still the manager's own outlet and organization, although the query named another of each; the
  // count of 3 below shows that the figures were not moved either.
  EXPECT_EQ(d["outlet_id"], util::ToString(m.outlet.ID));
  EXPECT_EQ(d["organization_id"], util::ToString(m.org.ID));
  EXPECT_EQ(d["summary"]["total_orders"], 3);
}

// The counterpart of Refusals: the same malformed values are refused on routes that do read the
// key, such as limit=abc on products or group_by=year on sales.
TEST_F(AnalyticsTest, EachRouteReadsOnlyItsOwnQueryKeys) {
  // Keys outside a route's request are ignored whatever their values.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sales", "&organization_id=abc"},
      {"sales", "&limit=x"},
      {"profit-loss", "&limit=abc"},
      {"profit-loss", "&organization_id=abc"},
      {"sales", "&organization_id=abc&limit=x"},
      {"profit-loss", "&limit=abc&organization_id=abc"},
      {"products", "&organization_id=abc&group_by=year"},
      {"products/categories", "&organization_id=abc&limit=x&group_by=year"},
      {"dashboard", "&organization_id=abc&limit=x&group_by=year"},
  };
  // Get also expects status 200 here, so a route that started to parse one of these keys would
  // fail on its status first.
  for (const auto& [route, extra] : cases) {
    auto body = Get(route, std::string(kJanuary) + extra);
    EXPECT_EQ(body["success"], true) << route << extra;
    EXPECT_EQ(body["data"]["organization_id"], util::ToString(m.org.ID)) << route << extra;
  }
}

TEST_F(AnalyticsTest, ACallerWithoutAnOutletCoversEveryOutletOfTheOrganization) {
  authfx::Seed s;
  // This user is created without an outlet, unlike the cashier in CashiersAreRefused. Replacing
  // auth makes the requests below run as this admin.
  auth = authfx::Bearer(authfx::Token(s.User(m.org.ID, "admin", "admin@example.com")));
  // Both outlets of the organization: the main one's orders and the second's (77, two Kopi at 35, paid by QRIS);
  // the other organization's order never counts.
  auto sales = Data("sales", kJanuary);
  EXPECT_FALSE(sales.contains("outlet_id")) << sales;
  // The main outlet's 198 plus the second outlet's 77; items go from 6 to 8 in the same way.
  EXPECT_EQ(sales["summary"]["total_sales"], 275);
  EXPECT_EQ(sales["summary"]["total_orders"], 4);
  EXPECT_EQ(sales["summary"]["total_items"], 8);

  auto products = Data("products", kJanuary);
  EXPECT_FALSE(products.contains("outlet_id"));
  EXPECT_EQ(products["data"][0]["product_id"], m.kopi);
  // 80 from the main outlet plus two at 35 from the second.
  EXPECT_EQ(products["data"][0]["revenue"], 150);

  auto categories = Data("products/categories", kJanuary);
  EXPECT_FALSE(categories.contains("outlet_id"));
  EXPECT_EQ(categories["data"][0]["total_revenue"], 180);

  auto methods = Data("payment-methods", kJanuary);
  EXPECT_FALSE(methods.contains("outlet_id"));
  EXPECT_EQ(methods["summary"]["total_amount"], 187);
  // QRIS now leads: the second outlet's 77 alone exceeds the 60 taken in cash, which comes first
  // when only the main outlet is counted.
  EXPECT_EQ(methods["data"][0]["payment_method_name"], "QRIS");

  auto dashboard = Data("dashboard", kJanuary);
  EXPECT_FALSE(dashboard.contains("outlet_id"));
  EXPECT_EQ(dashboard["overview"]["total_sales"], 275);
  EXPECT_EQ(dashboard["overview"]["total_orders"], 4);
  EXPECT_EQ(dashboard["overview"]["total_customers"], 2);
}

TEST_F(AnalyticsTest, ProductsAndCategories) {
  auto d = Data("products", kJanuary);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"organization_id", "outlet_id", "date_from", "date_to", "data"}));
  // Products come by falling revenue: Kopi 80, Teh 30, Roti 20. Unpaid and refunded orders count
  // here, unlike in profit-loss.
  ASSERT_EQ(d["data"].size(), 3u);
  const auto& kopi = d["data"][0];
  EXPECT_EQ(Keys(kopi), (std::vector<std::string>{"product_id", "product_name", "category_id", "category_name",
                                                  "quantity_sold", "revenue", "average_price", "order_count"}));
  EXPECT_EQ(kopi["product_id"], m.kopi);
  EXPECT_EQ(kopi["category_name"], "Drinks");
  EXPECT_EQ(kopi["quantity_sold"], 3);
  EXPECT_EQ(kopi["revenue"], 80);
  // Revenue divided by units sold, not the mean of the line prices that profit-loss reports under
  // the same name.
  ExpectNear(kopi["average_price"], 80.0 / 3);
  EXPECT_EQ(kopi["order_count"], 2);
  EXPECT_EQ(d["data"][1]["product_name"], "Teh");  // the refunded order's line; the cancelled one is left out
  EXPECT_EQ(d["data"][1]["quantity_sold"], 1);
  EXPECT_EQ(d["data"][2]["product_name"], "Roti");
  EXPECT_EQ(d["data"][2]["revenue"], 20);

  EXPECT_EQ(Data("products", std::string(kJanuary) + "&limit=1")["data"].size(), 1u);

  // Drinks joins Kopi and Teh: 80 + 30 = 110 in revenue and 3 + 1 = 4 units, spread over three
  // orders.
  auto c = Data("products/categories", kJanuary)["data"];
  EXPECT_EQ(c, (Json::array({Json{{"category_id", m.drinks},
                                  {"category_name", "Drinks"},
                                  {"total_revenue", 110},
                                  {"total_quantity", 4},
                                  {"product_count", 2},
                                  {"order_count", 3}},
                             Json{{"category_id", m.food},
                                  {"category_name", "Food"},
                                  {"total_revenue", 20},
                                  {"total_quantity", 2},
                                  {"product_count", 1},
                                  {"order_count", 1}}})));
}

TEST_F(AnalyticsTest, PaymentMethodsCountCompletedPaymentsOnly) {
  auto d = Data("payment-methods", kJanuary);
  EXPECT_EQ(d["group_by"], "day");
  // The average divides by orders, not payments: 110 / 2 = 55, although there are three payments.
  EXPECT_EQ(d["summary"], (Json{{"total_amount", 110}, {"total_orders", 2}, {"total_payments", 3},
                                {"average_order_value", 55}}));
  ASSERT_EQ(d["data"].size(), 2u);
  EXPECT_EQ(Keys(d["data"][0]), (std::vector<std::string>{"payment_method_id", "payment_method_name",
                                                          "payment_method_type", "total_amount", "order_count",
                                                          "payment_count", "percentage"}));
  EXPECT_EQ(d["data"][0]["payment_method_name"], "Cash");
  EXPECT_EQ(d["data"][0]["payment_method_type"], "cash");
  EXPECT_EQ(d["data"][0]["total_amount"], 60);
  EXPECT_EQ(d["data"][0]["order_count"], 1);
  // Two cash payments on one order, so payments and orders are counted separately.
  EXPECT_EQ(d["data"][0]["payment_count"], 2);
  // Shares are percentages of the summary's total_amount: about 54.55 for Cash and 45.45 for the
  // other method.
  ExpectNear(d["data"][0]["percentage"], 60.0 / 110 * 100);
  ExpectNear(d["data"][1]["percentage"], 50.0 / 110 * 100);
}

TEST_F(AnalyticsTest, Dashboard) {
  auto d = Data("dashboard", kJanuary);
  // Checking the keys first gives the null test on recent_sales its meaning, because indexing a
  // missing key also yields null.
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"organization_id", "outlet_id", "date_from", "date_to", "overview",
                                               "top_products", "payment_methods", "recent_sales"}));
  // The void order counts only as voided; its customer still counts.
  EXPECT_EQ(d["overview"], (Json{{"total_sales", 198},
                                 {"total_orders", 3},
                                 {"average_order_value", 66},
                                 {"total_customers", 2},
                                 {"voided_orders", 1},
                                 {"refunded_orders", 1}}));
  EXPECT_EQ(d["top_products"].size(), 3u);
  EXPECT_EQ(d["payment_methods"].size(), 2u);
  // January 2025 ended more than seven days ago: no recent sales, and no failure.
  EXPECT_TRUE(d["recent_sales"].is_null());

  // A period ending today carries the recent days that have orders.
  const auto now = Now();
  // One hour back keeps the order before the present moment. If that crosses midnight it lands on
  // yesterday, which is still inside both the period and the recent days.
  const std::string created = FormatDbTimestamp(now - std::chrono::hours(1));
  auto recent = m.Order(m.outlet, created, 12, 2, 0, 5, "pending", "pending");
  m.Item(recent, m.kopi, 1, 10, 5);
  // Seven hours are added before cutting to whole days, so date_to is today's date in Jakarta;
  // from 17:00 UTC onwards that is already the next UTC day.
  auto today = Data("dashboard", "date_from=01-01-2025&date_to=" +
                                     date::format("%d-%m-%Y", date::floor<date::days>(now + std::chrono::hours(7))));
  ASSERT_TRUE(today["recent_sales"].is_array()) << today;
  EXPECT_EQ(today["recent_sales"].size(), 1u);
  EXPECT_EQ(today["recent_sales"][0]["sales"], 12);
}

// Unlike the other reports, this one covers the whole organization even for a manager tied to an
// outlet, and so carries no outlet_id unless the query names one.
TEST_F(AnalyticsTest, ProfitAndLossCountsSettledOrdersOfEveryOutlet) {
  auto d = Data("profit-loss", kJanuary);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"organization_id", "date_from", "date_to", "group_by", "summary",
                                               "data", "product_data"}));
  const auto& s = d["summary"];
  // 110 from the main outlet plus 77 from the second; the refunded 33 and the unpaid 55 are left
  // out.
  EXPECT_EQ(s["total_revenue"], 187);
  EXPECT_EQ(s["total_cost"], 50);
  EXPECT_EQ(s["gross_profit"], 137);
  ExpectNear(s["gross_profit_margin"], 137.0 / 187 * 100);
  EXPECT_EQ(s["total_tax"], 17);
  EXPECT_EQ(s["total_discount"], 5);
  EXPECT_EQ(s["net_profit"], 137);  // the discount is inside the total already
  ExpectNear(s["net_profit_margin"], 137.0 / 187 * 100);
  EXPECT_EQ(s["total_orders"], 2);
  // Gross profit per order: 137 / 2.
  ExpectNear(s["average_profit"], 68.5);
  // Profit as a percentage of cost, not of revenue: 137 / 50 * 100 = 274.
  EXPECT_EQ(s["profitability_ratio"], 274);

  ASSERT_EQ(d["data"].size(), 2u);
  EXPECT_EQ(d["data"][0]["date"], "2025-01-02T00:00:00+07:00");
  EXPECT_EQ(d["data"][0]["revenue"], 110);
  EXPECT_EQ(d["data"][1]["date"], "2025-01-05T00:00:00+07:00");
  EXPECT_EQ(d["data"][1]["orders"], 1);

  ASSERT_EQ(d["product_data"].size(), 2u);
  const auto& kopi = d["product_data"][0];
  // The averages are taken over order lines, not units. One Kopi sold at 30 and two at 35 give (30
  // + 35) / 2 = 32.5, whereas 100 / 3 would be about 33.33. profit_per_unit does divide by units:
  // 60 / 3 = 20.
  EXPECT_EQ(kopi, (Json{{"product_id", m.kopi},
                        {"product_name", "Kopi"},
                        {"category_id", m.drinks},
                        {"category_name", "Drinks"},
                        {"quantity_sold", 3},
                        {"revenue", 100},
                        {"cost", 40},
                        {"gross_profit", 60},
                        {"gross_profit_margin", 60},
                        {"average_price", 32.5},
                        {"average_cost", 12.5},
                        {"profit_per_unit", 20}}));
  EXPECT_EQ(d["product_data"][1]["product_name"], "Roti");

  // On this route outlet_id from the query is honoured, where sales ignores it in favour of the
  // caller's outlet.
  auto second = Data("profit-loss", std::string(kJanuary) + "&outlet_id=" + util::ToString(m.second_outlet.ID));
  EXPECT_EQ(second["outlet_id"], util::ToString(m.second_outlet.ID));
  EXPECT_EQ(second["summary"]["total_revenue"], 77);

  // An outlet of another organization is not refused: the answer is a normal 200 with zero orders
  // and empty lists, so none of its figures show.
  auto foreign = Data("profit-loss", std::string(kJanuary) + "&outlet_id=" + util::ToString(m.other_outlet.ID));
  EXPECT_EQ(foreign["summary"]["total_orders"], 0);
  EXPECT_EQ(foreign["data"], Json::array());
  EXPECT_EQ(foreign["product_data"], Json::array());
}

TEST_F(AnalyticsTest, EmptyPeriods) {
  auto sales = Data("sales", "date_from=01-06-2025&date_to=30-06-2025");
  EXPECT_EQ(sales["summary"]["total_sales"], 0);
  // With no orders the averages and margins must come out as 0 rather than as a division by zero.
  EXPECT_EQ(sales["summary"]["average_order_value"], 0);
  EXPECT_TRUE(sales["data"].is_null());
  EXPECT_TRUE(Data("products", "date_from=01-06-2025&date_to=30-06-2025")["data"].is_null());
  EXPECT_TRUE(Data("payment-methods", "date_from=01-06-2025&date_to=30-06-2025")["data"].is_null());
  auto pl = Data("profit-loss", "date_from=01-06-2025&date_to=30-06-2025");
  EXPECT_EQ(pl["summary"]["gross_profit_margin"], 0);
  // An empty profit-loss list is [], while sales, products and payment-methods answer null;
  // clients see the difference, so both forms are pinned.
  EXPECT_EQ(pl["data"], Json::array());
}

TEST_F(AnalyticsTest, Refusals) {
  struct Case {
    std::string route, query, code, cause;
  };
  const std::string op = "AnalyticsHandler::";
  // A date in the wrong format counts as missing on sales, but profit-loss reports the parse error
  // itself. The limit has two refusals: 0 and 101 fail the range check, abc fails earlier as not a
  // number. The UUID messages give the length of the text received, 2 for "42" and 3 for "abc".
  const std::vector<Case> cases = {
      {"sales", "date_from=2025-01-01&date_to=31-01-2025", "internal_error", "validation error: date_from is required"},
      {"sales", "date_to=31-01-2025", "internal_error", "validation error: date_from is required"},
      {"sales", "date_from=01-01-2025", "internal_error", "validation error: date_to is required"},
      {"sales", "date_from=02-01-2025&date_to=01-01-2025", "internal_error",
       "validation error: date_from cannot be after date_to"},
      {"sales", std::string(kJanuary) + "&group_by=year", "internal_error",
       "validation error: invalid group_by value: year"},
      {"payment-methods", std::string(kJanuary) + "&group_by=year", "internal_error",
       "validation error: invalid group_by value: year"},
      {"products", std::string(kJanuary) + "&limit=0", "internal_error",
       "validation error: limit must be between 1 and 100"},
      {"products", std::string(kJanuary) + "&limit=101", "internal_error",
       "validation error: limit must be between 1 and 100"},
      {"products", std::string(kJanuary) + "&limit=abc", "invalid_request",
       "invalid value \"abc\" for query parameter \"limit\": not a whole number"},
      {"dashboard", "date_from=02-01-2025&date_to=01-01-2025", "internal_error",
       "validation error: date_from cannot be after date_to"},
      {"products/categories", "", "internal_error", "validation error: date_from is required"},
      {"sales", std::string(kJanuary) + "&outlet_id=42", "invalid_request", "invalid UUID length: 2"},
      {"payment-methods", std::string(kJanuary) + "&organization_id=abc", "invalid_request", "invalid UUID length: 3"},
      {"profit-loss", std::string(kJanuary) + "&group_by=year", "internal_error",
       "validation error: invalid group_by value, must be one of: hour, day, week, month"},
      {"profit-loss", "date_from=01-01-2025", "invalid_request", "both date_from and date_to are required"},
      {"profit-loss", "date_from=2025-01-01&date_to=31-01-2025", "invalid_request",
       "invalid date format: parsing time \"2025-01-01\" as \"02-01-2006\": cannot parse \"2025-01-01\" as \"02\""},
  };
  // Maps each route to the handler name in its refusal. A case on a new route needs an entry here,
  // because at() throws for an unknown key.
  const std::map<std::string, std::string> ops = {
      {"sales", "GetSalesAnalytics"},          {"payment-methods", "GetPaymentMethodAnalytics"},
      {"products", "GetProductAnalytics"},     {"products/categories", "GetProductAnalyticsPerCategory"},
      {"dashboard", "GetDashboardAnalytics"},  {"profit-loss", "GetProfitLossAnalytics"}};
  for (const auto& c : cases) {
    // These refusals answer 500, bad query values included; the code in the body tells
    // invalid_request from internal_error.
    auto body = Get(c.route, c.query, 500);
    EXPECT_EQ(body, Failure(c.code, op + ops.at(c.route), c.cause)) << c.route << "?" << c.query;
  }
}

TEST_F(AnalyticsTest, CashiersAreRefused) {
  authfx::Seed s;
  auto cashier = s.User(m.org.ID, "cashier", "cashier@example.com", m.outlet.ID);
  // The dates are valid, so the 403 comes from the role and not from the query. The request is
  // sent directly with the cashier's own token, and only its status is checked.
  auto res = Client().Get("/api/v1/analytics/sales?" + std::string(kJanuary), authfx::Bearer(authfx::Token(cashier)));
  EXPECT_EQ(res.status, 403);
}

}  // namespace
}  // namespace pos::testing::api
