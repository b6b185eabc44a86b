/*
 * Checks, stores and reads recipe lines that tie a product, optionally one of its variants, to an
 * ingredient and a quantity. Writes follow one path: look up the referenced records under the
 * caller's organization, write through the recipe repository, then read the row back and map that
 * to the response. The bulk form runs the single create once per line inside one transaction. The
 * list reads share a helper that turns a repository result into responses. A failing step ends the
 * call at once, usually with a short text added to the error.
 */
#include "internal/processor/product_recipe_processor.hpp"

#include "internal/mappers/product_recipe_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {

using entities::ProductRecipe;

std::shared_ptr<ProductRecipeProcessorImpl> NewProductRecipeProcessorImpl(
    std::shared_ptr<const repository::ProductRecipeRepositoryImpl> recipes,
    std::shared_ptr<const repository::ProductRepository> products,
    std::shared_ptr<const repository::IngredientRepository> ingredients,
    std::shared_ptr<const repository::OutletRepository> outlets, std::shared_ptr<const db::TxManager> tx) {
  return std::make_shared<ProductRecipeProcessorImpl>(std::move(recipes), std::move(products), std::move(ingredients),
                                                      std::move(outlets), std::move(tx));
}

namespace {

using List = std::vector<contract::ProductRecipeResponse>;

// Shared tail of the list queries. A failed query is passed on with the caller's text added. Zero
// rows is a success with an empty list, and the order of the rows is kept.
Result<List> Responses(Result<std::vector<ProductRecipe>> rows, std::string_view failure) {
  if (!rows) return Fail(rows.error().Wrap(failure));
  List out;
  out.reserve(rows->size());
  for (const auto& r : *rows) out.push_back(mappers::ProductRecipeEntityToResponse(r));
  return out;
}

}  // namespace

Result<contract::ProductRecipeResponse> ProductRecipeProcessorImpl::Create(
    const Context& ctx, const UUID& org_id, const contract::CreateProductRecipeRequest& req) const {
  // Another organization's product is answered like a missing one.
  if (auto product = OwnedBy(productRepo_->GetByID(ctx, req.product_id), org_id, "invalid product"); !product) {
    return Fail(product.error());
  }
  if (auto ingredient = ingredientRepo_->GetByID(ctx, req.ingredient_id, org_id); !ingredient) {
    return Fail(ingredient.error().Wrap("invalid ingredient"));
  }
  if (auto st = CheckOwnOutlet(*outletRepo_, ctx, org_id, req.outlet_id); !st) return Fail(st.error());

  ProductRecipe recipe;
  // The id is chosen here, before the insert, so the row can be fetched again below without the
  // repository having to report a key.
  recipe.ID = util::NewUUID();
  recipe.OrganizationID = org_id;
  recipe.OutletID = req.outlet_id;
  recipe.ProductID = req.product_id;
  recipe.VariantID = req.variant_id;  // not looked up: an unknown variant is simply never found
  recipe.IngredientID = req.ingredient_id;
  recipe.Quantity = req.quantity;
  if (auto st = recipeRepo_->Create(ctx, recipe); !st) return Fail(st.error().Wrap("failed to create product recipe"));

  // The response is built from the stored row, not from the local entity, so it shows what a later
  // GetByID would. During a bulk create this read must use the transaction's context, because the
  // row is not yet committed.
  auto created = recipeRepo_->GetByID(ctx, recipe.ID, org_id);
  if (!created) return Fail(created.error().Wrap("failed to get created product recipe"));
  return mappers::ProductRecipeEntityToResponse(*created);
}

