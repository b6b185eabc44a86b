#pragma once
// The only code that reads or writes the tables table. The order flows use it
// directly: creating an order occupies its table, settling or voiding the
// order releases it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/table_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The conditions of a table list; absent members set no condition.
struct TableListFilter {
  std::optional<UUID> organization_id;
  std::optional<UUID> outlet_id;
  std::optional<std::string> status;
  std::optional<bool> is_active;
  std::string search;  // table_name ILIKE
  std::int64_t page = 1;
  std::int64_t limit = 100;
};

class TableRepositoryInterface {
 public:
  virtual ~TableRepositoryInterface() = default;
  virtual Status Create(const Context& ctx, entities::Table& table) const = 0;
  virtual Result<entities::Table> GetByID(const Context& ctx, const UUID& id) const = 0;
  // The table that holds the order, or record-not-found.
  virtual Result<entities::Table> GetByOrderID(const Context& ctx, const UUID& order_id) const = 0;
  // Links the order and marks the table occupied whatever its status was.
  virtual Status OccupyTable(const Context& ctx, const UUID& id, const UUID& order_id,
                             const std::optional<Time>& start_time) const = 0;
  // Unlinks the order, clears the start time, marks the table available and
  // records the amount, whatever its status was.
  virtual Status ReleaseTable(const Context& ctx, const UUID& id, double payment_amount) const = 0;
  // The same changes as one conditional statement on a table of the
  // organization: occupied only from available or cleaning, released only from
  // occupied. False when the table was not in such a status (any more).
  virtual Result<bool> OccupyIfFree(const Context& ctx, const UUID& id, const UUID& organization_id,
                                    const UUID& order_id, const std::optional<Time>& start_time) const = 0;
  virtual Result<bool> ReleaseIfOccupied(const Context& ctx, const UUID& id, const UUID& organization_id,
                                         double payment_amount) const = 0;
  // Writes only the named columns (and updated_at).
  virtual Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // Ordered by table_name.
  virtual Result<db::Page<entities::Table>> List(const Context& ctx, const TableListFilter& filter) const = 0;
  // Active tables of the outlet in the status, of the organization only, ordered by table_name.
  virtual Result<std::vector<entities::Table>> GetAvailableTables(const Context& ctx, const UUID& outlet_id,
                                                                  const UUID& organization_id) const = 0;
  virtual Result<std::vector<entities::Table>> GetOccupiedTables(const Context& ctx, const UUID& outlet_id,
                                                                 const UUID& organization_id) const = 0;
  virtual Result<std::vector<entities::Table>> GetByOutletID(const Context& ctx, const UUID& outlet_id) const = 0;
  virtual Result<std::vector<entities::Table>> GetByOrganizationID(const Context& ctx,
                                                                   const UUID& organization_id) const = 0;
};

class TableRepository final : public TableRepositoryInterface {
 public:
  explicit TableRepository(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Table& table) const override;
  Result<entities::Table> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Table> GetByOrderID(const Context& ctx, const UUID& order_id) const override;
  Status OccupyTable(const Context& ctx, const UUID& id, const UUID& order_id,
                     const std::optional<Time>& start_time) const override;
  Status ReleaseTable(const Context& ctx, const UUID& id, double payment_amount) const override;
  Result<bool> OccupyIfFree(const Context& ctx, const UUID& id, const UUID& organization_id, const UUID& order_id,
                            const std::optional<Time>& start_time) const override;
  Result<bool> ReleaseIfOccupied(const Context& ctx, const UUID& id, const UUID& organization_id,
                                 double payment_amount) const override;
  Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Table>> List(const Context& ctx, const TableListFilter& filter) const override;
  Result<std::vector<entities::Table>> GetAvailableTables(const Context& ctx, const UUID& outlet_id,
                                                          const UUID& organization_id) const override;
  Result<std::vector<entities::Table>> GetOccupiedTables(const Context& ctx, const UUID& outlet_id,
                                                         const UUID& organization_id) const override;
  Result<std::vector<entities::Table>> GetByOutletID(const Context& ctx, const UUID& outlet_id) const override;
  Result<std::vector<entities::Table>> GetByOrganizationID(const Context& ctx,
                                                           const UUID& organization_id) const override;

 private:
  Result<std::vector<entities::Table>> rows(const Context& ctx, std::string_view sql, const db::Params& params) const;

  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<TableRepository> NewTableRepository(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
