#pragma once
// JSON map members (metadata, configuration) of request bodies: an object is
// taken as sent, null or an absent key leaves the map absent, any other value
// fails like a value of the wrong type
// ("json: cannot unmarshal string into field CreateTableRequest.metadata of type object").
#include "internal/db/query.hpp"
#include "internal/router/binding.hpp"

namespace pos::router {

template <>
struct JsonValue<db::JsonMap> {
  static std::string TypeName() { return "object"; }
  static Status Decode(const Json& v, db::JsonMap& out, JsonPath& path) {
    if (v.is_null()) return Ok();
    if (!v.is_object()) return Fail(JsonTypeError(path, v, TypeName()));
    out.value = v;
    return Ok();
  }
};

}  // namespace pos::router
