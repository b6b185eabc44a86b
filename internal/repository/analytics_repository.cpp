/*
 * Runs read-only reports over orders, payments and order lines for one organization, a time range
 * and, if given, one outlet. Each method takes a fixed SQL statement, fills in its {period} or
 * {settled} mark where it has one, and binds the scope as $1 to $4 with its own values from $5 on.
 * The rows become records through the column tables at the top. Two agreements hold this together:
 * the SQL aliases must equal the column names in those tables, and the order of the extra
 * arguments must follow the $ numbers.
 */
#include "internal/repository/analytics_repository.hpp"

#include "internal/db/table.hpp"
#include "internal/db/transaction.hpp"
#include "internal/util/strings.hpp"

namespace pos::repository {

using namespace models;

namespace {

// Result columns onto row records, by column name.
const db::Table<PaymentMethodAnalytics>& PaymentMethodRows() {
  using R = PaymentMethodAnalytics;
  // Built once on first use and shared by later calls. The names are the aliases of
  // kPaymentMethodAnalytics, so a rename has to be made in both places.
  static const db::Table<R> t{"",
                              {db::Col("payment_method_id", &R::payment_method_id),
                               db::Col("payment_method_name", &R::payment_method_name),
                               db::Col("payment_method_type", &R::payment_method_type),
                               db::Col("total_amount", &R::total_amount), db::Col("order_count", &R::order_count),
                               db::Col("payment_count", &R::payment_count)},
                              {}};
  return t;
}

const db::Table<SalesAnalytics>& SalesRows() {
  using R = SalesAnalytics;
  // Pairs with kSalesAnalytics, where net_sales is the total less tax; the discount is reported
  // beside it and not subtracted again.
  static const db::Table<R> t{"",
                              {db::Col("date", &R::date), db::Col("sales", &R::sales), db::Col("orders", &R::orders),
                               db::Col("items", &R::items), db::Col("tax", &R::tax),
                               db::Col("discount", &R::discount), db::Col("net_sales", &R::net_sales)},
                              {}};
  return t;
}

const db::Table<ProductAnalytics>& ProductRows() {
  using R = ProductAnalytics;
  static const db::Table<R> t{
      "",
      {db::Col("product_id", &R::product_id), db::Col("product_name", &R::product_name),
       db::Col("category_id", &R::category_id), db::Col("category_name", &R::category_name),
       db::Col("quantity_sold", &R::quantity_sold), db::Col("revenue", &R::revenue),
       db::Col("average_price", &R::average_price), db::Col("order_count", &R::order_count)},
      {}};
  return t;
}

const db::Table<ProductAnalyticsPerCategory>& CategoryRows() {
  using R = ProductAnalyticsPerCategory;
  // One record stands for a whole category, so it carries a product_count where ProductRows has
  // the product's id and name.
  static const db::Table<R> t{"",
                              {db::Col("category_id", &R::category_id), db::Col("category_name", &R::category_name),
                               db::Col("total_revenue", &R::total_revenue),
                               db::Col("total_quantity", &R::total_quantity),
                               db::Col("product_count", &R::product_count), db::Col("order_count", &R::order_count)},
                              {}};
  return t;
}

const db::Table<DashboardOverview>& OverviewRows() {
  using R = DashboardOverview;
  static const db::Table<R> t{"",
                              {db::Col("total_sales", &R::total_sales), db::Col("total_orders", &R::total_orders),
                               db::Col("average_order_value", &R::average_order_value),
                               db::Col("total_customers", &R::total_customers),
                               db::Col("voided_orders", &R::voided_orders),
                               db::Col("refunded_orders", &R::refunded_orders)},
                              {}};
  return t;
}

const db::Table<ProfitLossSummary>& ProfitSummaryRows() {
  using R = ProfitLossSummary;
  // Margins are measured against revenue, profitability_ratio against cost; kProfitLossSummary
  // computes both.
  static const db::Table<R> t{
      "",
      {db::Col("total_revenue", &R::total_revenue), db::Col("total_cost", &R::total_cost),
       db::Col("gross_profit", &R::gross_profit), db::Col("gross_profit_margin", &R::gross_profit_margin),
       db::Col("total_tax", &R::total_tax), db::Col("total_discount", &R::total_discount),
       db::Col("net_profit", &R::net_profit), db::Col("net_profit_margin", &R::net_profit_margin),
       db::Col("total_orders", &R::total_orders), db::Col("average_profit", &R::average_profit),
       db::Col("profitability_ratio", &R::profitability_ratio)},
      {}};
  return t;
}

const db::Table<ProfitLossData>& ProfitPeriodRows() {
  using R = ProfitLossData;
  // Repeats the money columns of the summary per period, under shorter names such as revenue for
  // total_revenue. The aliases of kProfitLossPeriods follow these names.
  static const db::Table<R> t{"",
                              {db::Col("date", &R::date), db::Col("revenue", &R::revenue), db::Col("cost", &R::cost),
                               db::Col("gross_profit", &R::gross_profit),
                               db::Col("gross_profit_margin", &R::gross_profit_margin), db::Col("tax", &R::tax),
                               db::Col("discount", &R::discount), db::Col("net_profit", &R::net_profit),
                               db::Col("net_profit_margin", &R::net_profit_margin), db::Col("orders", &R::orders)},
                              {}};
  return t;
}

const db::Table<ProductProfitData>& ProductProfitRows() {
  using R = ProductProfitData;
  static const db::Table<R> t{
      "",
      {db::Col("product_id", &R::product_id), db::Col("product_name", &R::product_name),
       db::Col("category_id", &R::category_id), db::Col("category_name", &R::category_name),
       db::Col("quantity_sold", &R::quantity_sold), db::Col("revenue", &R::revenue), db::Col("cost", &R::cost),
       db::Col("gross_profit", &R::gross_profit), db::Col("gross_profit_margin", &R::gross_profit_margin),
       db::Col("average_price", &R::average_price), db::Col("average_cost", &R::average_cost),
       db::Col("profit_per_unit", &R::profit_per_unit)},
      {}};
  return t;
}

// The period of an order on the Jakarta clock, as the instant it starts
// (timestamptz). Only these fixed expressions ever enter the SQL text.
constexpr std::string_view kJakartaClock = "((o.created_at AT TIME ZONE 'UTC') AT TIME ZONE 'Asia/Jakarta')";
// Truncates on the Jakarta clock, then converts back to an instant. With created_at held as a
// plain UTC timestamp, an order of Monday 18:30 is Tuesday 01:30 in Jakarta, seven hours ahead. It
// therefore counts towards Tuesday, and that day is reported as starting on Monday 17:00 UTC.
std::string PeriodExpression(const std::string& group_by, bool day_as_date) {
  std::string unit = "day";
  // The caller's text is copied only after it equals one of these words; anything else, an empty
  // string included, falls back to "day". This keeps the statement text limited to known units.
  if (group_by == "hour" || group_by == "week" || group_by == "month") unit = group_by;
  // The cast back to timestamp matters: AT TIME ZONE on a bare date would first turn it into a
  // timestamptz in the session's zone and then yield a local time instead of an instant.
  if (unit == "day" && day_as_date) return util::Cat({"(DATE(", kJakartaClock, ")::timestamp AT TIME ZONE 'Asia/Jakarta')"});
  return util::Cat({"(DATE_TRUNC('", unit, "', ", kJakartaClock, ") AT TIME ZONE 'Asia/Jakarta')"});
}

// Replaces the one {period} mark of a statement.
std::string WithPeriod(std::string_view sql, const std::string& period) {
  std::string out(sql);
  const auto at = out.find("{period}");
  // 8 is the length of "{period}", so the two must change together. A statement without the mark
  // comes back unchanged.
  if (at != std::string::npos) out.replace(at, 8, period);
  return out;
}

// Every statement narrows by organization, period and, when $4 is not null, outlet.
db::Params ScopeParams(const AnalyticsScope& s) {
  // The order is fixed by the statements: $1 organization, $2 start, $3 end, $4 outlet. They
  // compare with >= and <=, so both ends of the range are included.
  return db::P(s.organization_id, s.from, s.to, s.outlet_id);
}
// Appends a statement's own values behind the scope, so the first extra is $5. For example,
// ScopeParams(scope, false, kCancelledItem) binds false as $5 and "cancelled" as $6.
template <class... More>
db::Params ScopeParams(const AnalyticsScope& s, const More&... more) {
  // With the scope alone, overload resolution prefers the plain function above to this template,
  // so the call does not recurse.
  auto p = ScopeParams(s);
  for (auto& v : db::P(more...)) p.push_back(std::move(v));
  return p;
}

// The statements compare it with IS DISTINCT FROM, so a line whose status is null still counts as
// not cancelled; a plain <> would drop it.
constexpr std::string_view kCancelledItem = "cancelled";
// One word serves three columns: the status of a payment, the status of an order and an order's
// payment_status.
constexpr std::string_view kCompleted = "completed";

}  // namespace

std::shared_ptr<AnalyticsRepositoryImpl> NewAnalyticsRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<AnalyticsRepositoryImpl>(std::move(db));
}

