/*
 * Reads and writes file records as SQL on a pooled database; it handles the table rows, not the
 * contents of files. Each method runs a lambda on a transaction from db::Run, or from
 * db::RunSnapshot for the paged list, and T() maps the rows to File. Lookups by id or by name are
 * not limited to an organization, so a caller who needs that limit must compare the returned
 * record.
 */
#include "internal/repository/file_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::File;

namespace {
// The unnamed namespace keeps this T apart from the functions of the same name in the other
// repositories.
const db::Table<File>& T() { return File::Table(); }
}  // namespace

std::shared_ptr<FileRepositoryImpl> NewFileRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<FileRepositoryImpl>(std::move(db));
}

Status FileRepositoryImpl::Create(const Context& ctx, File& file) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), file); });
}

constexpr std::string_view kFileByID = "SELECT * FROM files WHERE id = $1 ORDER BY id LIMIT 1";
Result<File> FileRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kFileByID, db::P(id)), T()); });
}

// Returns all of the organization's rows with no limit and in no set order; List is the paged way.
constexpr std::string_view kFilesByOrganization = "SELECT * FROM files WHERE organization_id = $1";
Result<std::vector<File>> FileRepositoryImpl::GetByOrganizationID(const Context& ctx, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<File>> {
    return db::ReadRows(db::Exec(tx, kFilesByOrganization, db::P(org_id)), T());
  });
}

constexpr std::string_view kFilesByUser = "SELECT * FROM files WHERE user_id = $1";
Result<std::vector<File>> FileRepositoryImpl::GetByUserID(const Context& ctx, const UUID& user_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<File>> {
    return db::ReadRows(db::Exec(tx, kFilesByUser, db::P(user_id)), T());
  });
}

Status FileRepositoryImpl::Update(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kFileNameCount = "SELECT count(*) FROM files WHERE file_name = $1";
Result<bool> FileRepositoryImpl::ExistsByFileName(const Context& ctx, const std::string& name) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    // count(*) without GROUP BY yields one row with a non-null number, so the indexing and the
    // conversion hold even when no file matches.
    return db::Exec(tx, kFileNameCount, db::P(name))[0][0].as<std::int64_t>() > 0;
  });
}

// Two organizations may use the same file name; the row with the lowest id is then returned each
// time.
constexpr std::string_view kFileByName = "SELECT * FROM files WHERE file_name = $1 ORDER BY id LIMIT 1";
Result<File> FileRepositoryImpl::GetByFileName(const Context& ctx, const std::string& name) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kFileByName, db::P(name)), T()); });
}

constexpr std::string_view kFileDelete = "DELETE FROM files WHERE id = $1";
Status FileRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // An id without a row is not an error here, since the affected count is dropped.
    db::Exec(tx, kFileDelete, db::P(id));
    return Ok();
  });
}

constexpr std::string_view kFilesNewestFirst = "created_at DESC";
Result<db::Page<File>> FileRepositoryImpl::List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                std::int64_t offset) const {
  // Given {"user_id": "", "organization_id": X}, only the organization pair is kept. Passed on as
  // it is, the empty value would become a condition on user_id.
  db::Filters given;
  for (const auto& f : filters) {
    // The null test must come first, because the second half dereferences the optional.
    if (f.second && !f.second->empty()) given.push_back(f);
  }
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The temporary query lives until ListPage returns, as both are part of one full expression.
    return db::ListPage(tx, T(), db::ListQuery(T().name).Filter(T(), given).OrderBy(kFilesNewestFirst).Page(limit, offset));
  });
}

}  // namespace pos::repository
