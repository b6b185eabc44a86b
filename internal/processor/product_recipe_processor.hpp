/*
 * Declares the recipe operations as an interface, with an implementation built on four
 * repositories and a transaction manager. The organization is an explicit argument of the
 * operations here, so a caller must pass the id it acts for and not rely on the context alone.
 * Single writes answer with the stored recipe, list reads answer with vectors, and deletion
 * answers with a bare Status. The transaction manager serves the bulk create, while the other
 * operations call the repositories directly with the context they are given.
 */
#pragma once
// Recipe rules: the product and the ingredient must be the organization's, an
// outlet named must be one of its outlets, and a bulk create stores all lines
// or none.
#include <memory>
#include <optional>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/contract/product_recipe_contract.hpp"
#include "internal/db/transaction.hpp"
#include "internal/processor/unit_processor.hpp"
#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_recipe_repository.hpp"
#include "internal/repository/product_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// Callers that need only the operations can hold this type and stay independent of how the
// implementation is wired.
class ProductRecipeProcessor {
 public:
  virtual ~ProductRecipeProcessor() = default;
  // Fails before writing if the product, ingredient or outlet is refused. The variant id is stored
  // as given.
  virtual Result<contract::ProductRecipeResponse> Create(const Context& ctx, const UUID& org_id,
                                                         const contract::CreateProductRecipeRequest& req) const = 0;
  // The result has one response per request, in request order. For example, three accepted
  // requests give three responses, while one refusal among them gives an error and no partial
  // list. An empty vector is accepted and gives an empty list.
  virtual Result<std::vector<contract::ProductRecipeResponse>> BulkCreate(
      const Context& ctx, const UUID& org_id, const std::vector<contract::CreateProductRecipeRequest>& reqs) const = 0;
  virtual Result<contract::ProductRecipeResponse> GetByID(const Context& ctx, const UUID& id,
                                                          const UUID& org_id) const = 0;
  // A product without recipes gives an empty list, not an error, provided the query itself
  // succeeds. The other two list reads behave the same way.
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByProductID(const Context& ctx,
                                                                              const UUID& product_id,
                                                                              const UUID& org_id) const = 0;
  // variant_id has no default, so a caller that means no variant must say so with std::nullopt.
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByProductAndVariantID(
      const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id, const UUID& org_id) const = 0;
  virtual Result<std::vector<contract::ProductRecipeResponse>> GetByIngredientID(const Context& ctx,
                                                                                 const UUID& ingredient_id,
                                                                                 const UUID& org_id) const = 0;
  // Changes the outlet, variant and quantity only. Moving a recipe to another product or
  // ingredient takes a delete and a new create.
  virtual Result<contract::ProductRecipeResponse> Update(const Context& ctx, const UUID& id, const UUID& org_id,
                                                         const contract::UpdateProductRecipeRequest& req) const = 0;
  // Needs both ids: id picks the recipe and org_id ties the deletion to its organization.
  virtual Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
};

// Holds no per-call state, so all data of an operation passes through its arguments and return
// value. The class is final, so behaviour is varied by supplying another ProductRecipeProcessor,
// not by deriving from this one.
class ProductRecipeProcessorImpl final : public ProductRecipeProcessor {
 public:
  // Stores the pointers without checking them; all five must be set, because the methods
  // dereference them directly.
  ProductRecipeProcessorImpl(std::shared_ptr<const repository::ProductRecipeRepositoryImpl> recipes,
                             std::shared_ptr<const repository::ProductRepository> products,
                             std::shared_ptr<const repository::IngredientRepository> ingredients,
                             std::shared_ptr<const repository::OutletRepository> outlets,
                             std::shared_ptr<const db::TxManager> tx)
      : recipeRepo_(std::move(recipes)),
        productRepo_(std::move(products)),
        ingredientRepo_(std::move(ingredients)),
        outletRepo_(std::move(outlets)),
        txManager_(std::move(tx)) {}

  Result<contract::ProductRecipeResponse> Create(const Context& ctx, const UUID& org_id,
                                                 const contract::CreateProductRecipeRequest& req) const override;
  Result<std::vector<contract::ProductRecipeResponse>> BulkCreate(
      const Context& ctx, const UUID& org_id,
      const std::vector<contract::CreateProductRecipeRequest>& reqs) const override;
  Result<contract::ProductRecipeResponse> GetByID(const Context& ctx, const UUID& id,
                                                  const UUID& org_id) const override;
  Result<std::vector<contract::ProductRecipeResponse>> GetByProductID(const Context& ctx, const UUID& product_id,
                                                                      const UUID& org_id) const override;
  Result<std::vector<contract::ProductRecipeResponse>> GetByProductAndVariantID(
      const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id,
      const UUID& org_id) const override;
  Result<std::vector<contract::ProductRecipeResponse>> GetByIngredientID(const Context& ctx,
                                                                         const UUID& ingredient_id,
                                                                         const UUID& org_id) const override;
  Result<contract::ProductRecipeResponse> Update(const Context& ctx, const UUID& id, const UUID& org_id,
                                                 const contract::UpdateProductRecipeRequest& req) const override;
  Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const override;

 private:
  // Held by its Impl type, unlike the other repositories, so a substitute has to be that class or
  // derive from it.
  std::shared_ptr<const repository::ProductRecipeRepositoryImpl> recipeRepo_;
  // Used on create to confirm that the product exists and has the caller's organization as its
  // owner.
  std::shared_ptr<const repository::ProductRepository> productRepo_;
  std::shared_ptr<const repository::IngredientRepository> ingredientRepo_;
  // Consulted on both create and update, whenever an outlet has to be checked against the
  // organization.
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
  // Hands BulkCreate the context under which its inserts stand or fall together.
  std::shared_ptr<const db::TxManager> txManager_;
};

// Shares ownership of the dependencies with whoever else holds them, so one repository instance
// can serve several processors.
std::shared_ptr<ProductRecipeProcessorImpl> NewProductRecipeProcessorImpl(
    std::shared_ptr<const repository::ProductRecipeRepositoryImpl> recipes,
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::IngredientRepository> ingredients,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const db::TxManager> tx);

}  // namespace pos::processor