Result<List> ProductRecipeProcessorImpl::BulkCreate(const Context& ctx, const UUID& org_id,
                                                    const std::vector<contract::CreateProductRecipeRequest>& reqs) const {
  List out;
  // An empty request succeeds with an empty list and opens no transaction.
  if (reqs.empty()) return out;
  // All lines or none: a refused line or a refused insert undoes the lines before it.
  auto st = txManager_->WithTransaction(ctx, [&](const Context& tx) -> Status {
    for (const auto& req : reqs) {
      // Create gets tx, not the outer ctx, so its checks, insert and read-back belong to the unit
      // of work. With ctx the inserts would not be tied to the rollback.
      auto created = Create(tx, org_id, req);
      if (!created) {
        // Names the product and ingredient so the caller can tell which line was refused. With
        // three lines and the second refused, the third is never tried, the first is undone, and
        // only this error is returned.
        return Fail(created.error().Wrap("failed to create recipe for product " + util::ToString(req.product_id) +
                                         " and ingredient " + util::ToString(req.ingredient_id)));
      }
      out.push_back(std::move(*created));
    }
    return Ok();
  });
  // Responses already collected in out are dropped here, since they describe rows that were rolled
  // back.
  if (!st) return Fail(st.error());
  return out;
}

Result<contract::ProductRecipeResponse> ProductRecipeProcessorImpl::GetByID(const Context& ctx, const UUID& id,
                                                                            const UUID& org_id) const {
  auto recipe = recipeRepo_->GetByID(ctx, id, org_id);
  if (!recipe) return Fail(recipe.error().Wrap("failed to get product recipe"));
  return mappers::ProductRecipeEntityToResponse(*recipe);
}

Result<List> ProductRecipeProcessorImpl::GetByProductID(const Context& ctx, const UUID& product_id,
                                                        const UUID& org_id) const {
  return Responses(recipeRepo_->GetByProductID(ctx, product_id, org_id), "failed to get product recipes by product ID");
}

Result<List> ProductRecipeProcessorImpl::GetByProductAndVariantID(const Context& ctx, const UUID& product_id,
                                                                  const std::optional<UUID>& variant_id,
                                                                  const UUID& org_id) const {
  // variant_id is passed on as an optional, so the repository decides what an absent variant
  // selects.
  return Responses(recipeRepo_->GetByProductAndVariantID(ctx, product_id, variant_id, org_id),
                   "failed to get product recipes by product and variant ID");
}

Result<List> ProductRecipeProcessorImpl::GetByIngredientID(const Context& ctx, const UUID& ingredient_id,
                                                           const UUID& org_id) const {
  return Responses(recipeRepo_->GetByIngredientID(ctx, ingredient_id, org_id),
                   "failed to get product recipes by ingredient ID");
}

Result<contract::ProductRecipeResponse> ProductRecipeProcessorImpl::Update(
    const Context& ctx, const UUID& id, const UUID& org_id, const contract::UpdateProductRecipeRequest& req) const {
  // Loading with org_id comes first: it confirms the recipe is the caller's and supplies the id,
  // organization, product and ingredient, which this method does not change.
  auto recipe = recipeRepo_->GetByID(ctx, id, org_id);
  if (!recipe) return Fail(recipe.error().Wrap("product recipe not found"));
  // The outlet is looked up only when the request names a real one; an absent or all-zero id skips
  // the check.
  if (req.outlet_id && !req.outlet_id->is_nil()) {
    if (auto st = CheckOwnOutlet(*outletRepo_, ctx, org_id, req.outlet_id); !st) return Fail(st.error());
  }
  // Empty members are left out of the write, so the stored values stay.
  recipe->OutletID = req.outlet_id;
  // As in Create, the variant id is taken without a lookup.
  recipe->VariantID = req.variant_id;
  recipe->Quantity = req.quantity;
  if (auto st = recipeRepo_->Update(ctx, *recipe); !st) return Fail(st.error().Wrap("failed to update product recipe"));

  // The local entity may now hold empty members where the database kept its old values, so the
  // response has to come from a fresh read.
  auto updated = recipeRepo_->GetByID(ctx, id, org_id);
  if (!updated) return Fail(updated.error().Wrap("failed to get updated product recipe"));
  return mappers::ProductRecipeEntityToResponse(*updated);
}

Status ProductRecipeProcessorImpl::Delete(const Context& ctx, const UUID& id, const UUID& org_id) const {
  // No lookup is made first; org_id goes into the delete itself to limit it to the caller's
  // organization.
  if (auto st = recipeRepo_->Delete(ctx, id, org_id); !st) return Fail(st.error().Wrap("failed to delete product recipe"));
  return Ok();
}

}  // namespace pos::processor
