/*
 * Binds the create and update bodies of ingredients and writes an ingredient, with its unit
 * nested, as JSON. The two tables share their keys except organization_id, which only the create
 * body has. In the answer some missing values become null and others drop their key, so check
 * which one applies before changing a line.
 */
#include "internal/contract/ingredient_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateIngredientRequest>& CreateIngredientRequest::JsonFields() {
  using R = CreateIngredientRequest;
  static const auto r = router::JsonRecord<R>("CreateIngredientRequest")
                            .Field("organization_id", &R::organization_id)
                            .Field("outlet_id", &R::outlet_id)
                            .Field("name", &R::name)
                            .Field("unit_id", &R::unit_id)
                            .Field("cost", &R::cost)
                            .Field("stock", &R::stock)
                            .Field("is_semi_finished", &R::is_semi_finished)
                            .Field("is_active", &R::is_active)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<UpdateIngredientRequest>& UpdateIngredientRequest::JsonFields() {
  using R = UpdateIngredientRequest;
  // With no organization_id here, an update body cannot name another organization for the
  // ingredient.
  static const auto r = router::JsonRecord<R>("UpdateIngredientRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("name", &R::name)
                            .Field("unit_id", &R::unit_id)
                            .Field("cost", &R::cost)
                            .Field("stock", &R::stock)
                            .Field("is_semi_finished", &R::is_semi_finished)
                            .Field("is_active", &R::is_active)
                            .Field("metadata", &R::metadata);
  return r;
}

Json IngredientResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  // No outlet gives an explicit null, so the key is present either way. Both arms are wrapped in
  // Json because ?: needs one common type.
  j["outlet_id"] = outlet_id ? Json(util::ToString(*outlet_id)) : Json();
  j["name"] = name;
  j["unit_id"] = util::ToString(unit_id);
  j["cost"] = Number(cost);
  j["stock"] = Number(stock);
  j["is_semi_finished"] = is_semi_finished;
  j["is_active"] = is_active;
  // Written as stored, so a null stays null here; it is not turned into {}.
  j["metadata"] = metadata.value;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // Unlike outlet_id above, a missing unit leaves no key at all, while unit_id is still written.
  if (unit) j["unit"] = unit->ToJson();
  return j;
}

}  // namespace pos::contract
