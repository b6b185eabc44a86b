/*
 * Runs the SQL behind product_recipes, with one db::Run call per operation on the shared pool.
 * Reads that answer recipes pass a fixed statement to ReadRecipes, which maps the rows and hands
 * them to WithRelations to attach product, variant and ingredient in the same transaction scope.
 * Writes and the ingredient existence check skip that path and execute their statement directly.
 * The organization is a bound condition in the reads, the update and the deletes, so a recipe of
 * another organization behaves like one that does not exist.
 */
#include "internal/repository/product_recipe_repository.hpp"

#include "internal/db/relation.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::ProductRecipe;

namespace {

const db::Table<ProductRecipe>& T() { return ProductRecipe::Table(); }

// The ids are bound as one array, so twenty recipes over three products still take a single query
// for this relation.
constexpr std::string_view kProductsByIDs = "SELECT * FROM products WHERE id = ANY($1::uuid[])";
// A variant counts only while its product is the recipe's organization's.
constexpr std::string_view kVariantsByIDs =
    "SELECT product_variants.* FROM product_variants JOIN products ON products.id = product_variants.product_id"
    " WHERE product_variants.id = ANY($1::uuid[]) AND products.organization_id = $2";
constexpr std::string_view kIngredientsByIDs = "SELECT * FROM ingredients WHERE id = ANY($1::uuid[])";

// Every read of this repository answers rows of one organization.
std::vector<ProductRecipe> WithRelations(pqxx::transaction_base& tx, std::vector<ProductRecipe> rows,
                                         const UUID& org_id) {
  using R = ProductRecipe;
  // The first lambda gives the key to look up and the second attaches the row found. ProductID is
  // a plain UUID, so it is wrapped to fit the optional key that VariantID already is.
  db::LoadRelation(
      tx, rows, kProductsByIDs, entities::Product::Table(),
      [](const R& r) { return std::optional<UUID>(r.ProductID); },
      [](R& r, const entities::Product& p) { r.Product = p; });
  // The trailing db::P(org_id) supplies $2 of kVariantsByIDs, after the id array in $1. The
  // organization condition only decides which variants can be attached; it does not remove recipes
  // from rows. A base recipe has an empty key here.
  db::LoadRelation(
      tx, rows, kVariantsByIDs, entities::ProductVariant::Table(), [](const R& r) { return r.VariantID; },
      [](R& r, const entities::ProductVariant& v) { r.ProductVariant = v; }, db::P(org_id));
  db::LoadRelation(
      tx, rows, kIngredientsByIDs, entities::Ingredient::Table(),
      [](const R& r) { return std::optional<UUID>(r.IngredientID); },
      [](R& r, const entities::Ingredient& i) { r.Ingredient = i; });
  return rows;
}

// The statement must select whole product_recipes rows, because they are mapped with the full
// table description. The caller passes org_id twice: inside params for the statement itself, and
// separately for the variant lookup in WithRelations. No match is a success with an empty vector;
// GetByID is the one caller that turns that into an error.
Result<std::vector<ProductRecipe>> ReadRecipes(const Context& ctx, db::Pool& pool, std::string_view sql,
                                               const db::Params& params, const UUID& org_id) {
  return db::Run(ctx, pool, [&](pqxx::transaction_base& tx) -> Result<std::vector<ProductRecipe>> {
    return WithRelations(tx, db::ReadRows(db::Exec(tx, sql, params), T()), org_id);
  });
}

}  // namespace

std::shared_ptr<ProductRecipeRepositoryImpl> NewProductRecipeRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<ProductRecipeRepositoryImpl>(std::move(db));
}

// Takes no org_id, unlike the reads and deletes: the organization is whatever the recipe itself
// carries, so the caller must set it first.
Status ProductRecipeRepositoryImpl::Create(const Context& ctx, ProductRecipe& recipe) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), recipe); });
}

constexpr std::string_view kRecipeByID =
    "SELECT * FROM product_recipes WHERE id = $1 AND organization_id = $2 ORDER BY id LIMIT 1";
// Uses the list path for a single row so that the relations are loaded the same way. A wrong id
// and an id of another organization both end in ErrRecordNotFound, and the caller cannot tell them
// apart.
Result<ProductRecipe> ProductRecipeRepositoryImpl::GetByID(const Context& ctx, const UUID& id,
                                                           const UUID& org_id) const {
  auto rows = ReadRecipes(ctx, *db_, kRecipeByID, db::P(id, org_id), org_id);
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Fail(ErrRecordNotFound());
  // front() is valid only because the empty case has returned above; the vector is local, so its
  // element can be moved out.
  return std::move(rows->front());
}

constexpr std::string_view kRecipesByProduct =
    "SELECT * FROM product_recipes WHERE product_id = $1 AND organization_id = $2 ORDER BY created_at DESC";
// Answers base lines and the lines of all variants together, newest first. Use
// GetByProductAndVariantID to get one of these sets alone.
Result<std::vector<ProductRecipe>> ProductRecipeRepositoryImpl::GetByProductID(const Context& ctx,
                                                                              const UUID& product_id,
                                                                              const UUID& org_id) const {
  return ReadRecipes(ctx, *db_, kRecipesByProduct, db::P(product_id, org_id), org_id);
}

constexpr std::string_view kRecipesOfVariant =
    "SELECT * FROM product_recipes WHERE product_id = $1 AND organization_id = $2 AND variant_id = $3"
    " ORDER BY created_at DESC";
