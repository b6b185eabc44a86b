/*
 * Gives callers an interface to recipe work while the processor does all of it: the implementation
 * adds no checks, mapping or state of its own. Values come back as contract types inside a Result,
 * and deletion gives a Status, so the caller has to test for an error before reading a value and
 * must build its own answer. The only member is the processor pointer, so this layer requires no
 * order of calls.
 */
#pragma once
// Recipe operations as the handler calls them; every call goes to the
// processor unchanged.
#include <memory>

#include "internal/processor/product_recipe_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

class ProductRecipeService {
 public:
  virtual ~ProductRecipeService() = default;
  virtual Result<contract::ProductRecipeResponse> Create(const Context& ctx, const UUID& org_id,
                                                         const contract::CreateProductRecipeRequest& req) const = 0;
  // One Result covers the whole batch, so the caller gets either a vector or a single error, with
  // no separate outcome for each recipe.
  virtual Result<std::vector<contract::ProductRecipeResponse>> BulkCreate(
      const Context& ctx, const UUID& org_id, const std::vector<contract::CreateProductRecipeRequest>& reqs) const = 0;
  // The recipe id precedes the organization id; both are UUIDs, so a swap compiles without
  // complaint.
  virtual Result<contract::ProductRecipeResponse> GetByID(const Context& ctx, const UUID& id,
                                                          const UUID& org_id) const = 0;
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByProductID(const Context& ctx,
                                                                              const UUID& product_id,
                                                                              const UUID& org_id) const = 0;
  // variant_id may be empty and reaches the processor that way; it isn't turned into a nil UUID or
  // into a GetByProductID call.
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByProductAndVariantID(
      const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id, const UUID& org_id) const = 0;
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByIngredientID(const Context& ctx,
                                                                                 const UUID& ingredient_id,
                                                                                 const UUID& org_id) const = 0;
  virtual Result<contract::ProductRecipeResponse> Update(const Context& ctx, const UUID& id, const UUID& org_id,
                                                         const contract::UpdateProductRecipeRequest& req) const = 0;
  // Status carries no value: success means only that the processor reported no error.
  virtual Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
};

class ProductRecipeServiceImpl final : public ProductRecipeService {
 public:
  // explicit keeps a bare processor pointer from turning into a service by implicit conversion.
  explicit ProductRecipeServiceImpl(std::shared_ptr<const processor::ProductRecipeProcessor> processor)
      : recipeProcessor_(std::move(processor)) {}

  Result<contract::ProductRecipeResponse> Create(const Context& ctx, const UUID& org_id,
                                                 const contract::CreateProductRecipeRequest& req) const override {
    return recipeProcessor_->Create(ctx, org_id, req);
  }
  Result<std::vector<contract::ProductRecipeResponse>> BulkCreate(
      const Context& ctx, const UUID& org_id,
      const std::vector<contract::CreateProductRecipeRequest>& reqs) const override {
    // The batch goes over in one call and isn't split into Create calls, so how the recipes are
    // handled together is for the processor to settle.
    return recipeProcessor_->BulkCreate(ctx, org_id, reqs);
  }
  Result<contract::ProductRecipeResponse> GetByID(const Context& ctx, const UUID& id,
                                                  const UUID& org_id) const override {
    return recipeProcessor_->GetByID(ctx, id, org_id);
  }
  Result<std::vector<contract::ProductRecipeResponse>> GetByProductID(const Context& ctx, const UUID& product_id,
                                                                      const UUID& org_id) const override {
    return recipeProcessor_->GetByProductID(ctx, product_id, org_id);
  }
  Result<std::vector<contract::ProductRecipeResponse>> GetByProductAndVariantID(
      const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id,
      const UUID& org_id) const override {
    return recipeProcessor_->GetByProductAndVariantID(ctx, product_id, variant_id, org_id);
  }
  Result<std::vector<contract::ProductRecipeResponse>> GetByIngredientID(const Context& ctx,
                                                                         const UUID& ingredient_id,
                                                                         const UUID& org_id) const override {
    return recipeProcessor_->GetByIngredientID(ctx, ingredient_id, org_id);
  }
  Result<contract::ProductRecipeResponse> Update(const Context& ctx, const UUID& id, const UUID& org_id,
                                                 const contract::UpdateProductRecipeRequest& req) const override {
    return recipeProcessor_->Update(ctx, id, org_id, req);
  }
  Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const override {
    return recipeProcessor_->Delete(ctx, id, org_id);
  }

 private:
  // Dereferenced by the methods without a check, so it must not be null. Shared ownership keeps
  // the processor alive as long as this service.
  std::shared_ptr<const processor::ProductRecipeProcessor> recipeProcessor_;
};

// inline lets several sources include this body without duplicate definitions. The pointer
// returned is to the concrete type and converts to a shared_ptr of the interface.
inline std::shared_ptr<ProductRecipeServiceImpl> NewProductRecipeService(
    std::shared_ptr<const processor::ProductRecipeProcessor> processor) {
  return std::make_shared<ProductRecipeServiceImpl>(std::move(processor));
}

}  // namespace pos::service
