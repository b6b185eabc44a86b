/*
 * Declares the category store as an abstract interface together with its one implementation here,
 * which runs on a shared connection pool. Callers can depend on the interface alone and get the
 * implementation from the factory at the end. Outcomes come back as Status or Result, so a caller
 * checks for success before using a value. The implementation holds nothing but the pool, and its
 * methods are const.
 */
#pragma once
// The only code that reads or writes the categories table. The product domain
// checks a product's category through GetByID.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/category_entity.hpp"
#include "internal/entities/product_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// What GetWithProducts returns on success. When the category itself can't be read the Result holds
// the error, so no half-filled value is returned.
struct CategoryWithProducts {
  entities::Category category;
  // Empty when no product row carries the category's id; that is a success, not an error.
  std::vector<entities::Product> products;
};

class CategoryRepository {
 public:
  // Virtual, so that deleting an implementation through a pointer to this interface runs the right
  // destructor.
  virtual ~CategoryRepository() = default;
  virtual Status Create(const Context& ctx, entities::Category& category) const = 0;
  virtual Result<entities::Category> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<CategoryWithProducts> GetWithProducts(const Context& ctx, const UUID& id) const = 0;
  // The rows come in no promised order; sort them if order matters.
  virtual Result<std::vector<entities::Category>> GetByOrganization(const Context& ctx, const UUID& org_id) const = 0;
  virtual Result<std::vector<entities::Category>> GetByBusinessType(const Context& ctx,
                                                                   const std::string& business_type) const = 0;
  virtual Result<entities::Category> GetByName(const Context& ctx, const UUID& org_id,
                                               const std::string& name) const = 0;
  // Pass the id of the category being edited as exclude_id, so that its own row does not count as
  // a clash; pass nullopt when checking the name for a new category.
  virtual Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                                    const std::optional<UUID>& exclude_id) const = 0;
  // Every column of the record.
  virtual Status Update(const Context& ctx, entities::Category& category) const = 0;
  // Only the named columns (and updated_at).
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  // Also succeeds when no row has this id, so success does not prove that a category existed.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // Filters: column equalities, and "search" over name and description.
  virtual Result<db::Page<entities::Category>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                                    std::int64_t offset) const = 0;
  // Understands the same filters as List, "search" included, but takes no limit or offset.
  virtual Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const = 0;
};

class CategoryRepositoryImpl final : public CategoryRepository {
 public:
  // The methods dereference the pool without testing it, so it must not be null.
  explicit CategoryRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Category& category) const override;
  Result<entities::Category> GetByID(const Context& ctx, const UUID& id) const override;
  Result<CategoryWithProducts> GetWithProducts(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::Category>> GetByOrganization(const Context& ctx, const UUID& org_id) const override;
  Result<std::vector<entities::Category>> GetByBusinessType(const Context& ctx,
                                                           const std::string& business_type) const override;
  Result<entities::Category> GetByName(const Context& ctx, const UUID& org_id, const std::string& name) const override;
  Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                            const std::optional<UUID>& exclude_id) const override;
  Status Update(const Context& ctx, entities::Category& category) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Category>> List(const Context& ctx, const db::Filters& filters, std::int64_t limit,
                                            std::int64_t offset) const override;
  Result<std::int64_t> Count(const Context& ctx, const db::Filters& filters) const override;

 private:
  // Shared ownership keeps the pool alive as long as this repository. Constness stops at the
  // pointer, which is why const methods can still write to the database.
  std::shared_ptr<db::Pool> db_;
};

// Returns the concrete type, which converts implicitly to a shared_ptr to the interface.
std::shared_ptr<CategoryRepositoryImpl> NewCategoryRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
