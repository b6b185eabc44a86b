/*
 * Binds the recipe request bodies and writes recipes with their related records to JSON. A recipe
 * uses snake_case keys, while the nested product and variant come from two file-local helpers that
 * copy model records under the models' own member names. The ingredient arrives as ready JSON and
 * is inserted as it is. A free ToJson turns a whole list into a bare array.
 */
#include "internal/contract/product_recipe_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {
namespace {

// An absent id gives null. A present nil UUID is still written as text, because the test looks at
// presence and not at the value.
Json OptionalID(const std::optional<boost::uuids::uuid>& id) { return id ? Json(util::ToString(*id)) : Json(); }
Json OptionalText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }

// The keys are a separate contract from ProductResponse: the same product is "sku" there and "SKU"
// here. Changing one writer does not change the other.
Json ProductModelJson(const models::Product& p) {
  Json j;
  j["ID"] = util::ToString(p.ID);
  j["OrganizationID"] = util::ToString(p.OrganizationID);
  j["CategoryID"] = util::ToString(p.CategoryID);
  j["SKU"] = OptionalText(p.SKU);
  j["Name"] = p.Name;
  j["Description"] = OptionalText(p.Description);
  j["Price"] = Number(p.Price);
  j["Cost"] = Number(p.Cost);
  j["BusinessType"] = p.BusinessType;
  j["ImageURL"] = OptionalText(p.ImageURL);
  j["PrinterType"] = p.PrinterType;
  j["UnitID"] = OptionalID(p.UnitID);
  j["HasIngredients"] = p.HasIngredients;
  // Copied as held, so a null value is written as null and {} as {}.
  j["Metadata"] = p.Metadata.value;
  j["IsActive"] = p.IsActive;
  j["CreatedAt"] = FormatRFC3339(p.CreatedAt);
  j["UpdatedAt"] = FormatRFC3339(p.UpdatedAt);
  return j;
}

Json VariantModelJson(const models::ProductVariant& v) {
  Json j;
  j["ID"] = util::ToString(v.ID);
  j["ProductID"] = util::ToString(v.ProductID);
  j["Name"] = v.Name;
  // Number works for negative modifiers too, because its bound tests the absolute value: -500.0 is
  // written as -500.
  j["PriceModifier"] = Number(v.PriceModifier);
  j["Cost"] = Number(v.Cost);
  j["Metadata"] = v.Metadata.value;
  j["CreatedAt"] = FormatRFC3339(v.CreatedAt);
  j["UpdatedAt"] = FormatRFC3339(v.UpdatedAt);
  return j;
}

}  // namespace

const router::JsonRecord<CreateProductRecipeRequest>& CreateProductRecipeRequest::JsonFields() {
  using R = CreateProductRecipeRequest;
  static const auto r = router::JsonRecord<R>("CreateProductRecipeRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("product_id", &R::product_id)
                            .Field("variant_id", &R::variant_id)
                            .Field("ingredient_id", &R::ingredient_id)
                            .Field("quantity", &R::quantity);
  return r;
}

const router::JsonRecord<BulkCreateProductRecipeRequest>& BulkCreateProductRecipeRequest::JsonFields() {
  using R = BulkCreateProductRecipeRequest;
  // The body is an object with a single key, as in {"recipes":[...]}, and not a bare array. Its
  // elements are the same type that the single create route binds.
  static const auto r = router::JsonRecord<R>("BulkCreateProductRecipeRequest").Field("recipes", &R::recipes);
  return r;
}

const router::JsonRecord<UpdateProductRecipeRequest>& UpdateProductRecipeRequest::JsonFields() {
  using R = UpdateProductRecipeRequest;
  // Neither product_id nor ingredient_id is listed, so an update cannot point a recipe at another
  // product or ingredient.
  static const auto r = router::JsonRecord<R>("UpdateProductRecipeRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("variant_id", &R::variant_id)
                            .Field("quantity", &R::quantity);
  return r;
}

Json ProductRecipeResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  // A recipe without an outlet or variant keeps the key with null, unlike the nested records
  // below, whose keys vanish.
  j["outlet_id"] = OptionalID(outlet_id);
  j["product_id"] = util::ToString(product_id);
  j["variant_id"] = OptionalID(variant_id);
  j["ingredient_id"] = util::ToString(ingredient_id);
  j["quantity"] = Number(quantity);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // The three tests are independent: a recipe with a product but no variant gets "product" and no
  // "product_variant", while variant_id still shows the stored id.
  if (product) j["product"] = ProductModelJson(*product);
  if (product_variant) j["product_variant"] = VariantModelJson(*product_variant);
  if (ingredient) j["ingredient"] = *ingredient;
  return j;
}

Json ToJson(const std::vector<ProductRecipeResponse>& list) {
  // Starting from an array and not a default Json makes an empty list come out as [] and not null.
  Json out = Json::array();
  for (const auto& r : list) out.push_back(r.ToJson());
  return out;
}

}  // namespace pos::contract
