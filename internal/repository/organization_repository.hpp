/*
 * Declares the organization storage as an abstract interface and its Postgres implementation, so
 * that callers can depend on the interface and be given another implementation. Results and errors
 * come back through Status and Result, and the methods are const because the object's only state
 * is the shared connection pool. A Context goes into each call and is passed on to the code that
 * runs the query.
 */
#pragma once
// The only code that reads or writes the organizations table. Tenancy is the
// caller's concern: lookups here are by id, whatever the organization.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/organization_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// Records passed to Create and Update are taken by non-const reference, so a caller should expect
// its object to be changed by the call.
class OrganizationRepository {
 public:
  virtual ~OrganizationRepository() = default;
  virtual Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const = 0;
  virtual Status Create(const Context& ctx, entities::Organization& org) const = 0;
  // Succeeds as well when no row has this id; call GetByID first where the difference matters.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // Gives one organization at most, the one with the lowest id among equal emails.
  virtual Result<entities::Organization> GetByEmail(const Context& ctx, std::string_view email) const = 0;
  virtual Result<entities::Organization> GetByID(const Context& ctx, const UUID& id) const = 0;
  // The rows come in no promised order; an unused plan gives an empty vector.
  virtual Result<std::vector<entities::Organization>> GetByPlanType(const Context& ctx,
                                                                    std::string_view plan) const = 0;
  // Two queries, the organization and then its outlets; GetByID is the cheaper call when the
  // outlets aren't needed.
  virtual Result<entities::Organization> GetWithOutlets(const Context& ctx, const UUID& id) const = 0;
  virtual Result<db::Page<entities::Organization>> List(const Context& ctx, const db::Filters& filters,
                                                        std::int64_t limit, std::int64_t offset) const = 0;
  // Writes every column of the record.
  virtual Status Update(const Context& ctx, entities::Organization& org) const = 0;
  // Shorthand for UpdateColumns with plan_type alone.
  virtual Status UpdatePlanType(const Context& ctx, const UUID& id, std::string_view plan) const = 0;
  // Writes only the named columns (and updated_at) of the row; names come from code.
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
};

class OrganizationRepositoryImpl final : public OrganizationRepository {
 public:
  // The pool must not be null, since the queries run on *db_.
  explicit OrganizationRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const override;
  Status Create(const Context& ctx, entities::Organization& org) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<entities::Organization> GetByEmail(const Context& ctx, std::string_view email) const override;
  Result<entities::Organization> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::Organization>> GetByPlanType(const Context& ctx, std::string_view plan) const override;
  Result<entities::Organization> GetWithOutlets(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Organization>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                std::int64_t offset) const override;
  Status Update(const Context& ctx, entities::Organization& org) const override;
  Status UpdatePlanType(const Context& ctx, const UUID& id, std::string_view plan) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;

 private:
  // Shared ownership keeps the pool alive for as long as this repository exists.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<OrganizationRepositoryImpl> NewOrganizationRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
