/*
 * Splits recipe storage into an abstract interface and a final implementation over a connection
 * pool, so that callers can depend on the interface alone. Outcomes come back as Status or Result,
 * which the caller has to check before using a value. Reads and deletes take the organization as
 * an argument, while Create and Update take it from the recipe passed in. The implementation holds
 * nothing but the pool, so calls share no state inside the object.
 */
#pragma once
// The only code that reads or writes product_recipes. Every read comes with the
// recipe's product, variant and ingredient. The payment flow reads a sold
// item's lines with GetByProductAndVariantID.
#include <memory>
#include <optional>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/product_recipe_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The methods are const because they change rows in the database, not the repository object.
class ProductRecipeRepository {
 public:
  // Virtual so that an implementation deleted through a pointer to this interface is destroyed
  // completely.
  virtual ~ProductRecipeRepository() = default;
  virtual Status Create(const Context& ctx, entities::ProductRecipe& recipe) const = 0;
  // Fails with ErrRecordNotFound when the id is unknown or belongs to another organization.
  virtual Result<entities::ProductRecipe> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
  // Base lines and variant lines together, newest first; an empty list when the product has none.
  virtual Result<std::vector<entities::ProductRecipe>> GetByProductID(const Context& ctx, const UUID& product_id,
                                                                      const UUID& org_id) const = 0;
  // With a variant only that variant's lines, without one only the base lines.
  virtual Result<std::vector<entities::ProductRecipe>> GetByProductAndVariantID(const Context& ctx,
                                                                                const UUID& product_id,
                                                                                const std::optional<UUID>& variant_id,
                                                                                const UUID& org_id) const = 0;
  // The recipe lines that use the ingredient, across products, newest first.
  virtual Result<std::vector<entities::ProductRecipe>> GetByIngredientID(const Context& ctx, const UUID& ingredient_id,
                                                                         const UUID& org_id) const = 0;
  // Answers only whether a line uses the ingredient, without loading rows or relations, so prefer
  // it to testing GetByIngredientID for an empty list.
  virtual Result<bool> ExistsByIngredientID(const Context& ctx, const UUID& ingredient_id,
                                            const UUID& org_id) const = 0;
  // Writes only the members that are not empty (outlet, variant, a quantity
  // other than 0) and updated_at; matching no row is no failure.
  virtual Status Update(const Context& ctx, entities::ProductRecipe& recipe) const = 0;
  // Removing no row is reported as ErrRecordNotFound, unlike the two bulk deletes below.
  virtual Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
  // Removes the lines of the product and of its variants; having none to remove is a success.
  virtual Status DeleteByProductID(const Context& ctx, const UUID& product_id, const UUID& org_id) const = 0;
  // Chooses lines as GetByProductAndVariantID does: no variant means only the base lines, never
  // all of them. Removing none is a success.
  virtual Status DeleteByProductAndVariantID(const Context& ctx, const UUID& product_id,
                                             const std::optional<UUID>& variant_id, const UUID& org_id) const = 0;
};

class ProductRecipeRepositoryImpl final : public ProductRecipeRepository {
 public:
  explicit ProductRecipeRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::ProductRecipe& recipe) const override;
  Result<entities::ProductRecipe> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const override;
  Result<std::vector<entities::ProductRecipe>> GetByProductID(const Context& ctx, const UUID& product_id,
                                                              const UUID& org_id) const override;
  Result<std::vector<entities::ProductRecipe>> GetByProductAndVariantID(const Context& ctx, const UUID& product_id,
                                                                        const std::optional<UUID>& variant_id,
                                                                        const UUID& org_id) const override;
  Result<std::vector<entities::ProductRecipe>> GetByIngredientID(const Context& ctx, const UUID& ingredient_id,
                                                                 const UUID& org_id) const override;
  Result<bool> ExistsByIngredientID(const Context& ctx, const UUID& ingredient_id, const UUID& org_id) const override;
  Status Update(const Context& ctx, entities::ProductRecipe& recipe) const override;
  Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const override;
  Status DeleteByProductID(const Context& ctx, const UUID& product_id, const UUID& org_id) const override;
  Status DeleteByProductAndVariantID(const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id,
                                     const UUID& org_id) const override;

 private:
  // Shared ownership keeps the pool alive as long as the repository exists. The methods
  // dereference it without a check, so it must not be null.
  std::shared_ptr<db::Pool> db_;
};

// Returns the concrete type, which converts to a shared_ptr of the interface where a caller wants
// that.
std::shared_ptr<ProductRecipeRepositoryImpl> NewProductRecipeRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
