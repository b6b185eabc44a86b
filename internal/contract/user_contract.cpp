/*
 * Reads the user request bodies and writes the user answers. Each FromJson hands the body to the
 * generic decoder, which works from the table that JsonFields builds once. The create and update
 * bodies then get one more check, that permissions is an object, because their field accepts free
 * JSON. A failure at either step is returned as an error and no request is produced.
 */
#include "internal/contract/user_contract.hpp"

#include "internal/util/strings.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

nlohmann::ordered_json UserResponse::ToJson() const {
  nlohmann::ordered_json j;
  j["id"] = util::ToString(ID);
  j["organization_id"] = util::ToString(OrganizationID);
  j["outlet_id"] = OutletID ? nlohmann::ordered_json(util::ToString(*OutletID)) : nlohmann::ordered_json();
  j["name"] = Name;
  j["email"] = Email;
  j["role"] = Role;
  // Sorting gives equal permission maps the same text whatever order they were stored in. Null
  // passes through, so the key is present even without permissions.
  j["permissions"] = SortedKeys(Permissions);
  j["is_active"] = IsActive;
  j["created_at"] = FormatRFC3339(CreatedAt);
  j["updated_at"] = FormatRFC3339(UpdatedAt);
  return j;
}

Json ListUsersResponse::ToJson() const {
  // Starting from an array makes an empty page come out as [] rather than null.
  Json users = Json::array();
  for (const auto& u : Users) users.push_back(u.ToJson());
  return Json{{"users", std::move(users)}, {"pagination", Pagination.ToJson()}};
}

namespace {

// A permissions value, when given, must be an object.
Status RequireObjectMember(const std::optional<Json>& v, std::string_view record) {
  if (!v || v->is_object()) return Ok();
  // Only a given value that is not an object gets here, and whatever is not an array, string or
  // boolean is called a number. For a create body with permissions [1] the message reads: json:
  // cannot unmarshal array into field CreateUserRequest.permissions of type object.
  const std::string_view kind = v->is_array() ? "array" : v->is_string() ? "string" : v->is_boolean() ? "bool" : "number";
  return Fail(util::Cat({"json: cannot unmarshal ", kind, " into field ", record, ".permissions of type object"}));
}

}  // namespace

const router::JsonRecord<CreateUserRequest>& CreateUserRequest::JsonFields() {
  using R = CreateUserRequest;
  static const auto r = router::JsonRecord<R>("CreateUserRequest")
                            .Field("organization_id", &R::OrganizationID)
                            .Field("outlet_id", &R::OutletID)
                            .Field("name", &R::Name)
                            .Field("email", &R::Email)
                            .Field("password", &R::Password)
                            .Field("role", &R::Role)
                            .Field("permissions", &R::Permissions);
  return r;
}

Result<CreateUserRequest> CreateUserRequest::FromJson(const Json& b) {
  auto r = router::DecodeJSON<CreateUserRequest>(b);
  if (!r) return r;
  // This must follow the test of r above, since r->Permissions exists only after a successful
  // decode.
  if (auto st = RequireObjectMember(r->Permissions, "CreateUserRequest"); !st) return Fail(st.error());
  return r;
}

const router::JsonRecord<UpdateUserRequest>& UpdateUserRequest::JsonFields() {
  using R = UpdateUserRequest;
  // No password is bound here; a new one arrives through ChangePasswordRequest instead.
  static const auto r = router::JsonRecord<R>("UpdateUserRequest")
                            .Field("name", &R::Name)
                            .Field("email", &R::Email)
                            .Field("role", &R::Role)
                            .Field("outlet_id", &R::OutletID)
                            .Field("is_active", &R::IsActive)
                            .Field("permissions", &R::Permissions);
  return r;
}

Result<UpdateUserRequest> UpdateUserRequest::FromJson(const Json& b) {
  auto r = router::DecodeJSON<UpdateUserRequest>(b);
  if (!r) return r;
  // The record name is passed along only to appear in the error text, so it should match the name
  // given in JsonFields.
  if (auto st = RequireObjectMember(r->Permissions, "UpdateUserRequest"); !st) return Fail(st.error());
  return r;
}

const router::JsonRecord<ChangePasswordRequest>& ChangePasswordRequest::JsonFields() {
  using R = ChangePasswordRequest;
  // Both fields are plain strings, so a missing password and an empty one look the same to the
  // caller.
  static const auto r = router::JsonRecord<R>("ChangePasswordRequest")
                            .Field("current_password", &R::CurrentPassword)
                            .Field("new_password", &R::NewPassword);
  return r;
}

Result<ChangePasswordRequest> ChangePasswordRequest::FromJson(const Json& b) {
  // Both fields are typed strings, so no check of shape is needed after decoding.
  return router::DecodeJSON<ChangePasswordRequest>(b);
}

const router::JsonRecord<UpdateUserOutletRequest>& UpdateUserOutletRequest::JsonFields() {
  using R = UpdateUserOutletRequest;
  static const auto r = router::JsonRecord<R>("UpdateUserOutletRequest").Field("outlet_id", &R::OutletID);
  return r;
}

Result<UpdateUserOutletRequest> UpdateUserOutletRequest::FromJson(const Json& b) {
  return router::DecodeJSON<UpdateUserOutletRequest>(b);
}

}  // namespace pos::contract