// The time range applies to the payment's created_at, not the order's. An order paid with 60 and
// 40 by the same method adds 100 to the amount, 1 to order_count and 2 to payment_count. Because
// of the inner joins, a method without a matching payment gives no row.
constexpr std::string_view kPaymentMethodAnalytics =
    "SELECT pm.id as payment_method_id, pm.name as payment_method_name, pm.type as payment_method_type, "
    "COALESCE(SUM(p.amount), 0) as total_amount, COUNT(DISTINCT p.order_id) as order_count, "
    "COUNT(p.id) as payment_count "
    "FROM payments p JOIN payment_methods pm ON p.payment_method_id = pm.id JOIN orders o ON p.order_id = o.id "
    "WHERE o.organization_id = $1 AND p.status = $5 AND p.created_at >= $2 AND p.created_at <= $3 "
    "AND ($4::uuid IS NULL OR o.outlet_id = $4) "
    "GROUP BY pm.id, pm.name, pm.type ORDER BY total_amount DESC";
Result<std::vector<PaymentMethodAnalytics>> AnalyticsRepositoryImpl::GetPaymentMethodAnalytics(
    const Context& ctx, const AnalyticsScope& scope) const {
  // The return type is spelled out so that the vector from ReadRows converts to a Result;
  // otherwise the lambda would return the bare vector.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<PaymentMethodAnalytics>> {
    return db::ReadRows(db::Exec(tx, kPaymentMethodAnalytics, ScopeParams(scope, kCompleted)), PaymentMethodRows());
  });
}

