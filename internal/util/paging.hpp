#pragma once
// The shared paging rule: a page of `limit` rows starts at limit × (page − 1).
#include <cstdint>
#include <limits>

namespace pos::util {

// Kept within the range the statement binds; pages that far out are empty anyway.
inline int PageOffset(std::int64_t page, int limit) {
  if (page <= 1 || limit <= 0) return 0;
  if (page - 1 > std::numeric_limits<int>::max() / limit) return std::numeric_limits<int>::max();
  return static_cast<int>((page - 1) * limit);
}

}  // namespace pos::util
