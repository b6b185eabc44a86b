#include "internal/entities/entity_common.hpp"

#include <array>

namespace pos::entities {

bool IsBusinessType(std::string_view t) {
  static constexpr std::array<std::string_view, 5> kTypes{"restaurant", "cafe", "bar", "fastfood", "retail"};
  for (auto k : kTypes) {
    if (k == t) return true;
  }
  return false;
}

Result<Permissions> Permissions::Scan(const ScanValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return Permissions{db::Json::object()};
  const auto* bytes = std::get_if<std::string>(&v);
  if (!bytes) return Fail("type assertion to []byte failed");
  db::Json j = db::Json::parse(*bytes, nullptr, false);
  if (j.is_discarded()) return Fail("invalid character in permissions JSON");
  if (j.is_null()) j = db::Json::object();
  return Permissions{std::move(j)};
}

}  // namespace pos::entities
