#pragma once
// HTTP side of the analytics routes: the caller's organization always, and the
// caller's outlet on every route but profit and loss.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/analytics_service.hpp"

namespace pos::handler {

class AnalyticsHandler {
 public:
  explicit AnalyticsHandler(std::shared_ptr<const service::AnalyticsService> service)
      : analyticsService_(std::move(service)) {}

  void GetPaymentMethodAnalytics(router::Context& c) const;
  void GetSalesAnalytics(router::Context& c) const;
  void GetProductAnalytics(router::Context& c) const;
  void GetProductAnalyticsPerCategory(router::Context& c) const;
  void GetDashboardAnalytics(router::Context& c) const;
  void GetProfitLossAnalytics(router::Context& c) const;

 private:
  std::shared_ptr<const service::AnalyticsService> analyticsService_;
};

std::shared_ptr<AnalyticsHandler> NewAnalyticsHandler(std::shared_ptr<const service::AnalyticsService> service);

}  // namespace pos::handler
