#pragma once
// The inventory reports of one outlet as the processing layer builds them; the
// service turns ids and instants into their text forms.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/util/time.hpp"

namespace pos::models {

// An absent member applies no condition.
struct InventoryReportFilter {
  std::optional<boost::uuids::uuid> OutletID{};
  std::optional<boost::uuids::uuid> CategoryID{};  // product lines only
  std::optional<bool> ShowLowStock{};
  std::optional<bool> ShowZeroStock{};
  std::optional<std::string> Search{};
  std::optional<std::int64_t> Limit{};
  std::optional<std::int64_t> Offset{};
  std::optional<Time> DateFrom{};
  std::optional<Time> DateTo{};
};

struct InventoryReportSummary {
  std::int64_t TotalProducts = 0;
  std::int64_t TotalIngredients = 0;
  double TotalValue = 0;
  std::int64_t LowStockProducts = 0;
  std::int64_t LowStockIngredients = 0;
  std::int64_t ZeroStockProducts = 0;
  std::int64_t ZeroStockIngredients = 0;
  double TotalSoldProducts = 0;
  double TotalSoldIngredients = 0;
  boost::uuids::uuid OutletID{};
  std::string OutletName;
  Time GeneratedAt{};
};

struct InventoryProductDetail {
  boost::uuids::uuid ID{};  // the stock row
  boost::uuids::uuid ProductID{};
  std::string ProductName;
  std::string CategoryName;
  int Quantity = 0;
  int ReorderLevel = 0;
  double UnitCost = 0;
  double TotalValue = 0;
  double TotalSold = 0;
  bool IsLowStock = false;
  bool IsZeroStock = false;
  Time UpdatedAt{};
};

struct InventoryIngredientDetail {
  boost::uuids::uuid ID{};
  boost::uuids::uuid IngredientID{};
  std::string IngredientName;
  std::string UnitName;
  std::int64_t Quantity = 0;  // the stock cut toward zero
  double Stock = 0;           // the exact stock
  int ReorderLevel = 0;
  double UnitCost = 0;
  double TotalValue = 0;
  double TotalSold = 0;
  bool IsLowStock = false;
  bool IsZeroStock = false;
  Time UpdatedAt{};
};

struct InventoryReportDetail {
  InventoryReportSummary Summary;
  std::vector<InventoryProductDetail> Products;
  std::vector<InventoryIngredientDetail> Ingredients;
};

}  // namespace pos::models
