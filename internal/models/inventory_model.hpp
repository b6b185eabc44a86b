#pragma once
// Stock records between service and processor.
#include <boost/uuid/uuid.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/util/time.hpp"

namespace pos::models {

struct CreateInventoryRequest {
  boost::uuids::uuid OutletID{};
  boost::uuids::uuid ProductID{};
  int Quantity = 0;
  int ReorderLevel = 0;
};

// An absent member leaves the stored value alone.
struct UpdateInventoryRequest {
  std::optional<int> Quantity;
  std::optional<int> ReorderLevel;
};

struct AdjustInventoryRequest {
  boost::uuids::uuid ProductID{};
  boost::uuids::uuid OutletID{};
  int Delta = 0;
};

struct InventoryResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OutletID{};
  boost::uuids::uuid ProductID{};
  std::string ProductName;  // "" where the product was not loaded with the row
  int Quantity = 0;
  int ReorderLevel = 0;
  bool IsLowStock = false;
  Time UpdatedAt{};
};

struct InventoryList {
  std::vector<InventoryResponse> rows;
  std::int64_t total = 0;
};

}  // namespace pos::models
