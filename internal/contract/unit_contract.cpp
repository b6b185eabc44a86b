/*
 * Names the JSON members of the unit create and update bodies and writes the unit answer.
 */
#include "internal/contract/unit_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateUnitRequest>& CreateUnitRequest::JsonFields() {
  using R = CreateUnitRequest;
  static const auto r = router::JsonRecord<R>("CreateUnitRequest")
                            .Field("organization_id", &R::organization_id)
                            .Field("outlet_id", &R::outlet_id)
                            .Field("name", &R::name)
                            .Field("abbreviation", &R::abbreviation)
                            .Field("is_active", &R::is_active);
  return r;
}

const router::JsonRecord<UpdateUnitRequest>& UpdateUnitRequest::JsonFields() {
  using R = UpdateUnitRequest;
  // No organization_id is bound here, so an update has no field that could carry a new
  // organization. A body with only a name yields is_active false and no outlet or abbreviation.
  static const auto r = router::JsonRecord<R>("UpdateUnitRequest")
                            .Field("outlet_id", &R::outlet_id)
                            .Field("name", &R::name)
                            .Field("abbreviation", &R::abbreviation)
                            .Field("is_active", &R::is_active);
  return r;
}

Json UnitResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  // Both arms are built as Json to give the conditional one type. An unset outlet keeps its key
  // with the value null.
  j["outlet_id"] = outlet_id ? Json(util::ToString(*outlet_id)) : Json();
  j["name"] = name;
  j["abbreviation"] = abbreviation ? Json(*abbreviation) : Json();
  j["is_active"] = is_active;
  // This key disappears when unset, unlike outlet_id and abbreviation, which stay as null.
  if (deleted_at) j["deleted_at"] = FormatRFC3339(*deleted_at);
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

}  // namespace pos::contract
