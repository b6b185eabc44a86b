#pragma once
// Statement parameters and the JSON map column type: plain values that
// contracts, entities and models share with the data layer, without the
// database driver. Values travel as text next to the SQL, never inside it.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "internal/util/error.hpp"
#include "internal/util/time.hpp"
#include "internal/util/uuid.hpp"

namespace pos::db {

using Json = nlohmann::ordered_json;
using Param = std::optional<std::string>;  // nullopt binds SQL NULL
using Params = std::vector<Param>;

// A JSON object column (metadata, permissions): a map from text keys to JSON
// values. Three states: an object; the absent map (value null), written as SQL
// NULL and left out of inserts so the column default applies; and an SQL NULL
// read back, which gives an empty object. Stored JSON text null reads as the
// absent map, any other non-object text fails the read.
struct JsonMap {
  Json value;
  bool operator==(const JsonMap&) const = default;

  // Values as a driver hands them over: NULL, bytes, or anything else.
  using ScanValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;
  static Result<JsonMap> Scan(const ScanValue& v);
};

inline Param ToParam(std::nullptr_t) { return std::nullopt; }
inline Param ToParam(const std::string& v) { return v; }
inline Param ToParam(std::string_view v) { return std::string(v); }
inline Param ToParam(const char* v) { return std::string(v); }
inline Param ToParam(bool v) { return v ? "true" : "false"; }
inline Param ToParam(int v) { return std::to_string(v); }
inline Param ToParam(long v) { return std::to_string(v); }
inline Param ToParam(long long v) { return std::to_string(v); }
Param ToParam(double v);
inline Param ToParam(const boost::uuids::uuid& v) { return util::ToString(v); }
inline Param ToParam(const Time& v) { return FormatDbTimestamp(v); }
Param ToParam(const Json& v);  // null binds SQL NULL
Param ToParam(const JsonMap& v);  // keys in sorted order; absent binds SQL NULL
inline Param ToParam(const Param& v) { return v; }
template <class T>
Param ToParam(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return ToParam(*v);
}

// A uuid[] parameter ("{a,b}"), for "= ANY($1::uuid[])"; each id once.
Param UUIDArray(const std::vector<boost::uuids::uuid>& ids);

template <class... Args>
Params P(const Args&... args) {
  return Params{ToParam(args)...};
}

}  // namespace pos::db
