/*
 * Holds the finished figures of the inventory reports, ready to be written out. Ids and instants
 * are already text, so whoever fills these structs does the formatting and ToJson copies the text
 * unchanged. The counts and flags are plain members too: nothing here works them out from the
 * lines.
 */
#pragma once
// Answer bodies of the inventory reports. Instants are written to the second,
// with "Z" or the zone's offset.
#include <cstdint>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"

namespace pos::contract {

struct InventoryReportSummaryResponse {
  std::int64_t total_products = 0;
  std::int64_t total_ingredients = 0;
  double total_value = 0;
  std::int64_t low_stock_products = 0;
  std::int64_t low_stock_ingredients = 0;
  std::int64_t zero_stock_products = 0;
  std::int64_t zero_stock_ingredients = 0;
  double total_sold_products = 0;
  double total_sold_ingredients = 0;
  std::string outlet_id;
  std::string outlet_name;
  std::string generated_at;

  Json ToJson() const;
};

struct InventoryProductDetailResponse {
  std::string id;
  std::string product_id;
  std::string product_name;
  std::string category_name;
  int quantity = 0;
  int reorder_level = 0;
  // unit_cost and total_value are filled separately; changing one does not update the other.
  double unit_cost = 0;
  double total_value = 0;
  double total_sold = 0;
  bool is_low_stock = false;
  bool is_zero_stock = false;
  std::string updated_at;

  Json ToJson() const;
};

struct InventoryIngredientDetailResponse {
  std::string id;
  std::string ingredient_id;
  std::string ingredient_name;
  std::string unit_name;
  // Wider than the product line's int, so code handling both kinds of line should not narrow it.
  std::int64_t quantity = 0;
  int reorder_level = 0;
  double unit_cost = 0;
  double total_value = 0;
  double total_sold = 0;
  bool is_low_stock = false;
  bool is_zero_stock = false;
  std::string updated_at;

  Json ToJson() const;
};

struct InventoryReportDetailResponse {
  // Stored beside the lines, not summed from them, so the filler has to keep the two in agreement.
  InventoryReportSummaryResponse summary;
  std::vector<InventoryProductDetailResponse> products;
  std::vector<InventoryIngredientDetailResponse> ingredients;

  Json ToJson() const;
};

}  // namespace pos::contract
