/*
 * Holds the key table for outlet updates and writes outlets, singly or as a page, to JSON. It also
 * defines Number, which other contract files share for their amounts.
 */
#include "internal/contract/outlet_contract.hpp"

#include <cmath>

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<UpdateOutletRequest>& UpdateOutletRequest::JsonFields() {
  using R = UpdateOutletRequest;
  static const auto r = router::JsonRecord<R>("UpdateOutletRequest")
                            .Field("name", &R::name)
                            .Field("address", &R::address)
                            .Field("phone_number", &R::phone_number)
                            .Field("tax_rate", &R::tax_rate)
                            .Field("is_active", &R::is_active);
  return r;
}

Json Number(double v) {
  // 12.0 becomes the integer 12, while 12.5 fails the trunc test and stays a double. The bound
  // lies just under 2^53 (about 9.007e15), so the cast fits in int64 and loses nothing. NaN,
  // infinities and larger values fall through to the double.
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15) return Json(static_cast<std::int64_t>(v));
  return Json(v);
}

Json OutletResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["name"] = name;
  // Address is a plain string, so a missing one shows as "", unlike phone_number, which becomes
  // null.
  j["address"] = address;
  j["phone_number"] = phone_number ? Json(*phone_number) : Json();
  j["business_type"] = business_type;
  j["currency"] = currency;
  j["tax_rate"] = Number(tax_rate);
  j["is_active"] = is_active;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

Json ListOutletsResponse::ToJson() const {
  return FlatList("outlets", outlets, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
