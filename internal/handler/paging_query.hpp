#pragma once
// Paging values of list queries as 64-bit whole numbers, so a page or limit past
// the range of int is still the number sent (then checked or paged as such)
// rather than silently becoming the default.
#include <charconv>
#include <cstdint>
#include <string_view>

#include "internal/router/binding.hpp"
#include "internal/router/http_context.hpp"

namespace pos::handler {

// An optional sign and decimal digits replace the fallback; anything else
// ("x", "1.5", values past 64 bits) leaves it.
inline std::int64_t QueryWholeOr(const router::Context& c, std::string_view key, std::int64_t fallback) {
  const auto text = router::QueryText(c, key);
  if (!text) return fallback;
  std::string_view s = *text;
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return fallback;
  }
  std::int64_t out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return fallback;
  return out;
}

}  // namespace pos::handler
