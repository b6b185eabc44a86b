#include "internal/contract/response.hpp"

namespace pos::contract {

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

}  // namespace pos::contract
