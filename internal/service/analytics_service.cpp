/*
 * Answers analytics queries in two steps: a validator checks the request, then the processor
 * computes the result. Every query method is one call to Checked and differs from its siblings
 * only in the validator, the error prefix and the processor method. The validator runs while the
 * arguments are evaluated, before Checked is entered, whereas the processor call is wrapped in a
 * lambda so that Checked can skip it. Nothing is kept between calls.
 */
#include "internal/service/analytics_service.hpp"

#include "internal/validator/analytics_validator.hpp"

namespace pos::service {
namespace {

// A failed check, then the processor's answer under the operation's prefix.
template <class R>
Result<R> Checked(const std::optional<std::string>& failure, std::string_view prefix, const auto& call) {
  // An engaged optional means the request was refused, and its text is the reason. Returning here
  // keeps the processor from being called, and the operation prefix is left off: reason "x"
  // becomes "validation error: x".
  if (failure) return Fail("validation error: " + *failure);
  Result<R> r = call();
  // Only processor errors get the prefix, so a message starting with "failed to get" tells that
  // validation had passed.
  if (!r) return std::unexpected(r.error().Wrap(prefix));
  return r;
}

}  // namespace

std::shared_ptr<AnalyticsServiceImpl> NewAnalyticsServiceImpl(std::shared_ptr<const processor::AnalyticsProcessor> p) {
  return std::make_shared<AnalyticsServiceImpl>(std::move(p));
}

Result<models::PaymentMethodAnalyticsResponse> AnalyticsServiceImpl::GetPaymentMethodAnalytics(
    const Context& ctx, const models::PaymentMethodAnalyticsRequest& req) const {
  // The template argument has to be spelled out, because R does not appear in the parameters and
  // cannot be deduced. The lambda captures by reference, which holds only because Checked runs it
  // before returning; storing or deferring it would leave ctx and req dangling.
  return Checked<models::PaymentMethodAnalyticsResponse>(
      validator::ValidatePaymentMethodAnalyticsRequest(req), "failed to get payment method analytics",
      [&] { return analyticsProcessor_->GetPaymentMethodAnalytics(ctx, req); });
}

Result<models::SalesAnalyticsResponse> AnalyticsServiceImpl::GetSalesAnalytics(
    const Context& ctx, const models::SalesAnalyticsRequest& req) const {
  return Checked<models::SalesAnalyticsResponse>(validator::ValidateSalesAnalyticsRequest(req),
                                                 "failed to get sales analytics",
                                                 [&] { return analyticsProcessor_->GetSalesAnalytics(ctx, req); });
}

Result<models::ProductAnalyticsResponse> AnalyticsServiceImpl::GetProductAnalytics(
    const Context& ctx, const models::ProductAnalyticsRequest& req) const {
  return Checked<models::ProductAnalyticsResponse>(validator::ValidateProductAnalyticsRequest(req),
                                                   "failed to get product analytics",
                                                   [&] { return analyticsProcessor_->GetProductAnalytics(ctx, req); });
}

Result<models::ProductAnalyticsPerCategoryResponse> AnalyticsServiceImpl::GetProductAnalyticsPerCategory(
    const Context& ctx, const models::ProductAnalyticsPerCategoryRequest& req) const {
  // The period check is shared with the dashboard query, so changing that validator affects both.
  return Checked<models::ProductAnalyticsPerCategoryResponse>(
      validator::ValidatePeriodRequest(req), "failed to get product analytics per category",
      [&] { return analyticsProcessor_->GetProductAnalyticsPerCategory(ctx, req); });
}

Result<models::DashboardAnalyticsResponse> AnalyticsServiceImpl::GetDashboardAnalytics(
    const Context& ctx, const models::DashboardAnalyticsRequest& req) const {
  return Checked<models::DashboardAnalyticsResponse>(
      validator::ValidatePeriodRequest(req), "failed to get dashboard analytics",
      [&] { return analyticsProcessor_->GetDashboardAnalytics(ctx, req); });
}

Result<models::ProfitLossAnalyticsResponse> AnalyticsServiceImpl::GetProfitLossAnalytics(
    const Context& ctx, const models::ProfitLossAnalyticsRequest& req) const {
  return Checked<models::ProfitLossAnalyticsResponse>(
      validator::ValidateProfitLossAnalyticsRequest(req), "failed to get profit/loss analytics",
      [&] { return analyticsProcessor_->GetProfitLossAnalytics(ctx, req); });
}

}  // namespace pos::service