// Needs its own statement: in SQL variant_id = NULL is never true, so binding a null to the
// variant form would match nothing.
constexpr std::string_view kBaseRecipes =
    "SELECT * FROM product_recipes WHERE product_id = $1 AND organization_id = $2 AND variant_id IS NULL"
    " ORDER BY created_at DESC";
// For a product with two base lines and three lines for variant V, passing V answers the three and
// passing no variant answers the two. There is no fallback: a variant without lines of its own
// gives an empty list, not the base lines. Only the presence of the optional is tested, so a nil
// UUID inside it still selects the variant statement.
Result<std::vector<ProductRecipe>> ProductRecipeRepositoryImpl::GetByProductAndVariantID(
    const Context& ctx, const UUID& product_id, const std::optional<UUID>& variant_id, const UUID& org_id) const {
  if (variant_id) return ReadRecipes(ctx, *db_, kRecipesOfVariant, db::P(product_id, org_id, *variant_id), org_id);
  return ReadRecipes(ctx, *db_, kBaseRecipes, db::P(product_id, org_id), org_id);
}

constexpr std::string_view kRecipesByIngredient =
    "SELECT * FROM product_recipes WHERE ingredient_id = $1 AND organization_id = $2 ORDER BY created_at DESC";
Result<std::vector<ProductRecipe>> ProductRecipeRepositoryImpl::GetByIngredientID(const Context& ctx,
                                                                                 const UUID& ingredient_id,
                                                                                 const UUID& org_id) const {
  return ReadRecipes(ctx, *db_, kRecipesByIngredient, db::P(ingredient_id, org_id), org_id);
}

constexpr std::string_view kIngredientUsed =
    "SELECT EXISTS (SELECT 1 FROM product_recipes WHERE ingredient_id = $1 AND organization_id = $2)";
Result<bool> ProductRecipeRepositoryImpl::ExistsByIngredientID(const Context& ctx, const UUID& ingredient_id,
                                                               const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    bool used = false;
    // SELECT EXISTS answers exactly one row with one column even when nothing matches, so [0][0]
    // needs no check for an empty result.
    db::Read(db::Exec(tx, kIngredientUsed, db::P(ingredient_id, org_id))[0][0], used);
    return used;
  });
}

// Collects the columns to write from the members that hold a value. Nothing can be cleared this
// way: a recipe with no VariantID and Quantity 0 leaves both stored values as they are. Product
// and ingredient are not written at all, so changing them here has no effect on the row.
Status ProductRecipeRepositoryImpl::Update(const Context& ctx, ProductRecipe& recipe) const {
  db::Filters sets;
  if (recipe.OutletID && !recipe.OutletID->is_nil()) sets.emplace_back("outlet_id", db::ToParam(*recipe.OutletID));
  if (recipe.VariantID && !recipe.VariantID->is_nil()) sets.emplace_back("variant_id", db::ToParam(*recipe.VariantID));
  if (recipe.Quantity != 0) sets.emplace_back("quantity", db::ToParam(recipe.Quantity));
  // updated_at is written by UpdateColumns itself.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The organization is an extra condition beside the id, taken from the recipe, so
    // OrganizationID must be filled in or the update finds no row.
    return db::UpdateColumns(tx, T(), db::ToParam(recipe.ID), sets,
                             {{"organization_id", db::ToParam(recipe.OrganizationID)}});
  });
}

constexpr std::string_view kRecipeDelete = "DELETE FROM product_recipes WHERE id = $1 AND organization_id = $2";
Status ProductRecipeRepositoryImpl::Delete(const Context& ctx, const UUID& id, const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The affected row count is the only sign that the id was absent or belonged to another
    // organization, so it decides between not found and success.
    if (db::Exec(tx, kRecipeDelete, db::P(id, org_id)).affected_rows() == 0) return Fail(ErrRecordNotFound());
    return Ok();
  });
}

constexpr std::string_view kRecipesDeleteByProduct =
    "DELETE FROM product_recipes WHERE product_id = $1 AND organization_id = $2";
// Removes base and variant lines alike. A product without recipes is a success, since the row
// count is not looked at, in contrast to Delete.
Status ProductRecipeRepositoryImpl::DeleteByProductID(const Context& ctx, const UUID& product_id,
                                                      const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kRecipesDeleteByProduct, db::P(product_id, org_id));
    return Ok();
  });
}

constexpr std::string_view kRecipesDeleteOfVariant =
    "DELETE FROM product_recipes WHERE product_id = $1 AND organization_id = $2 AND variant_id = $3";
constexpr std::string_view kBaseRecipesDelete =
    "DELETE FROM product_recipes WHERE product_id = $1 AND organization_id = $2 AND variant_id IS NULL";
// Picks its statement by the same test as GetByProductAndVariantID, so it removes the set which
// that read answers. Without a variant the lines of the product's variants stay. Keep the
// conditions of both methods in step.
Status ProductRecipeRepositoryImpl::DeleteByProductAndVariantID(const Context& ctx, const UUID& product_id,
                                                                const std::optional<UUID>& variant_id,
                                                                const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    if (variant_id) {
      db::Exec(tx, kRecipesDeleteOfVariant, db::P(product_id, org_id, *variant_id));
    } else {
      db::Exec(tx, kBaseRecipesDelete, db::P(product_id, org_id));
    }
    return Ok();
  });
}

}  // namespace pos::repository