// Each order enters the sums once; its item count leaves out cancelled lines.
constexpr std::string_view kSalesAnalytics =
    "SELECT {period} as date, COALESCE(SUM(o.total_amount), 0) as sales, COUNT(o.id) as orders, "
    "COALESCE(SUM(oi.quantity), 0) as items, COALESCE(SUM(o.tax_amount), 0) as tax, "
    "COALESCE(SUM(o.discount_amount), 0) as discount, "
    "COALESCE(SUM(o.total_amount - o.tax_amount), 0) as net_sales "
    "FROM orders o LEFT JOIN LATERAL (SELECT SUM(i.quantity) AS quantity FROM order_items i "
    "WHERE i.order_id = o.id AND i.status IS DISTINCT FROM $6) oi ON true "
    "WHERE o.organization_id = $1 AND o.is_void = $5 "
    "AND ($7::boolean = false OR (o.status = $8 AND o.payment_status = $8 AND o.is_refund = false)) "
    "AND o.created_at >= $2 AND o.created_at <= $3 AND ($4::uuid IS NULL OR o.outlet_id = $4) "
    "GROUP BY date ORDER BY date ASC";
// The lateral subquery shrinks an order's lines to one row before the outer sums. With a plain
// join, an order of 100 with three lines would add 300 to sales. The left join keeps orders
// without countable lines: they add their amount, and COALESCE turns a missing quantity sum into
// 0.
Result<std::vector<SalesAnalytics>> AnalyticsRepositoryImpl::GetSalesAnalytics(const Context& ctx,
                                                                                const AnalyticsScope& scope,
                                                                                const std::string& group_by,
                                                                                bool settled_only) const {
  // The period is the only piece of text filled in; other choices travel as bound values.
  const std::string sql = WithPeriod(kSalesAnalytics, PeriodExpression(group_by, true));
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<SalesAnalytics>> {
    // $5 is false for is_void, $6 the cancelled status, $7 settled_only and $8 the completed
    // status. When settled_only is false the bracket after $7 is true for every row, so open and
    // refunded orders count as well.
    return db::ReadRows(db::Exec(tx, sql, ScopeParams(scope, false, kCancelledItem, settled_only, kCompleted)),
                        SalesRows());
  });
}

