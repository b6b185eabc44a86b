/*
 * Writes the analytics answers as JSON bodies. Each ToJson starts from Header, adds its own
 * members, and passes its rows to List, which calls the Row overload for the element type. Nothing
 * is calculated here: totals, margins and averages come ready from the models. Amounts and ratios
 * go through Number, while counts are written directly, and times pass through When so that they
 * share one zone.
 */
#include "internal/contract/analytics_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {
namespace {

constexpr std::string_view kZone = "Asia/Jakarta";

// If the zone cannot be applied, the time is still written, through FormatRFC3339, rather than
// failing the whole answer. A period starting at 17:00 UTC on 1 January is midnight of 2 January
// in Jakarta, so the zone decides which day a reader sees.
std::string When(Time t) {
  auto s = FormatRFC3339InZone(t, kZone);
  return s ? *s : FormatRFC3339(t);
}

// The common start of all the answers, taken through their shared header part. Callers assign
// further members to the object it returns. An absent outlet leaves outlet_id out altogether; it
// is not written as null.
Json Header(const models::AnalyticsHeader& h) {
  Json j;
  j["organization_id"] = util::ToString(h.organization_id);
  if (h.outlet_id) j["outlet_id"] = util::ToString(*h.outlet_id);
  j["date_from"] = When(h.date_from);
  j["date_to"] = When(h.date_to);
  return j;
}

// The Row overloads differ only in their parameter type, and that type is how List picks one. The
// keys are the wire names, so renaming one changes the body clients read.
Json Row(const models::PaymentMethodAnalyticsData& r) {
  return Json{{"payment_method_id", util::ToString(r.payment_method_id)},
              {"payment_method_name", r.payment_method_name},
              {"payment_method_type", r.payment_method_type},
              {"total_amount", Number(r.total_amount)},
              {"order_count", r.order_count},
              {"payment_count", r.payment_count},
              {"percentage", Number(r.percentage)}};
}

// The date marks the row's period and is a full time in the Jakarta zone, not a bare day.
Json Row(const models::SalesAnalyticsData& r) {
  return Json{{"date", When(r.date)},       {"sales", Number(r.sales)},         {"orders", r.orders},
              {"items", r.items},           {"tax", Number(r.tax)},             {"discount", Number(r.discount)},
              {"net_sales", Number(r.net_sales)}};
}

Json Row(const models::ProductAnalyticsData& r) {
  return Json{{"product_id", util::ToString(r.product_id)},
              {"product_name", r.product_name},
              {"category_id", util::ToString(r.category_id)},
              {"category_name", r.category_name},
              {"quantity_sold", r.quantity_sold},
              {"revenue", Number(r.revenue)},
              {"average_price", Number(r.average_price)},
              {"order_count", r.order_count}};
}

// Totals for a whole category, so the keys are total_revenue and total_quantity where a product
// row has revenue and quantity_sold.
Json Row(const models::ProductAnalyticsPerCategoryData& r) {
  return Json{{"category_id", util::ToString(r.category_id)},
              {"category_name", r.category_name},
              {"total_revenue", Number(r.total_revenue)},
              {"total_quantity", r.total_quantity},
              {"product_count", r.product_count},
              {"order_count", r.order_count}};
}

// One period of the profit and loss answer. Both margins are copied from the model, so a period
// with no revenue must already have its margin settled there.
Json Row(const models::ProfitLossData& r) {
  return Json{{"date", When(r.date)},
              {"revenue", Number(r.revenue)},
              {"cost", Number(r.cost)},
              {"gross_profit", Number(r.gross_profit)},
              {"gross_profit_margin", Number(r.gross_profit_margin)},
              {"tax", Number(r.tax)},
              {"discount", Number(r.discount)},
              {"net_profit", Number(r.net_profit)},
              {"net_profit_margin", Number(r.net_profit_margin)},
              {"orders", r.orders}};
}

// Repeats the product and category names beside their ids, so a client can show the row without
// another lookup.
Json Row(const models::ProductProfitData& r) {
  return Json{{"product_id", util::ToString(r.product_id)},
              {"product_name", r.product_name},
              {"category_id", util::ToString(r.category_id)},
              {"category_name", r.category_name},
              {"quantity_sold", r.quantity_sold},
              {"revenue", Number(r.revenue)},
              {"cost", Number(r.cost)},
              {"gross_profit", Number(r.gross_profit)},
              {"gross_profit_margin", Number(r.gross_profit_margin)},
              {"average_price", Number(r.average_price)},
              {"average_cost", Number(r.average_cost)},
              {"profit_per_unit", Number(r.profit_per_unit)}};
}

// A new Row overload must be declared above this template. The call depends on T, and at
// instantiation only the namespaces of T are searched again, not this unnamed one, so an overload
// placed below would not be found.
template <class T>
Json List(const std::vector<T>& rows) {
  // Starts as an explicit array so that no rows give []; a default Json would be written as null.
  Json out = Json::array();
  for (const auto& r : rows) out.push_back(Row(r));
  return out;
}
template <class T>
Json List(const std::optional<std::vector<T>>& rows) {
  // Keeps apart two cases: an absent list becomes null, while a list that is present but empty
  // becomes [].
  return rows ? List(*rows) : Json();
}

Json Overview(const models::DashboardOverview& o) {
  return Json{{"total_sales", Number(o.total_sales)},
              {"total_orders", o.total_orders},
              {"average_order_value", Number(o.average_order_value)},
              {"total_customers", o.total_customers},
              {"voided_orders", o.voided_orders},
              {"refunded_orders", o.refunded_orders}};
}

// Covers the whole requested range, where the ProfitLossData rows each cover one date;
// total_orders is the one plain count among its members.
Json ProfitSummary(const models::ProfitLossSummary& s) {
  return Json{{"total_revenue", Number(s.total_revenue)},
              {"total_cost", Number(s.total_cost)},
              {"gross_profit", Number(s.gross_profit)},
              {"gross_profit_margin", Number(s.gross_profit_margin)},
              {"total_tax", Number(s.total_tax)},
              {"total_discount", Number(s.total_discount)},
              {"net_profit", Number(s.net_profit)},
              {"net_profit_margin", Number(s.net_profit_margin)},
              {"total_orders", s.total_orders},
              {"average_profit", Number(s.average_profit)},
              {"profitability_ratio", Number(s.profitability_ratio)}};
}

}  // namespace

