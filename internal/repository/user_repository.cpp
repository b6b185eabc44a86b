/*
 * Stores users in PostgreSQL, running its statements through db::Run and reading rows with the
 * column description T(). Fixed SQL serves the lookups, while counting, paging and column updates
 * build theirs from db::Filters. Apart from the two organization lists, the lookups search across
 * organizations. The narrow updates for the active flag and the password both end in
 * UpdateColumns, so there is one place where single columns are written.
 */
#include "internal/repository/user_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::User;

namespace {
const db::Table<User>& T() { return User::Table(); }
}  // namespace

std::shared_ptr<UserRepositoryImpl> NewUserRepository(std::shared_ptr<db::Pool> db) {
  return std::make_shared<UserRepositoryImpl>(std::move(db));
}

Result<std::int64_t> UserRepositoryImpl::Count(const Context& ctx, const db::Filters& filters) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountWhere(tx, T(), filters); });
}

Status UserRepositoryImpl::Create(const Context& ctx, User& user) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), user); });
}

// Deletes the row for good; UpdateActiveStatus is the way to switch a user off and keep the row.
// An id that matches nothing still gives Ok.
constexpr std::string_view kUserDelete = "DELETE FROM users WHERE id = $1";
Status UserRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kUserDelete, db::P(id));
    return Ok();
  });
}

// There is no ORDER BY, so the order of the users is up to the database and may differ between
// calls.
constexpr std::string_view kActiveUsers = "SELECT * FROM users WHERE organization_id = $1 AND is_active = $2";
Result<std::vector<User>> UserRepositoryImpl::GetActiveUsers(const Context& ctx, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<User>> {
    return db::ReadRows(db::Exec(tx, kActiveUsers, db::P(org_id, true)), T());
  });
}

// Exact, case-sensitive comparison across all organizations.
constexpr std::string_view kUserByEmail = "SELECT * FROM users WHERE email = $1 ORDER BY id LIMIT 1";
Result<User> UserRepositoryImpl::GetByEmail(const Context& ctx, std::string_view email) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kUserByEmail, db::P(email)), T()); });
}

constexpr std::string_view kUserByID = "SELECT * FROM users WHERE id = $1 ORDER BY id LIMIT 1";
Result<User> UserRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kUserByID, db::P(id)), T()); });
}

// EXISTS only tests for the organization, so the result keeps exactly the user columns T() reads.
// A user whose organization_id is NULL is not found, since NULL equals no id. is_active is not
// tested: a deactivated user is still returned, and the caller must check the flag.
constexpr std::string_view kLiveUserByID =
    "SELECT u.* FROM users u WHERE u.id = $1 "
    "AND EXISTS (SELECT 1 FROM organizations o WHERE o.id = u.organization_id) LIMIT 1";
Result<User> UserRepositoryImpl::GetLiveByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kLiveUserByID, db::P(id)), T()); });
}

// Unlike GetActiveUsers, this includes inactive users.
constexpr std::string_view kUsersByOrganization = "SELECT * FROM users WHERE organization_id = $1";
Result<std::vector<User>> UserRepositoryImpl::GetByOrganizationID(const Context& ctx, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<User>> {
    return db::ReadRows(db::Exec(tx, kUsersByOrganization, db::P(org_id)), T());
  });
}

// The role must match exactly, including case, and users of all organizations are returned.
constexpr std::string_view kUsersByRole = "SELECT * FROM users WHERE role = $1";
Result<std::vector<User>> UserRepositoryImpl::GetByRole(const Context& ctx, std::string_view role) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<User>> {
    return db::ReadRows(db::Exec(tx, kUsersByRole, db::P(role)), T());
  });
}

// Takes a row offset where the table and unit lists take a page number, so the caller does the
// conversion: the third page of 20 rows is limit 20, offset 40.
Result<db::Page<User>> UserRepositoryImpl::List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_,
                         [&](pqxx::transaction_base& tx) { return db::FilteredPage(tx, T(), filters, limit, offset); });
}

Status UserRepositoryImpl::Update(const Context& ctx, User& user) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), user); });
}

// Sends one column instead of a whole User, so the caller needs no loaded entity and cannot write
// back stale values of other fields.
Status UserRepositoryImpl::UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const {
  return UpdateColumns(ctx, id, {{"is_active", db::ToParam(active)}});
}

// The text is stored as given; hashing must have happened before this call.
Status UserRepositoryImpl::UpdatePassword(const Context& ctx, const UUID& id, std::string_view password_hash) const {
  return UpdateColumns(ctx, id, {{"password_hash", db::ToParam(password_hash)}});
}

// The user is picked by id alone, and the keys of sets are used as column names, so they must not
// be taken straight from request input.
Status UserRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

}  // namespace pos::repository
