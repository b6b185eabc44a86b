/*
 * Maps organization bodies between JSON and C++ in both directions. Each request type hands out
 * one shared table that ties JSON keys to its members, and each response type builds its own Json
 * value. The sign-up response nests the JSON of its three parts, while the list response passes
 * its rows and paging numbers to FlatList.
 */
#include "internal/contract/organization_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateOrganizationRequest>& CreateOrganizationRequest::JsonFields() {
  using R = CreateOrganizationRequest;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. C++ runs this initialization once even when several threads call together.
  static const auto r = router::JsonRecord<R>("CreateOrganizationRequest")
                            .Field("organization_name", &R::organization_name)
                            .Field("organization_email", &R::organization_email)
                            .Field("organization_phone_number", &R::organization_phone_number)
                            .Field("plan_type", &R::plan_type)
                            .Field("admin_name", &R::admin_name)
                            .Field("admin_email", &R::admin_email)
                            .Field("admin_password", &R::admin_password)
                            .Field("outlet_name", &R::outlet_name)
                            .Field("outlet_address", &R::outlet_address)
                            .Field("outlet_timezone", &R::outlet_timezone)
                            .Field("outlet_currency", &R::outlet_currency);
  return r;
}

const router::JsonRecord<UpdateOrganizationRequest>& UpdateOrganizationRequest::JsonFields() {
  using R = UpdateOrganizationRequest;
  static const auto r = router::JsonRecord<R>("UpdateOrganizationRequest")
                            .Field("name", &R::name)
                            .Field("email", &R::email)
                            .Field("phone_number", &R::phone_number)
                            .Field("plan_type", &R::plan_type);
  return r;
}

Json OrganizationResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["name"] = name;
  // Both arms are Json so that the conditional has one type. An absent email keeps its key with
  // null, while an empty text is written as "".
  j["email"] = email ? Json(*email) : Json();
  j["phone_number"] = phone_number ? Json(*phone_number) : Json();
  j["plan_type"] = plan_type;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

Json CreateOrganizationResponse::ToJson() const {
  return Json{{"organization", organization.ToJson()},
              {"admin_user", admin_user.ToJson()},
              {"default_outlet", default_outlet.ToJson()}};
}

Json ListOrganizationsResponse::ToJson() const {
  // The four numbers share one type, so swapping two would still compile but give wrong paging.
  return FlatList("organizations", organizations, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
