#include "internal/entities/inventory_entity.hpp"

#include "internal/db/table.hpp"

#include <limits>

namespace pos::entities {

// Both bounds are tested before the narrowing cast, so the cast cannot change the value. With a
// 32-bit int, 3000000000 gives 2147483647.
int ClampedQuantity(long long quantity) {
  if (quantity < 0) return 0;
  if (quantity > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(quantity);
}

// Widening before the addition keeps the sum from overflowing int. Quantity 5 with delta -8
// becomes -3 and is stored as 0.
void Inventory::UpdateQuantity(int delta) { Quantity = ClampedQuantity(static_cast<long long>(Quantity) + delta); }

const db::Table<Inventory>& Inventory::Table() {
  using I = Inventory;
  static const db::Table<I> t{
      "inventory",
      {
          db::Col("id", &I::ID, db::Expression()),
          db::Col("outlet_id", &I::OutletID),
          db::Col("product_id", &I::ProductID),
          db::Col("quantity", &I::Quantity, db::Literal("0")),
          db::Col("reorder_level", &I::ReorderLevel, db::Literal("0")),
          db::UpdatedAt("updated_at", &I::UpdatedAt),
      },
      BeforeCreate<I>,
  };
  return t;
}

}  // namespace pos::entities
