/*
 * Declares the outlet storage as an abstract interface plus the Postgres implementation that holds
 * the shared pool. Lookups return a single outlet, a full vector or a page, and writes either
 * replace the whole record or touch named columns. No outlet data is kept between calls, so each
 * call asks the database again.
 */
#pragma once
// The only code that reads or writes the outlets table. GetByID and
// GetByOrganizationID are the outlet lookups of every other domain.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/outlet_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// Domain code can hold this type and leave the choice of implementation to whoever builds the
// objects.
class OutletRepository {
 public:
  // Virtual so that deleting an implementation through a pointer to this interface destroys it
  // properly.
  virtual ~OutletRepository() = default;
  // Counts under filters of the same kind that List takes.
  virtual Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const = 0;
  virtual Status Create(const Context& ctx, entities::Outlet& outlet) const = 0;
  // Ok doesn't prove that a row existed: an unknown id gives the same answer.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  virtual Result<entities::Outlet> GetByID(const Context& ctx, const UUID& id) const = 0;
  // With all orders of the outlet (no relations of theirs).
  virtual Result<entities::Outlet> GetWithOrders(const Context& ctx, const UUID& id) const = 0;
  // Includes inactive outlets; a caller that wants only active ones has to filter, for example
  // through List. An organization without outlets gives an empty vector, not an error.
  virtual Result<std::vector<entities::Outlet>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const = 0;
  // The same outlets as GetByOrganizationID, cut into pages by way of List.
  virtual Result<db::Page<entities::Outlet>> GetByOrganizationIDWithPagination(const Context& ctx, const UUID& org_id,
                                                                               std::int64_t limit,
                                                                               std::int64_t offset) const = 0;
  virtual Result<db::Page<entities::Outlet>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                  std::int64_t offset) const = 0;
  // Writes the whole record, so load the outlet first and change that copy.
  virtual Status Update(const Context& ctx, entities::Outlet& outlet) const = 0;
  virtual Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const = 0;
  // Each entry of sets is a column name with its new value; columns left out keep theirs.
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
};

class OutletRepositoryImpl final : public OutletRepository {
 public:
  // The pool must not be null, because queries dereference it.
  explicit OutletRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const override;
  Status Create(const Context& ctx, entities::Outlet& outlet) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<entities::Outlet> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Outlet> GetWithOrders(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::Outlet>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const override;
  Result<db::Page<entities::Outlet>> GetByOrganizationIDWithPagination(const Context& ctx, const UUID& org_id,
                                                                       std::int64_t limit,
                                                                       std::int64_t offset) const override;
  Result<db::Page<entities::Outlet>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                          std::int64_t offset) const override;
  Status Update(const Context& ctx, entities::Outlet& outlet) const override;
  Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;

 private:
  // Held jointly with the other owners of the pool, which can't be destroyed while this object
  // lives.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<OutletRepositoryImpl> NewOutletRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
