/*
 * Writes the inventory report answers as JSON: a summary, the product lines and the ingredient
 * lines. The detail answer calls ToJson on each part, and both kinds of line put in their own ids
 * and names before StockFigures adds the figures they share.
 */
#include "internal/contract/inventory_report_contract.hpp"

#include "internal/contract/outlet_contract.hpp"

namespace pos::contract {
namespace {

// The members product and ingredient lines share, in their order.
template <class Line>
void StockFigures(Json& j, const Line& l) {
  // Works on any type with members of these names, since quantity is an int in product lines and a
  // std::int64_t in ingredient lines. A key added here shows up in both.
  j["quantity"] = l.quantity;
  j["reorder_level"] = l.reorder_level;
  j["unit_cost"] = Number(l.unit_cost);
  j["total_value"] = Number(l.total_value);
  j["total_sold"] = Number(l.total_sold);
  j["is_low_stock"] = l.is_low_stock;
  j["is_zero_stock"] = l.is_zero_stock;
  j["updated_at"] = l.updated_at;
}

}  // namespace

Json InventoryReportSummaryResponse::ToJson() const {
  Json j;
  j["total_products"] = total_products;
  j["total_ingredients"] = total_ingredients;
  j["total_value"] = Number(total_value);
  j["low_stock_products"] = low_stock_products;
  j["low_stock_ingredients"] = low_stock_ingredients;
  j["zero_stock_products"] = zero_stock_products;
  j["zero_stock_ingredients"] = zero_stock_ingredients;
  j["total_sold_products"] = Number(total_sold_products);
  j["total_sold_ingredients"] = Number(total_sold_ingredients);
  j["outlet_id"] = outlet_id;
  j["outlet_name"] = outlet_name;
  j["generated_at"] = generated_at;
  return j;
}

Json InventoryProductDetailResponse::ToJson() const {
  Json j;
  j["id"] = id;
  j["product_id"] = product_id;
  j["product_name"] = product_name;
  j["category_name"] = category_name;
  // Writes into the same j, so the figures sit beside the ids and not in an object of their own.
  StockFigures(j, *this);
  return j;
}

Json InventoryIngredientDetailResponse::ToJson() const {
  Json j;
  j["id"] = id;
  j["ingredient_id"] = ingredient_id;
  j["ingredient_name"] = ingredient_name;
  j["unit_name"] = unit_name;
  StockFigures(j, *this);
  return j;
}

Json InventoryReportDetailResponse::ToJson() const {
  // Starting from an array makes a report without lines answer [] instead of null.
  Json p = Json::array();
  for (const auto& l : products) p.push_back(l.ToJson());
  Json i = Json::array();
  for (const auto& l : ingredients) i.push_back(l.ToJson());
  // p and i are moved from here and must not be read afterwards.
  return Json{{"summary", summary.ToJson()}, {"products", std::move(p)}, {"ingredients", std::move(i)}};
}

}  // namespace pos::contract
