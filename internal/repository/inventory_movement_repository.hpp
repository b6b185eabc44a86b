#pragma once
// The stock ledger. Payments write it in one batch per payment; the inventory
// reports sum it. Nothing updates or deletes a movement.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/db/transaction.hpp"
#include "internal/entities/inventory_movement_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The conditions of List and Count. Columns holds any further "column = value"
// pairs (names checked against the table).
struct InventoryMovementFilter {
  std::optional<std::string> Search{};  // product name or reason; product movements only
  std::optional<Time> DateFrom{};
  std::optional<Time> DateTo{};
  std::optional<std::string> MovementType{};
  std::optional<std::string> ReferenceType{};
  db::Filters Columns{};
};

// What left an outlet's stock: the sum of |quantity| of the outgoing movements
// of one item type and the given movement types, optionally of one item and
// within a time range (both bounds inclusive).
struct SoldQuery {
  UUID OrganizationID{};
  UUID OutletID{};
  std::string ItemType;
  std::vector<std::string> MovementTypes{};
  std::optional<UUID> ItemID{};
  std::optional<Time> DateFrom{};
  std::optional<Time> DateTo{};
};

class InventoryMovementRepository {
 public:
  virtual ~InventoryMovementRepository() = default;
  virtual Status Create(const Context& ctx, entities::InventoryMovement& movement) const = 0;
  virtual Status CreateWithTransaction(db::Transaction& tx, entities::InventoryMovement& movement) const = 0;
  // In list order, at most batch_size rows per statement; more than one batch
  // runs atomically (a savepoint inside a carried unit of work).
  virtual Status CreateInBatches(const Context& ctx, std::vector<entities::InventoryMovement>& movements,
                                 int batch_size) const = 0;
  virtual Result<entities::InventoryMovement> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<entities::InventoryMovement> GetWithRelations(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByOrderID(const Context& ctx,
                                                                        const UUID& order_id) const = 0;
  virtual Result<std::vector<entities::InventoryMovement>> GetByPaymentID(const Context& ctx,
                                                                          const UUID& payment_id) const = 0;
  virtual Result<db::Page<entities::InventoryMovement>> GetByProductAndOutlet(const Context& ctx,
                                                                              const UUID& product_id,
                                                                              const UUID& outlet_id, std::int64_t limit,
                                                                              std::int64_t offset) const = 0;
  virtual Result<db::Page<entities::InventoryMovement>> List(const Context& ctx, const InventoryMovementFilter& filter,
                                                             std::int64_t limit, std::int64_t offset) const = 0;
  virtual Result<std::int64_t> Count(const Context& ctx, const InventoryMovementFilter& filter) const = 0;
  virtual Result<double> GetTotalSold(const Context& ctx, const SoldQuery& query) const = 0;
};

class InventoryMovementRepositoryImpl final : public InventoryMovementRepository {
 public:
  explicit InventoryMovementRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::InventoryMovement& movement) const override;
  Status CreateWithTransaction(db::Transaction& tx, entities::InventoryMovement& movement) const override;
  Status CreateInBatches(const Context& ctx, std::vector<entities::InventoryMovement>& movements,
                         int batch_size) const override;
  Result<entities::InventoryMovement> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::InventoryMovement> GetWithRelations(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByOrderID(const Context& ctx,
                                                                const UUID& order_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByPaymentID(const Context& ctx,
                                                                  const UUID& payment_id) const override;
  Result<std::vector<entities::InventoryMovement>> GetByReference(const Context& ctx, std::string_view reference_type,
                                                                  const UUID& reference_id) const;
  Result<db::Page<entities::InventoryMovement>> GetByProductAndOutlet(const Context& ctx, const UUID& product_id,
                                                                      const UUID& outlet_id, std::int64_t limit,
                                                                      std::int64_t offset) const override;
  Result<db::Page<entities::InventoryMovement>> List(const Context& ctx, const InventoryMovementFilter& filter,
                                                     std::int64_t limit, std::int64_t offset) const override;
  Result<std::int64_t> Count(const Context& ctx, const InventoryMovementFilter& filter) const override;
  Result<double> GetTotalSold(const Context& ctx, const SoldQuery& query) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<InventoryMovementRepositoryImpl> NewInventoryMovementRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
