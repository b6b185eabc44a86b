/*
 * Declares the category operations as an abstract interface and one final implementation that
 * holds a shared processor. Each operation returns a contract::Response rather than a Result, so a
 * failure has to travel inside the response itself. The methods are const and the processor
 * pointer is the only member, so the object keeps nothing of its own between calls.
 */
#pragma once
// Category requests to internal records and back; every answer is the envelope.
#include <memory>

#include "internal/appcontext/context.hpp"
#include "internal/contract/category_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/processor/category_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class CategoryService {
 public:
  // Virtual so that destroying an implementation through a CategoryService pointer runs the
  // derived destructor.
  virtual ~CategoryService() = default;
  // Creation alone takes a ContextInfo beside the Context; the other operations work from an id or
  // a request body.
  virtual contract::Response CreateCategory(const Context& ctx, const appcontext::ContextInfo& info,
                                            const contract::CreateCategoryRequest& req) const = 0;
  virtual contract::Response UpdateCategory(const Context& ctx, const UUID& id,
                                            const contract::UpdateCategoryRequest& req) const = 0;
  virtual contract::Response DeleteCategory(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response GetCategoryByID(const Context& ctx, const UUID& id) const = 0;
  virtual contract::Response ListCategories(const Context& ctx, const contract::ListCategoriesRequest& req) const = 0;
};

class CategoryServiceImpl final : public CategoryService {
 public:
  explicit CategoryServiceImpl(std::shared_ptr<const processor::CategoryProcessor> processor)
      : categoryProcessor_(std::move(processor)) {}

  contract::Response CreateCategory(const Context& ctx, const appcontext::ContextInfo& info,
                                    const contract::CreateCategoryRequest& req) const override;
  contract::Response UpdateCategory(const Context& ctx, const UUID& id,
                                    const contract::UpdateCategoryRequest& req) const override;
  contract::Response DeleteCategory(const Context& ctx, const UUID& id) const override;
  contract::Response GetCategoryByID(const Context& ctx, const UUID& id) const override;
  contract::Response ListCategories(const Context& ctx, const contract::ListCategoriesRequest& req) const override;

 private:
  // Shared ownership keeps the processor alive as long as this service, and the const pointee
  // allows only its const methods to be called.
  std::shared_ptr<const processor::CategoryProcessor> categoryProcessor_;
};

std::shared_ptr<CategoryServiceImpl> NewCategoryService(std::shared_ptr<const processor::CategoryProcessor> processor);

}  // namespace pos::service
