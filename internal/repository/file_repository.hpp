/*
 * Declares the file record store as an abstract interface and its pool-backed implementation,
 * which the factory at the end creates. Failures are reported through Status and Result, so
 * callers test the outcome before they use a value. The object holds no state besides the pool.
 */
#pragma once
// The only code that reads or writes the files table.
#include <memory>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/file_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class FileRepository {
 public:
  // Lets an implementation be destroyed through a pointer to the interface.
  virtual ~FileRepository() = default;
  virtual Status Create(const Context& ctx, entities::File& file) const = 0;
  // Takes no organization, so the record may belong to any of them; check its owner where that
  // matters.
  virtual Result<entities::File> GetByID(const Context& ctx, const UUID& id) const = 0;
  // An organization without files gives an empty vector, not an error. The order is not fixed.
  virtual Result<std::vector<entities::File>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const = 0;
  virtual Result<std::vector<entities::File>> GetByUserID(const Context& ctx, const UUID& user_id) const = 0;
  // Writes only the named columns, and updated_at.
  virtual Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  // Over all organizations.
  virtual Result<bool> ExistsByFileName(const Context& ctx, const std::string& name) const = 0;
  // Searches all organizations too, and picks the lowest id among equal names.
  virtual Result<entities::File> GetByFileName(const Context& ctx, const std::string& name) const = 0;
  // Removes only the table row. Success does not show that the row existed.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // Entries whose value is NULL or "" are no condition; newest first.
  virtual Result<db::Page<entities::File>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                std::int64_t offset) const = 0;
};

// Final, so it is not a base for further variants; another store would implement FileRepository
// itself.
class FileRepositoryImpl final : public FileRepository {
 public:
  // The pool must not be null: it is dereferenced by the methods, not checked here.
  explicit FileRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::File& file) const override;
  Result<entities::File> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::File>> GetByOrganizationID(const Context& ctx, const UUID& org_id) const override;
  Result<std::vector<entities::File>> GetByUserID(const Context& ctx, const UUID& user_id) const override;
  Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Result<bool> ExistsByFileName(const Context& ctx, const std::string& name) const override;
  Result<entities::File> GetByFileName(const Context& ctx, const std::string& name) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::File>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                        std::int64_t offset) const override;

 private:
  // Shared, so the pool outlives this repository even if its other owners let go.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<FileRepositoryImpl> NewFileRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
