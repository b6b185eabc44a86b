/*
 * Tests a business type by exact, case-sensitive comparison with five names, so "cafe" passes and
 * "Cafe" does not.
 */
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

}  // namespace pos::entities
