/*
 * Writes the shared answer bodies as JSON. The envelope keeps its three members whatever they
 * hold, while the plain error and success bodies drop a payload that Empty finds blank.
 */
#include "internal/contract/response.hpp"

#include <algorithm>

namespace pos::contract {

// An unset list has no vector to refer to, so a static empty one stands in and the returned
// reference stays valid.
const std::vector<ResponseError>& Response::GetErrors() const {
  static const std::vector<ResponseError> kNone;
  return errors_ ? *errors_ : kNone;
}

Json Response::ToJson() const {
  Json j;
  j["success"] = success_;
  j["data"] = data_;
  // No errors is null, whether the list is unset or empty, as HandleResponse writes it.
  if (HasErrors()) {
    Json list = Json::array();
    for (const auto& e : *errors_) list.push_back(e.ToJson());
    j["errors"] = std::move(list);
  } else {
    j["errors"] = nullptr;
  }
  return j;
}

namespace {
// Numbers and booleans count as content, so a payload of 0 or false is still written.
bool Empty(const Json& v) {
  return v.is_null() || ((v.is_object() || v.is_array() || v.is_string()) && v.empty());
}
}  // namespace

Json ErrorResponse::ToJson() const {
  Json j;
  j["error"] = error;
  j["message"] = message;
  if (!Empty(details)) j["details"] = details;
  j["code"] = code;
  return j;
}

Json SuccessResponse::ToJson() const {
  Json j;
  j["message"] = message;
  if (!Empty(data)) j["data"] = data;
  return j;
}

Json SortedKeys(const Json& v) {
  if (v.is_object()) {
    std::vector<std::pair<std::string, const Json*>> members;
    members.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(it.key(), &it.value());
    // Strings compare byte by byte, so keys b, B, a come out as B, a, b. The ordered output object
    // then keeps this insertion order.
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

// Null, arrays and scalars are left out too, not just {}.
void PutObjectUnlessEmpty(Json& j, const char* key, const Json& obj) {
  if (obj.is_object() && !obj.empty()) j[key] = SortedKeys(obj);
}

}  // namespace pos::contract
