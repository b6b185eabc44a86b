#pragma once
// Request checks of the analytics operations; each gives the first failing
// check's text, or nothing.
#include <optional>
#include <string>

#include "internal/models/analytics_model.hpp"

namespace pos::validator {

std::optional<std::string> ValidatePaymentMethodAnalyticsRequest(const models::PaymentMethodAnalyticsRequest& req);
std::optional<std::string> ValidateSalesAnalyticsRequest(const models::SalesAnalyticsRequest& req);
std::optional<std::string> ValidateProductAnalyticsRequest(const models::ProductAnalyticsRequest& req);
std::optional<std::string> ValidatePeriodRequest(const models::AnalyticsPeriod& req);  // categories, dashboard
std::optional<std::string> ValidateProfitLossAnalyticsRequest(const models::ProfitLossAnalyticsRequest& req);

}  // namespace pos::validator
