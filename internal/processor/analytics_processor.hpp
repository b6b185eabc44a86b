/*
 * Declares the analytics operations as an abstract interface plus the one implementation that
 * works on a repository. Each operation takes a context and a request and returns a Result, so
 * failures travel back as values that the caller has to check before reading the answer. The
 * factory at the end builds the implementation, and callers can hold it through the interface.
 */
#pragma once
// Analytics: checks the period once more, adds summaries and percentages to the
// repository's rows and composes the dashboard.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/models/analytics_model.hpp"
#include "internal/repository/analytics_repository.hpp"

namespace pos::processor {

using appcontext::Context;

// The virtual destructor lets an implementation be destroyed through a pointer to this interface.
// The operations are const, so a holder of a pointer to const can call all of them.
class AnalyticsProcessor {
 public:
  virtual ~AnalyticsProcessor() = default;
  virtual Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const Context& ctx, const models::PaymentMethodAnalyticsRequest& req) const = 0;
  virtual Result<models::SalesAnalyticsResponse> GetSalesAnalytics(const Context& ctx,
                                                                   const models::SalesAnalyticsRequest& req) const = 0;
  virtual Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const Context& ctx, const models::ProductAnalyticsRequest& req) const = 0;
  virtual Result<models::ProductAnalyticsPerCategoryResponse> GetProductAnalyticsPerCategory(
      const Context& ctx, const models::ProductAnalyticsPerCategoryRequest& req) const = 0;
  virtual Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const Context& ctx, const models::DashboardAnalyticsRequest& req) const = 0;
  virtual Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const Context& ctx, const models::ProfitLossAnalyticsRequest& req) const = 0;
};

// Holds no state besides the repository pointer and changes nothing in itself during a call;
// results are built in local variables. It is final, so the dashboard's calls to its sibling
// methods cannot be redirected by a subclass.
class AnalyticsProcessorImpl final : public AnalyticsProcessor {
 public:
  explicit AnalyticsProcessorImpl(std::shared_ptr<const repository::AnalyticsRepository> repo)
      : analyticsRepository_(std::move(repo)) {}
  Result<models::PaymentMethodAnalyticsResponse> GetPaymentMethodAnalytics(
      const Context& ctx, const models::PaymentMethodAnalyticsRequest& req) const override;
  Result<models::SalesAnalyticsResponse> GetSalesAnalytics(const Context& ctx,
                                                           const models::SalesAnalyticsRequest& req) const override;
  Result<models::ProductAnalyticsResponse> GetProductAnalytics(
      const Context& ctx, const models::ProductAnalyticsRequest& req) const override;
  Result<models::ProductAnalyticsPerCategoryResponse> GetProductAnalyticsPerCategory(
      const Context& ctx, const models::ProductAnalyticsPerCategoryRequest& req) const override;
  Result<models::DashboardAnalyticsResponse> GetDashboardAnalytics(
      const Context& ctx, const models::DashboardAnalyticsRequest& req) const override;
  Result<models::ProfitLossAnalyticsResponse> GetProfitLossAnalytics(
      const Context& ctx, const models::ProfitLossAnalyticsRequest& req) const override;

 private:
  // Shared ownership keeps the repository alive as long as this processor. The methods use the
  // pointer without a null check, so a real repository must be passed in.
  std::shared_ptr<const repository::AnalyticsRepository> analyticsRepository_;
};

// Returns the concrete type, which converts implicitly to a shared_ptr of the interface.
std::shared_ptr<AnalyticsProcessorImpl> NewAnalyticsProcessorImpl(
    std::shared_ptr<const repository::AnalyticsRepository> repo);

}  // namespace pos::processor
