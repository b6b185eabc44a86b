#pragma once
// The only code that reads or writes the inventory table. Quantity changes are
// single atomic statements on the row of a pair (the one with the smallest id),
// so concurrent changes all count and never push stock below zero; the first
// row of a pair is created under a lock on the pair, so concurrent first
// changes make one row. Operations with atomicity of their own run in a
// savepoint when the context carries a unit of work, and so compose with it.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/inventory_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The conditions of List and Count, combined with AND.
struct InventoryFilter {
  std::optional<UUID> outlet_id{};
  std::optional<UUID> product_id{};
  std::optional<UUID> category_id{};  // of the row's product
  bool low_stock = false;             // quantity <= reorder_level
  bool zero_stock = false;            // quantity = 0
  std::string search{};               // product name or SKU, ILIKE %search%
};

// Rows inserted by BulkCreate per statement.
inline constexpr std::size_t kInventoryBatchSize = 100;

class InventoryRepository {
 public:
  virtual ~InventoryRepository() = default;
  // Under the pair's lock: a pair that already has a row fails with
  // ErrorKind::UniqueViolation, also when two creations meet.
  virtual Status Create(const Context& ctx, entities::Inventory& row) const = 0;
  virtual Result<entities::Inventory> GetByID(const Context& ctx, const UUID& id) const = 0;
  // With Product (and its Category) and Outlet.
  virtual Result<entities::Inventory> GetWithRelations(const Context& ctx, const UUID& id) const = 0;
  virtual Result<entities::Inventory> GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                            const UUID& outlet_id) const = 0;
  // As GetByProductAndOutlet, locking the row until the context's unit of work
  // ends: read-then-write callers (the payment write-back) use it.
  virtual Result<entities::Inventory> GetByProductAndOutletForUpdate(const Context& ctx, const UUID& product_id,
                                                                     const UUID& outlet_id) const = 0;
  virtual Result<std::vector<entities::Inventory>> GetByOutlet(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual Result<std::vector<entities::Inventory>> GetByProduct(const Context& ctx, const UUID& product_id) const = 0;
  virtual Result<std::vector<entities::Inventory>> GetLowStock(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual Result<std::vector<entities::Inventory>> GetZeroStock(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual Result<bool> ExistsByProduct(const Context& ctx, const UUID& product_id) const = 0;
  virtual Result<bool> ExistsByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                const UUID& outlet_id) const = 0;
  // Writes every column of the row by its id.
  virtual Status Update(const Context& ctx, entities::Inventory& row) const = 0;
  // Writes only the named columns (quantity, reorder_level) and updated_at.
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // With Product (and its Category) and Outlet; in id order.
  virtual Result<db::Page<entities::Inventory>> List(const Context& ctx, const InventoryFilter& filter,
                                                     std::int64_t limit, std::int64_t offset) const = 0;
  virtual Result<std::int64_t> Count(const Context& ctx, const InventoryFilter& filter) const = 0;
  virtual Result<entities::Inventory> AdjustQuantity(const Context& ctx, const UUID& product_id, const UUID& outlet_id,
                                                     int delta) const = 0;
  virtual Result<entities::Inventory> SetQuantity(const Context& ctx, const UUID& product_id, const UUID& outlet_id,
                                                  int quantity) const = 0;
  virtual Status UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const = 0;
  virtual Status BulkCreate(const Context& ctx, std::vector<entities::Inventory>& rows) const = 0;
  // The write-back of quantities: an existing row gets its quantity, a row
  // with the nil id is inserted. All or nothing.
  virtual Status BulkUpdate(const Context& ctx, std::vector<entities::Inventory>& rows) const = 0;
  virtual Status BulkAdjustQuantity(const Context& ctx, const std::map<UUID, int>& deltas,
                                    const UUID& outlet_id) const = 0;
};

class InventoryRepositoryImpl final : public InventoryRepository {
 public:
  explicit InventoryRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Inventory& row) const override;
  Result<entities::Inventory> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Inventory> GetWithRelations(const Context& ctx, const UUID& id) const override;
  Result<entities::Inventory> GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                    const UUID& outlet_id) const override;
  Result<entities::Inventory> GetByProductAndOutletForUpdate(const Context& ctx, const UUID& product_id,
                                                             const UUID& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetByOutlet(const Context& ctx, const UUID& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetByProduct(const Context& ctx, const UUID& product_id) const override;
  Result<std::vector<entities::Inventory>> GetLowStock(const Context& ctx, const UUID& outlet_id) const override;
  Result<std::vector<entities::Inventory>> GetZeroStock(const Context& ctx, const UUID& outlet_id) const override;
  Result<bool> ExistsByProduct(const Context& ctx, const UUID& product_id) const override;
  Result<bool> ExistsByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                        const UUID& outlet_id) const override;
  Status Update(const Context& ctx, entities::Inventory& row) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Inventory>> List(const Context& ctx, const InventoryFilter& filter, std::int64_t limit,
                                             std::int64_t offset) const override;
  Result<std::int64_t> Count(const Context& ctx, const InventoryFilter& filter) const override;
  Result<entities::Inventory> AdjustQuantity(const Context& ctx, const UUID& product_id, const UUID& outlet_id,
                                             int delta) const override;
  Result<entities::Inventory> SetQuantity(const Context& ctx, const UUID& product_id, const UUID& outlet_id,
                                          int quantity) const override;
  Status UpdateReorderLevel(const Context& ctx, const UUID& id, int reorder_level) const override;
  Status BulkCreate(const Context& ctx, std::vector<entities::Inventory>& rows) const override;
  Status BulkUpdate(const Context& ctx, std::vector<entities::Inventory>& rows) const override;
  Status BulkAdjustQuantity(const Context& ctx, const std::map<UUID, int>& deltas,
                            const UUID& outlet_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<InventoryRepositoryImpl> NewInventoryRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
