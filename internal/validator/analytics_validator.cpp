/*
 * Checks analytics requests in a fixed order: organization, both dates, their order, then grouping
 * or limit where the request has one. The helpers hand back the first failure text, and an empty
 * optional means the request passed. The public functions choose the wording and what follows the
 * shared period check.
 */
#include "internal/validator/analytics_validator.hpp"

namespace pos::validator {
namespace {

// org_text is a parameter because callers word the missing organization differently.
std::optional<std::string> Period(const models::AnalyticsPeriod& req, std::string_view org_text) {
  if (req.OrganizationID.is_nil()) return std::string(org_text);
  if (!req.DateFrom) return "date_from is required";
  if (!req.DateTo) return "date_to is required";
  // Dereferencing needs the two presence checks above; equal instants pass, so a period may start
  // and end at the same one.
  if (*req.DateFrom > *req.DateTo) return "date_from cannot be after date_to";
  return std::nullopt;
}

bool IsPeriodUnit(const std::string& g) { return g == "day" || g == "hour" || g == "week" || g == "month"; }

std::optional<std::string> GroupedPeriod(const models::AnalyticsPeriod& req, const std::string& group_by) {
  if (auto f = Period(req, "organization ID is required")) return f;
  // An empty group_by passes; matching is exact, so "Day" is refused and echoed in the text.
  if (!group_by.empty() && !IsPeriodUnit(group_by)) return "invalid group_by value: " + group_by;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ValidatePaymentMethodAnalyticsRequest(const models::PaymentMethodAnalyticsRequest& req) {
  return GroupedPeriod(req, req.GroupBy);
}

std::optional<std::string> ValidateSalesAnalyticsRequest(const models::SalesAnalyticsRequest& req) {
  return GroupedPeriod(req, req.GroupBy);
}

std::optional<std::string> ValidateProductAnalyticsRequest(const models::ProductAnalyticsRequest& req) {
  if (auto f = Period(req, "organization ID is required")) return f;
  if (req.Limit < 1 || req.Limit > 100) return "limit must be between 1 and 100";
  return std::nullopt;
}

std::optional<std::string> ValidatePeriodRequest(const models::AnalyticsPeriod& req) {
  return Period(req, "organization ID is required");
}

std::optional<std::string> ValidateProfitLossAnalyticsRequest(const models::ProfitLossAnalyticsRequest& req) {
  if (auto f = Period(req, "organization_id is required")) return f;
  if (!req.GroupBy.empty() && !IsPeriodUnit(req.GroupBy)) {
    return "invalid group_by value, must be one of: hour, day, week, month";
  }
  return std::nullopt;
}

}  // namespace pos::validator
