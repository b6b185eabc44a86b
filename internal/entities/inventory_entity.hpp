#pragma once
// Stock of one product at one outlet. The row has no organization of its own:
// it belongs to the organization of its outlet.
#include "internal/entities/outlet_entity.hpp"
#include "internal/entities/product_entity.hpp"

namespace pos::entities {

struct Inventory {
  UUID ID{};
  UUID OutletID{};
  UUID ProductID{};
  int Quantity = 0;
  int ReorderLevel = 0;  // at or below it the row counts as low stock
  Time UpdatedAt{};

  // Loaded only where an operation says so (the product with its category).
  std::optional<entities::Product> Product;
  std::optional<entities::Outlet> Outlet;

  bool IsLowStock() const { return Quantity <= ReorderLevel; }
  // Stock never goes below zero: a larger decrease empties it.
  void UpdateQuantity(int delta);

  static std::string_view TableName() { return "inventory"; }
  static const db::Table<Inventory>& Table();
};

// quantity + delta, 0 when negative, without overflowing.
int ClampedQuantity(long long quantity);

}  // namespace pos::entities
