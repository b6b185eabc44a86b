/*
 * Declares the user storage as an abstract interface and its one implementation here, which works
 * on a shared connection pool. Code that needs users can depend on UserRepository and be given
 * another implementation, for instance in tests. Failures travel back in Status or Result values,
 * so callers have to check them before using a value.
 */
#pragma once
// The only code that reads or writes the users table.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/user_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The methods are const because they change database rows and not the object.
class UserRepository {
 public:
  // Virtual so that deleting through a UserRepository pointer runs the destructor of the
  // implementation.
  virtual ~UserRepository() = default;
  // Takes the same filter type as List, so one set of filters can serve both.
  virtual Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const = 0;
  // A second user with an e-mail already stored fails on the unique index.
  virtual Status Create(const Context& ctx, entities::User& user) const = 0;
  // Succeeds also when no user has the id, so Ok does not prove that a row was removed.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::User>> GetActiveUsers(const Context& ctx, const UUID& org_id) const = 0;
  // The address must be spelled as stored; a caller that wants case ignored has to normalize it
  // both when storing and when looking up.
  virtual Result<entities::User> GetByEmail(const Context& ctx, std::string_view email) const = 0;
  virtual Result<entities::User> GetByID(const Context& ctx, const UUID& id) const = 0;
  // GetByID for a user whose organization row still exists (one statement:
  // the token check runs it on every protected request).
  virtual Result<entities::User> GetLiveByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::User>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const = 0;
  // Not limited to an organization; filter the result, or use List with filters, where that
  // matters.
  virtual Result<std::vector<entities::User>> GetByRole(const Context& ctx, std::string_view role) const = 0;
  virtual Result<db::Page<entities::User>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                std::int64_t offset) const = 0;
  // Hands over the whole entity, so load the user first and change fields on that copy; the
  // methods below set named columns instead.
  virtual Status Update(const Context& ctx, entities::User& user) const = 0;
  virtual Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const = 0;
  // Expects the finished hash, never the plain password.
  virtual Status UpdatePassword(const Context& ctx, const UUID& id, std::string_view password_hash) const = 0;
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
};

// Final and without state of its own beyond the pool, so one instance can be shared by several
// owners.
class UserRepositoryImpl final : public UserRepository {
 public:
  explicit UserRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const override;
  Status Create(const Context& ctx, entities::User& user) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::User>> GetActiveUsers(const Context& ctx, const UUID& org_id) const override;
  Result<entities::User> GetByEmail(const Context& ctx, std::string_view email) const override;
  Result<entities::User> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::User> GetLiveByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::User>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const override;
  Result<std::vector<entities::User>> GetByRole(const Context& ctx, std::string_view role) const override;
  Result<db::Page<entities::User>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                        std::int64_t offset) const override;
  Status Update(const Context& ctx, entities::User& user) const override;
  Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const override;
  Status UpdatePassword(const Context& ctx, const UUID& id, std::string_view password_hash) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;

 private:
  // Shared ownership keeps the pool alive for as long as this repository exists.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<UserRepositoryImpl> NewUserRepository(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
