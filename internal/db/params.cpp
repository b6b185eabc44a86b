#include "internal/db/params.hpp"

#include <fmt/format.h>

#include <boost/uuid/uuid_hash.hpp>

#include <unordered_set>

#include "internal/util/json_read.hpp"

namespace pos::db {

Param UUIDArray(const std::vector<boost::uuids::uuid>& ids) {
  // A page of products names its one category fifty times; the server need
  // not parse and probe the same id again.
  std::unordered_set<boost::uuids::uuid, boost::hash<boost::uuids::uuid>> seen;
  seen.reserve(ids.size());
  std::string out = "{";
  out.reserve(2 + ids.size() * 37);
  for (const auto& id : ids) {
    if (!seen.insert(id).second) continue;
    if (out.size() > 1) out += ',';
    out += util::ToString(id);
  }
  out += '}';
  return out;
}

Param ToParam(double v) { return fmt::format("{}", v); }

Param ToParam(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v.dump();
}

Result<JsonMap> JsonMap::Scan(const ScanValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return JsonMap{Json::object()};
  const auto* bytes = std::get_if<std::string>(&v);
  if (!bytes) return Fail("type assertion to []byte failed");
  auto j = util::ReadJson(*bytes);
  if (!j) return Fail("invalid JSON in map column");
  if (!j->is_null() && !j->is_object()) return Fail("JSON in map column is not an object");
  return JsonMap{std::move(*j)};
}

Param ToParam(const JsonMap& v) {
  if (v.value.is_null()) return std::nullopt;
  // The plain json type keeps object keys sorted.
  return nlohmann::json(v.value).dump();
}

}  // namespace pos::db