// The average price is revenue over quantity, so it is weighted by units. Lines of 2 units for 20
// and 1 unit for 40 give 60 / 3 = 20. The CASE avoids a division by zero when the quantities add
// up to nothing. Only products with a matching line appear.
constexpr std::string_view kProductAnalytics =
    "SELECT p.id as product_id, p.name as product_name, c.id as category_id, c.name as category_name, "
    "COALESCE(SUM(oi.quantity), 0) as quantity_sold, COALESCE(SUM(oi.total_price), 0) as revenue, "
    "CASE WHEN COALESCE(SUM(oi.quantity), 0) > 0 THEN SUM(oi.total_price) / SUM(oi.quantity) ELSE 0 END "
    "as average_price, COUNT(DISTINCT oi.order_id) as order_count "
    "FROM order_items oi JOIN products p ON oi.product_id = p.id JOIN categories c ON p.category_id = c.id "
    "JOIN orders o ON oi.order_id = o.id "
    "WHERE o.organization_id = $1 AND o.is_void = $5 AND oi.status IS DISTINCT FROM $6 "
    "AND o.created_at >= $2 AND o.created_at <= $3 AND ($4::uuid IS NULL OR o.outlet_id = $4) "
    "GROUP BY p.id, p.name, c.id, c.name ORDER BY revenue DESC LIMIT $7";
Result<std::vector<ProductAnalytics>> AnalyticsRepositoryImpl::GetProductAnalytics(const Context& ctx,
                                                                                   const AnalyticsScope& scope,
                                                                                   std::int64_t limit) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<ProductAnalytics>> {
    // The limit is bound as $7 and applies after sorting by revenue, so it keeps the best sellers.
    // The cast settles on one integer type, since int64_t is long on some platforms and long long
    // on others.
    return db::ReadRows(
        db::Exec(tx, kProductAnalytics, ScopeParams(scope, false, kCancelledItem, static_cast<long long>(limit))),
        ProductRows());
  });
}

// Both counts need DISTINCT, as the joined rows are order lines and one product or order can have
// many. An order with lines in two categories counts in each, so adding up order_count over the
// categories can exceed the number of orders.
constexpr std::string_view kCategoryAnalytics =
    "SELECT c.id as category_id, c.name as category_name, COALESCE(SUM(oi.total_price), 0) as total_revenue, "
    "COALESCE(SUM(oi.quantity), 0) as total_quantity, COUNT(DISTINCT p.id) as product_count, "
    "COUNT(DISTINCT oi.order_id) as order_count "
    "FROM order_items oi JOIN products p ON oi.product_id = p.id JOIN categories c ON p.category_id = c.id "
    "JOIN orders o ON oi.order_id = o.id "
    "WHERE o.organization_id = $1 AND o.is_void = $5 AND oi.status IS DISTINCT FROM $6 "
    "AND o.created_at >= $2 AND o.created_at <= $3 AND ($4::uuid IS NULL OR o.outlet_id = $4) "
    "GROUP BY c.id, c.name ORDER BY total_revenue DESC";
Result<std::vector<ProductAnalyticsPerCategory>> AnalyticsRepositoryImpl::GetProductAnalyticsPerCategory(
    const Context& ctx, const AnalyticsScope& scope) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<ProductAnalyticsPerCategory>> {
    // $5 shuts out void orders and $6 cancelled lines, as in the product report; there is no limit
    // here.
    return db::ReadRows(db::Exec(tx, kCategoryAnalytics, ScopeParams(scope, false, kCancelledItem)),
                        CategoryRows());
  });
}

