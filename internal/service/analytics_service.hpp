/*
 * Declares the analytics interface and its single implementation here, which holds a processor and
 * adds request checks in front of it. Each query takes a context and its own request type and
 * returns a Result, so failures travel as values that the caller must test before reading. The
 * methods are const and the implementation stores nothing but the processor pointer.
 */
#pragma once
// Analytics entry for the HTTP routes and the daily report: request checks,
// then the processor.
#include <memory>

#include "internal/processor/analytics_processor.hpp"

namespace pos::service {

using appcontext::Context;

class AnalyticsService {
 public:
  // Virtual so that destroying an implementation through a pointer to this base runs the derived
  // destructor.
  virtual ~AnalyticsService() = default;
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

// Final, so other behaviour comes from another implementation of the interface and not from
// deriving here.
class AnalyticsServiceImpl final : public AnalyticsService {
 public:
  // The pointer must not be null: it is stored unchecked and first dereferenced when a request
  // passes validation.
  explicit AnalyticsServiceImpl(std::shared_ptr<const processor::AnalyticsProcessor> p)
      : analyticsProcessor_(std::move(p)) {}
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
  // Shared ownership keeps the processor alive as long as this service. The pointee is const, so
  // only its const methods can be called from here.
  std::shared_ptr<const processor::AnalyticsProcessor> analyticsProcessor_;
};

// Returns the concrete type, which converts implicitly to a shared_ptr to the interface where a
// caller wants that.
std::shared_ptr<AnalyticsServiceImpl> NewAnalyticsServiceImpl(std::shared_ptr<const processor::AnalyticsProcessor> p);

}  // namespace pos::service
