#pragma once
// Category rules: names unique within an organization (checked and written
// under a lock on the name), no delete while products use the category, and
// another organization's category is a missing one.
#include <memory>
#include <vector>

#include "internal/db/transaction.hpp"
#include "internal/models/category_model.hpp"
#include "internal/repository/category_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// One page of categories with the overall count. The default state, no rows and a total of 0, is
// also the answer when a filter names a foreign organization.
struct CategoryList {
  std::vector<models::CategoryResponse> categories;
  std::int64_t total = 0;
};

// Callers can depend on this interface alone; its virtual destructor allows deletion through it.
class CategoryProcessor {
 public:
  virtual ~CategoryProcessor() = default;
  virtual Result<models::CategoryResponse> CreateCategory(const Context& ctx,
                                                          const models::CreateCategoryRequest& req) const = 0;
  virtual Result<models::CategoryResponse> UpdateCategory(const Context& ctx, const UUID& id,
                                                          const models::UpdateCategoryRequest& req) const = 0;
  virtual Status DeleteCategory(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::CategoryResponse> GetCategoryByID(const Context& ctx, const UUID& id) const = 0;
  // The caller's organization is taken from ctx, so filters need not name it.
  virtual Result<CategoryList> ListCategories(const Context& ctx, const db::Filters& filters, std::int64_t page,
                                              std::int64_t limit) const = 0;
};

class CategoryProcessorImpl final : public CategoryProcessor {
 public:
  CategoryProcessorImpl(std::shared_ptr<const repository::CategoryRepository> categories,
                        std::shared_ptr<const db::TxManager> tx)
      : categoryRepo_(std::move(categories)), txManager_(std::move(tx)) {}

  Result<models::CategoryResponse> CreateCategory(const Context& ctx,
                                                  const models::CreateCategoryRequest& req) const override;
  Result<models::CategoryResponse> UpdateCategory(const Context& ctx, const UUID& id,
                                                  const models::UpdateCategoryRequest& req) const override;
  Status DeleteCategory(const Context& ctx, const UUID& id) const override;
  Result<models::CategoryResponse> GetCategoryByID(const Context& ctx, const UUID& id) const override;
  Result<CategoryList> ListCategories(const Context& ctx, const db::Filters& filters, std::int64_t page,
                                      std::int64_t limit) const override;

 private:
  // The category when it belongs to the caller's organization; "category not found: ..." otherwise.
  Result<entities::Category> ownCategory(const Context& ctx, const UUID& id) const;
  Status nameFree(const Context& ctx, const UUID& org_id, const std::string& name,
                  const std::optional<UUID>& exclude_id) const;
  // UpdateCategory inside its unit of work.
  Result<models::CategoryResponse> update(const Context& ctx, const UUID& id,
                                          const models::UpdateCategoryRequest& req) const;

  std::shared_ptr<const repository::CategoryRepository> categoryRepo_;
  std::shared_ptr<const db::TxManager> txManager_;
};

std::shared_ptr<CategoryProcessorImpl> NewCategoryProcessorImpl(
    std::shared_ptr<const repository::CategoryRepository> categories, std::shared_ptr<const db::TxManager> tx);

}  // namespace pos::processor