// The object from Header is extended in place, so the header members are set first, then group_by,
// the summary and the rows.
Json ToJson(const PaymentMethodAnalyticsResponse& r) {
  Json j = Header(r);
  j["group_by"] = r.group_by;
  j["summary"] = Json{{"total_amount", Number(r.summary.total_amount)},
                      {"total_orders", r.summary.total_orders},
                      {"total_payments", r.summary.total_payments},
                      {"average_order_value", Number(r.summary.average_order_value)}};
  j["data"] = List(r.data);
  return j;
}

// Has the same outline as the payment method answer, but its summary also carries tax, discount
// and net sales.
Json ToJson(const SalesAnalyticsResponse& r) {
  Json j = Header(r);
  j["group_by"] = r.group_by;
  j["summary"] = Json{{"total_sales", Number(r.summary.total_sales)},
                      {"total_orders", r.summary.total_orders},
                      {"total_items", r.summary.total_items},
                      {"average_order_value", Number(r.summary.average_order_value)},
                      {"total_tax", Number(r.summary.total_tax)},
                      {"total_discount", Number(r.summary.total_discount)},
                      {"net_sales", Number(r.summary.net_sales)}};
  j["data"] = List(r.data);
  return j;
}

// This answer has no grouping and no summary, just the header and the rows.
Json ToJson(const ProductAnalyticsResponse& r) {
  Json j = Header(r);
  j["data"] = List(r.data);
  return j;
}

Json ToJson(const ProductAnalyticsPerCategoryResponse& r) {
  Json j = Header(r);
  j["data"] = List(r.data);
  return j;
}

// The three lists go through the same Row overloads as the other answers, so a change to a Row can
// alter this body as well.
Json ToJson(const DashboardAnalyticsResponse& r) {
  Json j = Header(r);
  j["overview"] = Overview(r.overview);
  j["top_products"] = List(r.top_products);
  j["payment_methods"] = List(r.payment_methods);
  j["recent_sales"] = List(r.recent_sales);
  return j;
}

// Holds two lists with rows of different shapes: data by date and product_data by product. Either
// one is null or [] by the rule in List.
Json ToJson(const ProfitLossAnalyticsResponse& r) {
  Json j = Header(r);
  j["group_by"] = r.group_by;
  j["summary"] = ProfitSummary(r.summary);
  j["data"] = List(r.data);
  j["product_data"] = List(r.product_data);
  return j;
}

}  // namespace pos::contract