// Void orders stay in the row set because they are counted too, so each figure carries its own
// condition in a CASE. A CASE without ELSE gives null, which COUNT skips. Three valid orders worth
// 90 and a void one of 50 give sales 90, orders 3, average 30 and voided 1. Orders without a
// customer add nothing to total_customers.
constexpr std::string_view kDashboardOverview =
    "SELECT COALESCE(SUM(CASE WHEN o.is_void = false THEN o.total_amount ELSE 0 END), 0) as total_sales, "
    "COUNT(CASE WHEN o.is_void = false THEN o.id END) as total_orders, "
    "CASE WHEN COUNT(CASE WHEN o.is_void = false THEN o.id END) > 0 "
    "THEN COALESCE(SUM(CASE WHEN o.is_void = false THEN o.total_amount ELSE 0 END), 0) "
    "/ COUNT(CASE WHEN o.is_void = false THEN o.id END) ELSE 0 END as average_order_value, "
    "COUNT(DISTINCT o.customer_id) as total_customers, "
    "COUNT(CASE WHEN o.is_void = true THEN o.id END) as voided_orders, "
    "COUNT(CASE WHEN o.is_refund = true THEN o.id END) as refunded_orders "
    "FROM orders o WHERE o.organization_id = $1 AND o.created_at >= $2 AND o.created_at <= $3 "
    "AND ($4::uuid IS NULL OR o.outlet_id = $4)";
Result<DashboardOverview> AnalyticsRepositoryImpl::GetDashboardOverview(const Context& ctx,
                                                                        const AnalyticsScope& scope) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<DashboardOverview> {
    auto rows = db::ReadRows(db::Exec(tx, kDashboardOverview, ScopeParams(scope)), OverviewRows());
    // An aggregate without GROUP BY returns one row even when no order matches, with the sums
    // turned into 0. The test keeps front() from being called on an empty vector.
    return rows.empty() ? DashboardOverview{} : rows.front();
  });
}

// Profit and loss reads settled orders only. Net profit is the total less its
// cost: the discount is already inside the total.
constexpr std::string_view kSettledOrders =
    "o.organization_id = $1 AND o.status = $5 AND o.payment_status = $5 AND o.is_void = false "
    "AND o.is_refund = false AND o.created_at >= $2 AND o.created_at <= $3 AND ($4::uuid IS NULL OR o.outlet_id = $4)";

// Gross and net profit come from the same expression here. With revenue 200 and cost 150 the
// profit is 50: the margin is 50 of 200, or 25 percent, while profitability_ratio is 50 of 150,
// about 33 percent. Each division is guarded by a CASE, so a range without orders yields 0 and not
// an error.
constexpr std::string_view kProfitLossSummary =
    "SELECT COALESCE(SUM(o.total_amount), 0) as total_revenue, COALESCE(SUM(o.total_cost), 0) as total_cost, "
    "COALESCE(SUM(o.total_amount - o.total_cost), 0) as gross_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_amount) * 100 ELSE 0 END as gross_profit_margin, "
    "COALESCE(SUM(o.tax_amount), 0) as total_tax, COALESCE(SUM(o.discount_amount), 0) as total_discount, "
    "COALESCE(SUM(o.total_amount - o.total_cost), 0) as net_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_amount) * 100 ELSE 0 END as net_profit_margin, "
    "COUNT(o.id) as total_orders, "
    "CASE WHEN COUNT(o.id) > 0 THEN SUM(o.total_amount - o.total_cost) / COUNT(o.id) ELSE 0 END "
    "as average_profit, "
    "CASE WHEN COALESCE(SUM(o.total_cost), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_cost) * 100 ELSE 0 END as profitability_ratio "
    "FROM orders o WHERE {settled}";

