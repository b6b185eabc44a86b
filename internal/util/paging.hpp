#pragma once
// The shared paging rule: a page of `limit` rows starts at limit × (page − 1).
#include <cstdint>
#include <limits>

namespace pos::util {

// Kept within 64 bits, the range the statement binds; pages that far out are empty anyway.
inline std::int64_t PageOffset(std::int64_t page, std::int64_t limit) {
  if (page <= 1 || limit <= 0) return 0;
  if (page - 1 > std::numeric_limits<std::int64_t>::max() / limit) return std::numeric_limits<std::int64_t>::max();
  return (page - 1) * limit;
}

}  // namespace pos::util

namespace pos::util {

// The cut some lists apply after reading: page 0 or less becomes 1, limit 0 or
// less the default, a limit above the maximum the maximum.
struct ClampedPaging {
  std::int64_t page;
  std::int64_t limit;
};
inline ClampedPaging ClampPaging(std::int64_t page, std::int64_t limit, std::int64_t default_limit = 10,
                                 std::int64_t max_limit = 100) {
  if (page <= 0) page = 1;
  if (limit <= 0) limit = default_limit;
  if (limit > max_limit) limit = max_limit;
  return {page, limit};
}

// ⌈total ÷ limit⌉, 0 when there are no rows (or no limit).
inline std::int64_t TotalPages(std::int64_t total, std::int64_t limit) {
  if (total <= 0 || limit <= 0) return 0;
  return total / limit + (total % limit != 0 ? 1 : 0);
}

}  // namespace pos::util
