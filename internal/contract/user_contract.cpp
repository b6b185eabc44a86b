#include "internal/contract/user_contract.hpp"

#include <algorithm>
#include <vector>

#include "internal/util/strings.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {
namespace {

// Map members are written in byte order of their keys, at every depth, as a
// map encoder writes them; the database hands jsonb back in its own order.
Json SortedKeys(const Json& v) {
  if (v.is_object()) {
    std::vector<std::pair<std::string, const Json*>> members;
    members.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::object();
    for (const auto& [k, m] : members) out[k] = SortedKeys(*m);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(SortedKeys(e));
    return out;
  }
  return v;
}

}  // namespace

nlohmann::ordered_json UserResponse::ToJson() const {
  nlohmann::ordered_json j;
  j["id"] = util::ToString(ID);
  j["organization_id"] = util::ToString(OrganizationID);
  j["outlet_id"] = OutletID ? nlohmann::ordered_json(util::ToString(*OutletID)) : nlohmann::ordered_json();
  j["name"] = Name;
  j["email"] = Email;
  j["role"] = Role;
  j["permissions"] = SortedKeys(Permissions);
  j["is_active"] = IsActive;
  j["created_at"] = FormatRFC3339(CreatedAt);
  j["updated_at"] = FormatRFC3339(UpdatedAt);
  return j;
}

Json ListUsersResponse::ToJson() const {
  Json users = Json::array();
  for (const auto& u : Users) users.push_back(u.ToJson());
  return Json{{"users", std::move(users)}, {"pagination", Pagination.ToJson()}};
}

namespace body {
namespace {

std::string_view KindName(const Json& v) {
  if (v.is_boolean()) return "bool";
  if (v.is_number()) return "number";
  if (v.is_string()) return "string";
  if (v.is_array()) return "array";
  if (v.is_object()) return "object";
  return "null";
}

std::unexpected<Error> Mismatch(const Json& v, std::string_view key, std::string_view want) {
  return Fail(util::Cat({"json: cannot unmarshal ", KindName(v), " into field ", key, " of type ", want}));
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The member, or nullptr when absent or null. Keys match without regard to
// ASCII case, as every other body of the service reads them; of repeated keys
// the last one counts.
const Json* Member(const Json& body, std::string_view key) {
  if (!body.is_object()) return nullptr;
  const Json* found = nullptr;
  for (auto it = body.begin(); it != body.end(); ++it) {
    if (EqualFold(it.key(), key)) found = &it.value();
  }
  return found == nullptr || found->is_null() ? nullptr : found;
}


}  // namespace

Status RequireObject(const Json& body) {
  if (!body.is_object() && !body.is_null()) {
    return Fail(util::Cat({"json: cannot unmarshal ", KindName(body), " into an object"}));
  }
  return Ok();
}

Result<std::optional<std::string>> String(const Json& body, std::string_view key) {
  const Json* v = Member(body, key);
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return Mismatch(*v, key, "string");
  return std::optional<std::string>(v->get<std::string>());
}

Result<std::optional<bool>> Bool(const Json& body, std::string_view key) {
  const Json* v = Member(body, key);
  if (!v) return std::optional<bool>();
  if (!v->is_boolean()) return Mismatch(*v, key, "bool");
  return std::optional<bool>(v->get<bool>());
}

Result<std::optional<boost::uuids::uuid>> Uuid(const Json& body, std::string_view key) {
  const Json* v = Member(body, key);
  if (!v) return std::optional<boost::uuids::uuid>();
  if (!v->is_string()) return Mismatch(*v, key, "uuid");
  auto id = util::ParseUUIDStrict(v->get_ref<const std::string&>());
  if (!id) return Fail(id.error());
  return std::optional<boost::uuids::uuid>(*id);
}

Result<std::optional<Json>> Object(const Json& body, std::string_view key) {
  const Json* v = Member(body, key);
  if (!v) return std::optional<Json>();
  if (!v->is_object()) return Mismatch(*v, key, "object");
  return std::optional<Json>(*v);
}

}  // namespace body

namespace {

// Reads one member into its field, stopping at the first failure.
template <class T, class F>
Status Take(Result<std::optional<T>> r, F&& assign) {
  if (!r) return Fail(r.error());
  assign(std::move(*r));
  return Ok();
}

}  // namespace

Result<CreateUserRequest> CreateUserRequest::FromJson(const Json& b) {
  if (auto st = body::RequireObject(b); !st) return Fail(st.error());
  CreateUserRequest r;
  Status st = Take(body::Uuid(b, "organization_id"), [&](auto v) { r.OrganizationID = v.value_or(util::NilUUID()); });
  if (st) st = Take(body::Uuid(b, "outlet_id"), [&](auto v) { r.OutletID = v; });
  if (st) st = Take(body::String(b, "name"), [&](auto v) { r.Name = v.value_or(""); });
  if (st) st = Take(body::String(b, "email"), [&](auto v) { r.Email = v.value_or(""); });
  if (st) st = Take(body::String(b, "password"), [&](auto v) { r.Password = v.value_or(""); });
  if (st) st = Take(body::String(b, "role"), [&](auto v) { r.Role = v.value_or(""); });
  if (st) st = Take(body::Object(b, "permissions"), [&](auto v) { r.Permissions = std::move(v); });
  if (!st) return Fail(st.error());
  return r;
}

Result<UpdateUserRequest> UpdateUserRequest::FromJson(const Json& b) {
  if (auto st = body::RequireObject(b); !st) return Fail(st.error());
  UpdateUserRequest r;
  Status st = Take(body::String(b, "name"), [&](auto v) { r.Name = std::move(v); });
  if (st) st = Take(body::String(b, "email"), [&](auto v) { r.Email = std::move(v); });
  if (st) st = Take(body::String(b, "role"), [&](auto v) { r.Role = std::move(v); });
  if (st) st = Take(body::Uuid(b, "outlet_id"), [&](auto v) { r.OutletID = v; });
  if (st) st = Take(body::Bool(b, "is_active"), [&](auto v) { r.IsActive = v; });
  if (st) st = Take(body::Object(b, "permissions"), [&](auto v) { r.Permissions = std::move(v); });
  if (!st) return Fail(st.error());
  return r;
}

Result<ChangePasswordRequest> ChangePasswordRequest::FromJson(const Json& b) {
  if (auto st = body::RequireObject(b); !st) return Fail(st.error());
  ChangePasswordRequest r;
  Status st = Take(body::String(b, "current_password"), [&](auto v) { r.CurrentPassword = v.value_or(""); });
  if (st) st = Take(body::String(b, "new_password"), [&](auto v) { r.NewPassword = v.value_or(""); });
  if (!st) return Fail(st.error());
  return r;
}

Result<UpdateUserOutletRequest> UpdateUserOutletRequest::FromJson(const Json& b) {
  if (auto st = body::RequireObject(b); !st) return Fail(st.error());
  UpdateUserOutletRequest r;
  auto v = body::Uuid(b, "outlet_id");
  if (!v) return Fail(v.error());
  r.OutletID = v->value_or(util::NilUUID());
  return r;
}

}  // namespace pos::contract
