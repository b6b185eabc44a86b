/*
 * Turns repository rows into analytics answers. Each query method first builds a checked scope
 * from the request, then asks the repository, wraps a failure with its own message, copies the
 * scope into the answer's header and attaches the rows. Payment and sales answers also get totals
 * summed here, while profit and loss takes its summary from the repository. The dashboard is
 * composed by calling the sibling methods with derived requests, so it inherits their checks and
 * calculations, and the first failing part fails the whole dashboard.
 */
#include "internal/processor/analytics_processor.hpp"

#include <chrono>

namespace pos::processor {

using namespace models;

namespace {

constexpr std::string_view kPeriodReversed = "date_from cannot be after date_to";

// The checked period as the repository's scope; fails when it runs backwards.
Result<repository::AnalyticsScope> Scope(const AnalyticsPeriod& p) {
  repository::AnalyticsScope s;
  s.organization_id = p.OrganizationID;
  s.outlet_id = p.OutletID;
  // A missing bound becomes a default-constructed Time before the comparison below, so the check
  // works on two concrete values. Equal bounds pass; a start later than the end is refused.
  s.from = p.DateFrom.value_or(Time{});
  s.to = p.DateTo.value_or(Time{});
  if (s.from > s.to) return Fail(std::string(kPeriodReversed));
  return s;
}

// Takes the header as a reference to the base part, so one helper serves the different response
// types. It echoes the scope actually queried, including bounds that were defaulted.
void FillHeader(AnalyticsHeader& h, const repository::AnalyticsScope& s) {
  h.organization_id = s.organization_id;
  h.outlet_id = s.outlet_id;
  h.date_from = s.from;
  h.date_to = s.to;
}

// Empty row lists answer null.
template <class T>
std::optional<std::vector<T>> NullWhenEmpty(std::vector<T> rows) {
  if (rows.empty()) return std::nullopt;
  return rows;
}

// Sales queries need a grouping even when the request names none: "" gives "day", and another
// value is passed through unchecked.
std::string DayWhenEmpty(const std::string& group_by) { return group_by.empty() ? "day" : group_by; }

}  // namespace

std::shared_ptr<AnalyticsProcessorImpl> NewAnalyticsProcessorImpl(
    std::shared_ptr<const repository::AnalyticsRepository> repo) {
  return std::make_shared<AnalyticsProcessorImpl>(std::move(repo));
}

Result<PaymentMethodAnalyticsResponse> AnalyticsProcessorImpl::GetPaymentMethodAnalytics(
    const Context& ctx, const PaymentMethodAnalyticsRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  auto rows = analyticsRepository_->GetPaymentMethodAnalytics(ctx, *scope);
  if (!rows) return std::unexpected(rows.error().Wrap("failed to get payment method analytics"));
  PaymentMethodAnalyticsResponse out;
  FillHeader(out, *scope);
  out.group_by = req.GroupBy;
  // The first pass completes the totals, because the percentages in the second pass need the sum
  // over the whole list.
  for (const auto& r : *rows) {
    out.summary.total_amount += r.total_amount;
    out.summary.total_orders += r.order_count;
    out.summary.total_payments += r.payment_count;
  }
  // Without orders the average keeps its initial value instead of dividing by zero. An amount of
  // 300 over 4 orders gives 75.
  if (out.summary.total_orders > 0) {
    out.summary.average_order_value = out.summary.total_amount / static_cast<double>(out.summary.total_orders);
  }
  std::vector<PaymentMethodAnalyticsData> data;
  for (const auto& r : *rows) {
    PaymentMethodAnalyticsData d;
    // Assigns the repository row to the base part of d in one step, leaving percentage as the
    // member still to fill.
    static_cast<PaymentMethodAnalytics&>(d) = r;
    // Amounts of 75 and 25 make a total of 100 and so shares of 75 and 25 percent. A total of zero
    // or less skips the division.
    if (out.summary.total_amount > 0) d.percentage = r.total_amount / out.summary.total_amount * 100;
    data.push_back(d);
  }
  out.data = NullWhenEmpty(std::move(data));
  return out;
}

Result<SalesAnalyticsResponse> AnalyticsProcessorImpl::GetSalesAnalytics(const Context& ctx,
                                                                         const SalesAnalyticsRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  // Resolved once and used for both the query and the answer, so the caller sees the grouping that
  // was really applied.
  const std::string group_by = DayWhenEmpty(req.GroupBy);
  auto rows = analyticsRepository_->GetSalesAnalytics(ctx, *scope, group_by, req.SettledOnly);
  if (!rows) return std::unexpected(rows.error().Wrap("failed to get sales analytics"));
  SalesAnalyticsResponse out;
  FillHeader(out, *scope);
  out.group_by = group_by;
  for (const auto& r : *rows) {
    out.summary.total_sales += r.sales;
    out.summary.total_orders += r.orders;
    out.summary.total_items += r.items;
    out.summary.total_tax += r.tax;
    out.summary.total_discount += r.discount;
    out.summary.net_sales += r.net_sales;
  }
  if (out.summary.total_orders > 0) {
    out.summary.average_order_value = out.summary.total_sales / static_cast<double>(out.summary.total_orders);
  }
  // The rows are moved out here, so the summing loop has to come before this line.
  out.data = NullWhenEmpty(std::move(*rows));
  return out;
}

Result<ProductAnalyticsResponse> AnalyticsProcessorImpl::GetProductAnalytics(
    const Context& ctx, const ProductAnalyticsRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  // A limit of zero or below counts as not given and becomes 10; a positive one reaches the
  // repository unchanged, with no upper bound applied here.
  auto rows = analyticsRepository_->GetProductAnalytics(ctx, *scope, req.Limit <= 0 ? 10 : req.Limit);
  if (!rows) return std::unexpected(rows.error().Wrap("failed to get product analytics"));
  ProductAnalyticsResponse out;
  FillHeader(out, *scope);
  out.data = NullWhenEmpty(std::move(*rows));
  return out;
}

Result<ProductAnalyticsPerCategoryResponse> AnalyticsProcessorImpl::GetProductAnalyticsPerCategory(
    const Context& ctx, const ProductAnalyticsPerCategoryRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  auto rows = analyticsRepository_->GetProductAnalyticsPerCategory(ctx, *scope);
  if (!rows) return std::unexpected(rows.error().Wrap("failed to get product analytics per category"));
  ProductAnalyticsPerCategoryResponse out;
  FillHeader(out, *scope);
  out.data = NullWhenEmpty(std::move(*rows));
  return out;
}

Result<DashboardAnalyticsResponse> AnalyticsProcessorImpl::GetDashboardAnalytics(
    const Context& ctx, const DashboardAnalyticsRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  DashboardAnalyticsResponse out;
  FillHeader(out, *scope);

  auto overview = analyticsRepository_->GetDashboardOverview(ctx, *scope);
  if (!overview) return std::unexpected(overview.error().Wrap("failed to get dashboard overview"));
  out.overview = *overview;

  // The derived request takes over organization, outlet and dates by assigning the shared period
  // base, then sets its own limit. Going through GetProductAnalytics keeps the null-for-empty rule
  // for the dashboard's list too.
  ProductAnalyticsRequest top;
  static_cast<AnalyticsPeriod&>(top) = req;
  top.Limit = 5;
  auto products = GetProductAnalytics(ctx, top);
  if (!products) return std::unexpected(products.error().Wrap("failed to get top products"));
  out.top_products = std::move(products->data);

  PaymentMethodAnalyticsRequest methods;
  static_cast<AnalyticsPeriod&>(methods) = req;
  methods.GroupBy = "day";
  auto paid = GetPaymentMethodAnalytics(ctx, methods);
  if (!paid) return std::unexpected(paid.error().Wrap("failed to get payment methods"));
  out.payment_methods = std::move(paid->data);

  // The last seven days up to the end of the period; a period that ended
  // before that window has no recent sales.
  SalesAnalyticsRequest recent;
  static_cast<AnalyticsPeriod&>(recent) = req;
  recent.GroupBy = "day";
  recent.DateFrom = Now() - std::chrono::hours(24 * 7);
  // The start now lies seven days back while the end is still that of the period. If the period
  // ended ten days ago, the start would be later than the end and the period check in
  // GetSalesAnalytics would fail the whole dashboard; skipping the call leaves recent_sales
  // untouched instead.
  if (*recent.DateFrom <= scope->to) {
    auto sales = GetSalesAnalytics(ctx, recent);
    if (!sales) return std::unexpected(sales.error().Wrap("failed to get recent sales"));
    out.recent_sales = std::move(sales->data);
  }
  return out;
}

Result<ProfitLossAnalyticsResponse> AnalyticsProcessorImpl::GetProfitLossAnalytics(
    const Context& ctx, const ProfitLossAnalyticsRequest& req) const {
  auto scope = Scope(req);
  if (!scope) return std::unexpected(scope.error());
  auto pl = analyticsRepository_->GetProfitLossAnalytics(ctx, *scope, req.GroupBy);
  if (!pl) return std::unexpected(pl.error().Wrap("failed to get profit/loss analytics"));
  ProfitLossAnalyticsResponse out;
  FillHeader(out, *scope);
  // The grouping is echoed as requested, without the "day" default that sales uses. Summary, data
  // and product_data are handed over as the repository delivered them, with no totals recalculated
  // here.
  out.group_by = req.GroupBy;
  out.summary = pl->summary;
  out.data = std::move(pl->data);
  out.product_data = std::move(pl->product_data);
  return out;
}

}  // namespace pos::processor