// GROUP BY 1 and ORDER BY 1 refer to the first selected column, which saves repeating the long
// period expression. A period without settled orders has no row, so the series can have gaps.
constexpr std::string_view kProfitLossPeriods =
    "SELECT {period} as date, COALESCE(SUM(o.total_amount), 0) as revenue, "
    "COALESCE(SUM(o.total_cost), 0) as cost, COALESCE(SUM(o.total_amount - o.total_cost), 0) as gross_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_amount) * 100 ELSE 0 END as gross_profit_margin, "
    "COALESCE(SUM(o.tax_amount), 0) as tax, COALESCE(SUM(o.discount_amount), 0) as discount, "
    "COALESCE(SUM(o.total_amount - o.total_cost), 0) as net_profit, "
    "CASE WHEN COALESCE(SUM(o.total_amount), 0) > 0 "
    "THEN SUM(o.total_amount - o.total_cost) / SUM(o.total_amount) * 100 ELSE 0 END as net_profit_margin, "
    "COUNT(o.id) as orders FROM orders o WHERE {settled} GROUP BY 1 ORDER BY 1 ASC";

// These averages are taken per order line, not per unit as in kProductAnalytics: a line of 2 units
// at 10 and a line of 1 unit at 40 average 25 here, not 20. The list stops at the 20 products with
// the highest gross profit.
constexpr std::string_view kProfitLossProducts =
    "SELECT p.id as product_id, p.name as product_name, c.id as category_id, c.name as category_name, "
    "SUM(oi.quantity) as quantity_sold, SUM(oi.total_price) as revenue, SUM(oi.total_cost) as cost, "
    "SUM(oi.total_price - oi.total_cost) as gross_profit, "
    "CASE WHEN SUM(oi.total_price) > 0 "
    "THEN SUM(oi.total_price - oi.total_cost) / SUM(oi.total_price) * 100 ELSE 0 END as gross_profit_margin, "
    "AVG(oi.unit_price) as average_price, AVG(oi.unit_cost) as average_cost, "
    "AVG(oi.unit_price - oi.unit_cost) as profit_per_unit "
    "FROM order_items oi JOIN orders o ON oi.order_id = o.id JOIN products p ON oi.product_id = p.id "
    "JOIN categories c ON p.category_id = c.id "
    "WHERE {settled} AND oi.status IS DISTINCT FROM $6 "
    "GROUP BY p.id, p.name, c.id, c.name ORDER BY gross_profit DESC LIMIT 20";

Result<ProfitLossAnalytics> AnalyticsRepositoryImpl::GetProfitLossAnalytics(const Context& ctx,
                                                                            const AnalyticsScope& scope,
                                                                            const std::string& group_by) const {
  // Puts the same condition into all three statements, so summary, periods and products agree on
  // which orders count.
  auto settled = [](std::string_view sql) {
    std::string out(sql);
    const auto at = out.find("{settled}");
    // 9 is the length of "{settled}". Unlike WithPeriod, this needs the mark to be present: with
    // npos as the position, replace throws std::out_of_range.
    out.replace(at, 9, kSettledOrders);
    return out;
  };
  const std::string summary_sql = settled(kProfitLossSummary);
  // Passing false selects the DATE_TRUNC form for days too. The two replacements do not disturb
  // each other, as neither inserted text contains the other's mark.
  const std::string periods_sql = WithPeriod(settled(kProfitLossPeriods), PeriodExpression(group_by, false));
  const std::string products_sql = settled(kProfitLossProducts);
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<ProfitLossAnalytics> {
    ProfitLossAnalytics out;
    // kCompleted is bound once as $5, though the condition uses it twice, for the order's status
    // and its payment_status.
    auto summary = db::ReadRows(db::Exec(tx, summary_sql, ScopeParams(scope, kCompleted)), ProfitSummaryRows());
    // Without a row the summary keeps its default value.
    if (!summary.empty()) out.summary = summary.front();
    out.data = db::ReadRows(db::Exec(tx, periods_sql, ScopeParams(scope, kCompleted)), ProfitPeriodRows());
    // Only this statement has a $6, so only this call passes the cancelled status. PostgreSQL
    // rejects a call that binds more values than the statement has parameters.
    out.product_data =
        db::ReadRows(db::Exec(tx, products_sql, ScopeParams(scope, kCompleted, kCancelledItem)), ProductProfitRows());
    return out;
  });
}

}  // namespace pos::repository
