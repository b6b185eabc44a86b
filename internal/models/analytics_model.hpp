/*
 * Holds the data of the analytics reports, without logic of its own. Requests derive from
 * AnalyticsPeriod and so share one way to state organization, outlet and period. Result rows hold
 * the figures, and answers derive from AnalyticsHeader, which states the same scope again beside
 * them. Several answer types are aliases of row types, so those rows go into an answer without
 * conversion.
 */
#pragma once
// Analytics records between the analytics service, its processor and the
// repository: requests (periods as instants), result rows and answers.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/util/time.hpp"

namespace pos::models {

using AnalyticsUUID = boost::uuids::uuid;

// Code that reads DateFrom or DateTo with * relies on the request check having run, because
// dereferencing an empty optional is undefined behaviour.
struct AnalyticsPeriod {
  AnalyticsUUID OrganizationID{};
  std::optional<AnalyticsUUID> OutletID;  // absent: all outlets of the organization
  std::optional<Time> DateFrom;           // unset only before the request check
  std::optional<Time> DateTo;
};

struct PaymentMethodAnalyticsRequest : AnalyticsPeriod {
  std::string GroupBy;
};
struct SalesAnalyticsRequest : AnalyticsPeriod {
  std::string GroupBy;
  // Only completed, paid orders that are neither void nor refunded (the daily
  // report's population); the sales routes count every order that is not void.
  bool SettledOnly = false;
};
struct ProductAnalyticsRequest : AnalyticsPeriod {
  // Stays 0 until the caller sets it; no default limit is supplied here.
  std::int64_t Limit = 0;
};
// Adds no member, yet is a type of its own, so the compiler refuses a dashboard request where this
// one is expected.
struct ProductAnalyticsPerCategoryRequest : AnalyticsPeriod {};
struct DashboardAnalyticsRequest : AnalyticsPeriod {};
struct ProfitLossAnalyticsRequest : AnalyticsPeriod {
  std::string GroupBy;
};

// --- rows ------------------------------------------------------------------

struct PaymentMethodAnalytics {
  AnalyticsUUID payment_method_id{};
  std::string payment_method_name;
  std::string payment_method_type;
  double total_amount = 0;
  // Kept apart from payment_count because one order can hold several payments.
  std::int64_t order_count = 0;
  std::int64_t payment_count = 0;
};

// Also serves as SalesAnalyticsData through the alias below, so a member added here appears in the
// sales answer and in the dashboard's recent_sales as well.
struct SalesAnalytics {
  Time date{};
  double sales = 0;
  std::int64_t orders = 0;
  std::int64_t items = 0;
  double tax = 0;
  double discount = 0;
  double net_sales = 0;
};

// Shared through ProductAnalyticsData by the product answer and the dashboard's top_products; a
// change here affects both.
struct ProductAnalytics {
  AnalyticsUUID product_id{};
  std::string product_name;
  AnalyticsUUID category_id{};
  std::string category_name;
  std::int64_t quantity_sold = 0;
  double revenue = 0;
  double average_price = 0;
  std::int64_t order_count = 0;
};

struct ProductAnalyticsPerCategory {
  AnalyticsUUID category_id{};
  std::string category_name;
  double total_revenue = 0;
  std::int64_t total_quantity = 0;
  std::int64_t product_count = 0;
  std::int64_t order_count = 0;
};

// A single record and not a list, so a dashboard without orders shows zeros here where its lists
// can be null.
struct DashboardOverview {
  double total_sales = 0;
  std::int64_t total_orders = 0;
  double average_order_value = 0;
  std::int64_t total_customers = 0;
  std::int64_t voided_orders = 0;
  std::int64_t refunded_orders = 0;
};

// Used unchanged in both ProfitLossAnalytics and ProfitLossAnalyticsResponse. The margins and
// averages are stored values, so whoever changes revenue or cost must set them again.
struct ProfitLossSummary {
  double total_revenue = 0;
  double total_cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double total_tax = 0;
  double total_discount = 0;
  double net_profit = 0;
  double net_profit_margin = 0;
  std::int64_t total_orders = 0;
  double average_profit = 0;
  double profitability_ratio = 0;
};

// One dated entry of the profit series. It repeats several summary figures under shorter names,
// such as revenue for total_revenue, so the two cannot be assigned to each other.
struct ProfitLossData {
  Time date{};
  double revenue = 0;
  double cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double tax = 0;
  double discount = 0;
  double net_profit = 0;
  double net_profit_margin = 0;
  std::int64_t orders = 0;
};

struct ProductProfitData {
  AnalyticsUUID product_id{};
  std::string product_name;
  AnalyticsUUID category_id{};
  std::string category_name;
  std::int64_t quantity_sold = 0;
  double revenue = 0;
  double cost = 0;
  double gross_profit = 0;
  double gross_profit_margin = 0;
  double average_price = 0;
  double average_cost = 0;
  double profit_per_unit = 0;
};

// Its three members return under the same names and types in ProfitLossAnalyticsResponse, which
// adds the header and group_by.
struct ProfitLossAnalytics {
  ProfitLossSummary summary;
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
};

// --- answers -----------------------------------------------------------------
// Lists that the answers write as null when empty are optional here: nullopt is null.

struct AnalyticsHeader {
  AnalyticsUUID organization_id{};
  std::optional<AnalyticsUUID> outlet_id;
  // Not optional, unlike the request's dates: both ends of the period must be known before an
  // answer is built.
  Time date_from{};
  Time date_to{};
};

struct PaymentMethodSummary {
  double total_amount = 0;
  std::int64_t total_orders = 0;
  std::int64_t total_payments = 0;
  double average_order_value = 0;
};

// Deriving from the row lets the row be copied whole into the base part, which leaves just
// percentage to fill in.
struct PaymentMethodAnalyticsData : PaymentMethodAnalytics {
  double percentage = 0;
};

struct PaymentMethodAnalyticsResponse : AnalyticsHeader {
  std::string group_by;
  PaymentMethodSummary summary;
  // An engaged but empty vector is not the same as nullopt. Leave this unset when there are no
  // rows if the answer is to show null.
  std::optional<std::vector<PaymentMethodAnalyticsData>> data;
};

struct SalesSummary {
  double total_sales = 0;
  std::int64_t total_orders = 0;
  std::int64_t total_items = 0;
  double average_order_value = 0;
  double total_tax = 0;
  double total_discount = 0;
  double net_sales = 0;
};

using SalesAnalyticsData = SalesAnalytics;

struct SalesAnalyticsResponse : AnalyticsHeader {
  std::string group_by;
  SalesSummary summary;
  std::optional<std::vector<SalesAnalyticsData>> data;
};

using ProductAnalyticsData = ProductAnalytics;

struct ProductAnalyticsResponse : AnalyticsHeader {
  std::optional<std::vector<ProductAnalyticsData>> data;
};

using ProductAnalyticsPerCategoryData = ProductAnalyticsPerCategory;

struct ProductAnalyticsPerCategoryResponse : AnalyticsHeader {
  std::optional<std::vector<ProductAnalyticsPerCategoryData>> data;
};

// Joins rows of the product, payment method and sales reports under one header. Each list is
// optional by itself, so one can be null while the others hold rows.
struct DashboardAnalyticsResponse : AnalyticsHeader {
  DashboardOverview overview;
  std::optional<std::vector<ProductAnalyticsData>> top_products;
  std::optional<std::vector<PaymentMethodAnalyticsData>> payment_methods;
  std::optional<std::vector<SalesAnalyticsData>> recent_sales;
};

// The two lists are plain vectors, so an empty result is an empty list here and null cannot be
// expressed.
struct ProfitLossAnalyticsResponse : AnalyticsHeader {
  std::string group_by;
  ProfitLossSummary summary;
  std::vector<ProfitLossData> data;
  std::vector<ProductProfitData> product_data;
};

}  // namespace pos::models
