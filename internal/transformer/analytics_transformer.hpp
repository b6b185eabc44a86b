#pragma once
// Analytics requests from HTTP text to internal records, and answers back.
#include "internal/contract/analytics_contract.hpp"
#include "internal/models/analytics_model.hpp"
#include "internal/util/error.hpp"

namespace pos::transformer {

// Dates are DD-MM-YYYY days in Asia/Jakarta: date_from from 00:00, date_to to
// 23:59:59.999999999. An empty text leaves its date unset; when either text is
// not a day, both stay unset (the request check then refuses the period).
models::PaymentMethodAnalyticsRequest PaymentMethodAnalyticsContractToModel(
    const contract::PaymentMethodAnalyticsRequest& req);
models::SalesAnalyticsRequest SalesAnalyticsContractToModel(const contract::SalesAnalyticsRequest& req);
models::ProductAnalyticsRequest ProductAnalyticsContractToModel(const contract::ProductAnalyticsRequest& req);
models::ProductAnalyticsPerCategoryRequest ProductAnalyticsPerCategoryContractToModel(
    const contract::ProductAnalyticsPerCategoryRequest& req);
models::DashboardAnalyticsRequest DashboardAnalyticsContractToModel(const contract::DashboardAnalyticsRequest& req);
// Here a text that is not a day fails ("invalid date format: ..."), and so does a missing date.
Result<models::ProfitLossAnalyticsRequest> ProfitLossAnalyticsContractToModel(
    const contract::ProfitLossAnalyticsRequest& req);

contract::PaymentMethodAnalyticsResponse PaymentMethodAnalyticsModelToContract(
    const models::PaymentMethodAnalyticsResponse& res);
contract::SalesAnalyticsResponse SalesAnalyticsModelToContract(const models::SalesAnalyticsResponse& res);
contract::DashboardAnalyticsResponse DashboardAnalyticsModelToContract(const models::DashboardAnalyticsResponse& res);
contract::ProfitLossAnalyticsResponse ProfitLossAnalyticsModelToContract(
    const models::ProfitLossAnalyticsResponse& res);

}  // namespace pos::transformer
