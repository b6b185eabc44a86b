/*
 * Names the JSON members of the create and update variant bodies and writes the variant answer.
 * Each JsonFields builds its field table on the first call and returns that same object
 * afterwards, so callers may keep the reference. Members of the answer come out in the order of
 * the assignments, because Json is an ordered map.
 */
#include "internal/contract/product_variant_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateProductVariantRequest>& CreateProductVariantRequest::JsonFields() {
  using R = CreateProductVariantRequest;
  static const auto r = router::JsonRecord<R>("CreateProductVariantRequest")
                            .Field("product_id", &R::product_id)
                            .Field("name", &R::name)
                            .Field("price_modifier", &R::price_modifier)
                            .Field("cost", &R::cost)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<UpdateProductVariantRequest>& UpdateProductVariantRequest::JsonFields() {
  using R = UpdateProductVariantRequest;
  static const auto r = router::JsonRecord<R>("UpdateProductVariantRequest")
                            .Field("name", &R::name)
                            .Field("price_modifier", &R::price_modifier)
                            .Field("cost", &R::cost)
                            .Field("metadata", &R::metadata);
  return r;
}

Json MetadataJson(const db::JsonMap& m) { return m.value.is_null() ? Json() : Json(m.value); }

Json ProductVariantResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["product_id"] = util::ToString(product_id);
  j["name"] = name;
  j["price_modifier"] = Number(price_modifier);
  j["cost"] = Number(cost);
  // The key stays in the answer in both cases: an absent map is written as null and an empty one
  // as {}, whereas the table answer drops both.
  j["metadata"] = MetadataJson(metadata);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

}  // namespace pos::contract
