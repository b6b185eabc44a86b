#pragma once
// HTTP bodies of the analytics routes. Requests come from the query string
// (dates as DD-MM-YYYY text); answers carry the members of the internal answers
// in the same order, written by the ToJson functions below.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/models/analytics_model.hpp"

namespace pos::contract {

struct AnalyticsQuery {
  boost::uuids::uuid organization_id{};            // set by the handler: the caller's
  std::optional<boost::uuids::uuid> outlet_id;     // the caller's, except for profit and loss
  std::string date_from;
  std::string date_to;
};

struct PaymentMethodAnalyticsRequest : AnalyticsQuery {
  std::string group_by = "day";
};
struct SalesAnalyticsRequest : AnalyticsQuery {
  std::string group_by = "day";
};
struct ProductAnalyticsRequest : AnalyticsQuery {
  std::int64_t limit = 10;
};
struct ProductAnalyticsPerCategoryRequest : AnalyticsQuery {};
struct DashboardAnalyticsRequest : AnalyticsQuery {};
struct ProfitLossAnalyticsRequest : AnalyticsQuery {
  std::string group_by = "day";
};

// The answers have the internal answers' members, names and order.
using PaymentMethodAnalyticsResponse = models::PaymentMethodAnalyticsResponse;
using SalesAnalyticsResponse = models::SalesAnalyticsResponse;
using ProductAnalyticsResponse = models::ProductAnalyticsResponse;
using ProductAnalyticsPerCategoryResponse = models::ProductAnalyticsPerCategoryResponse;
using DashboardAnalyticsResponse = models::DashboardAnalyticsResponse;
using ProfitLossAnalyticsResponse = models::ProfitLossAnalyticsResponse;

// Times are written in Asia/Jakarta, the zone of the periods.
Json ToJson(const PaymentMethodAnalyticsResponse& r);
Json ToJson(const SalesAnalyticsResponse& r);
Json ToJson(const ProductAnalyticsResponse& r);
Json ToJson(const ProductAnalyticsPerCategoryResponse& r);
Json ToJson(const DashboardAnalyticsResponse& r);
Json ToJson(const ProfitLossAnalyticsResponse& r);

}  // namespace pos::contract
