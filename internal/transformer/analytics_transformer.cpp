/*
 * Converts analytics queries into internal requests and passes the answers back. Five of the
 * request converters fill organization, outlet and dates through CopyPeriod, which swallows a date
 * error, and then add their own field if they have one. The profit and loss converter parses its
 * dates itself because it has to report failures through its Result.
 */
#include "internal/transformer/analytics_transformer.hpp"

#include "internal/util/date_util.hpp"

namespace pos::transformer {
namespace {

// Takes the query and the period as general types that the specific requests convert to, so one
// helper serves them all.
void CopyPeriod(const contract::AnalyticsQuery& in, models::AnalyticsPeriod& out) {
  out.OrganizationID = in.organization_id;
  out.OutletID = in.outlet_id;
  auto range = util::ParseDateRangeToJakartaTime(in.date_from, in.date_to);
  // The parser answers for both dates at once: "01-03-2024" with "x" leaves even the readable
  // first date unset. The ids above are already copied by then.
  if (!range) return;
  out.DateFrom = range->first;
  out.DateTo = range->second;
}

}  // namespace

models::PaymentMethodAnalyticsRequest PaymentMethodAnalyticsContractToModel(
    const contract::PaymentMethodAnalyticsRequest& req) {
  models::PaymentMethodAnalyticsRequest out;
  CopyPeriod(req, out);
  out.GroupBy = req.group_by;
  return out;
}

models::SalesAnalyticsRequest SalesAnalyticsContractToModel(const contract::SalesAnalyticsRequest& req) {
  models::SalesAnalyticsRequest out;
  CopyPeriod(req, out);
  out.GroupBy = req.group_by;
  return out;
}

models::ProductAnalyticsRequest ProductAnalyticsContractToModel(const contract::ProductAnalyticsRequest& req) {
  models::ProductAnalyticsRequest out;
  CopyPeriod(req, out);
  out.Limit = req.limit;
  return out;
}

models::ProductAnalyticsPerCategoryRequest ProductAnalyticsPerCategoryContractToModel(
    const contract::ProductAnalyticsPerCategoryRequest& req) {
  models::ProductAnalyticsPerCategoryRequest out;
  CopyPeriod(req, out);
  return out;
}

models::DashboardAnalyticsRequest DashboardAnalyticsContractToModel(const contract::DashboardAnalyticsRequest& req) {
  models::DashboardAnalyticsRequest out;
  CopyPeriod(req, out);
  return out;
}

Result<models::ProfitLossAnalyticsRequest> ProfitLossAnalyticsContractToModel(
    const contract::ProfitLossAnalyticsRequest& req) {
  models::ProfitLossAnalyticsRequest out;
  out.OrganizationID = req.organization_id;
  out.OutletID = req.outlet_id;
  out.GroupBy = req.group_by;
  auto range = util::ParseDateRangeToJakartaTime(req.date_from, req.date_to);
  // Wrap keeps the error's kind and puts the prefix in front, so "32-01-2024" gives: invalid date
  // format: parsing time "32-01-2024": day out of range.
  if (!range) return std::unexpected(range.error().Wrap("invalid date format"));
  // An empty text parses successfully to no value, so it gets past the check above and has to be
  // caught here, before the dates are used as present.
  if (!range->first || !range->second) return Fail("both date_from and date_to are required");
  out.DateFrom = range->first;
  out.DateTo = range->second;
  return out;
}

contract::PaymentMethodAnalyticsResponse PaymentMethodAnalyticsModelToContract(
    const models::PaymentMethodAnalyticsResponse& res) {
  return res;
}
contract::SalesAnalyticsResponse SalesAnalyticsModelToContract(const models::SalesAnalyticsResponse& res) {
  return res;
}
contract::DashboardAnalyticsResponse DashboardAnalyticsModelToContract(const models::DashboardAnalyticsResponse& res) {
  return res;
}
contract::ProfitLossAnalyticsResponse ProfitLossAnalyticsModelToContract(
    const models::ProfitLossAnalyticsResponse& res) {
  return res;
}

}  // namespace pos::transformer
