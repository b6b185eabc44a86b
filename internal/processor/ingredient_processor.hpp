/*
 * Declares the ingredient operations as an interface, with a final class that implements them over
 * four repositories: one holds the ingredients and the other three serve to check units, outlets
 * and recipe use. The processor itself keeps nothing between calls, and its methods are const. How
 * the organization is supplied differs by method, which matters to callers: some signatures carry
 * it and the others depend on the context.
 */
#pragma once
// Ingredients of the caller's organization, each counted in a live unit of it.
// A given outlet must be one of the organization's outlets.
#include <memory>
#include <optional>
#include <string>

#include "internal/contract/ingredient_contract.hpp"
#include "internal/contract/response.hpp"
#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_recipe_repository.hpp"
#include "internal/repository/unit_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// Requests and responses here are contract types, so ingredient entities don't show in the
// interface.
class IngredientProcessor {
 public:
  virtual ~IngredientProcessor() = default;
  // There is no organization parameter: the request must already carry the organization id, and
  // the unit and outlet are checked against that one.
  virtual Result<contract::IngredientResponse> CreateIngredient(const Context& ctx,
                                                                const contract::CreateIngredientRequest& req) const = 0;
  virtual Result<contract::IngredientResponse> GetIngredientByID(const Context& ctx, const UUID& id) const = 0;
  // A full replacement, not a patch: a caller that wants to keep a value has to send it again.
  virtual Result<contract::IngredientResponse> UpdateIngredient(const Context& ctx, const UUID& id,
                                                                const contract::UpdateIngredientRequest& req) const = 0;
  // Can fail for an ingredient that exists, namely when a recipe still names it; the recipes have
  // to let go of it first.
  virtual Status DeleteIngredient(const Context& ctx, const UUID& id) const = 0;
  // Takes the organization as an argument, unlike the methods by id. An empty outlet_id is passed
  // on as no outlet, and page and limit may be out of range, since they are clamped.
  virtual Result<contract::PaginatedResponse> ListIngredients(const Context& ctx, const UUID& org_id,
                                                              const std::optional<UUID>& outlet_id, std::int64_t page,
                                                              std::int64_t limit, const std::string& search) const = 0;
};

class IngredientProcessorImpl final : public IngredientProcessor {
 public:
  // The four pointers have different types, so swapping two arguments doesn't compile. None is
  // tested for null here, and the methods dereference them directly.
  IngredientProcessorImpl(std::shared_ptr<const repository::IngredientRepository> ingredients,
                          std::shared_ptr<const repository::UnitRepository> units,
                          std::shared_ptr<const repository::OutletRepository> outlets,
                          std::shared_ptr<const repository::ProductRecipeRepository> recipes)
      : ingredientRepo_(std::move(ingredients)),
        unitRepo_(std::move(units)),
        outletRepo_(std::move(outlets)),
        recipeRepo_(std::move(recipes)) {}

  Result<contract::IngredientResponse> CreateIngredient(const Context& ctx,
                                                        const contract::CreateIngredientRequest& req) const override;
  Result<contract::IngredientResponse> GetIngredientByID(const Context& ctx, const UUID& id) const override;
  Result<contract::IngredientResponse> UpdateIngredient(const Context& ctx, const UUID& id,
                                                        const contract::UpdateIngredientRequest& req) const override;
  Status DeleteIngredient(const Context& ctx, const UUID& id) const override;
  Result<contract::PaginatedResponse> ListIngredients(const Context& ctx, const UUID& org_id,
                                                      const std::optional<UUID>& outlet_id, std::int64_t page,
                                                      std::int64_t limit, const std::string& search) const override;

 private:
  // The four repositories are shared and const: other processors may hold the same ones, and this
  // class can't reseat them from its const methods.
  std::shared_ptr<const repository::IngredientRepository> ingredientRepo_;
  std::shared_ptr<const repository::UnitRepository> unitRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
  std::shared_ptr<const repository::ProductRecipeRepository> recipeRepo_;  // refuses deleting a used ingredient
};

// Argument order matches the constructor, to which the pointers are moved on.
std::shared_ptr<IngredientProcessorImpl> NewIngredientProcessorImpl(
    std::shared_ptr<const repository::IngredientRepository> ingredients,
    std::shared_ptr<const repository::UnitRepository> units, std::shared_ptr<const repository::OutletRepository> outlets,
    std::shared_ptr<const repository::ProductRecipeRepository> recipes);

}  // namespace pos::processor
