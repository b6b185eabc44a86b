#pragma once
// Paging values of list queries as 64-bit whole numbers, so a page or limit past
// the range of int is still the number sent (then checked or paged as such)
// rather than silently becoming the default. The lists differ in what they do
// with a value that is not a whole number; each names its rule as options here.
#include <cstdint>
#include <optional>
#include <string_view>

#include "internal/router/binding.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/paging.hpp"

namespace pos::handler {

struct PagingOptions {
  std::int64_t page = 1;  // defaults when absent
  std::int64_t limit = 10;
  enum class OnBad {
    KeepDefault,  // a value that is not a whole number is ignored
    Refuse,       // ... refuses the request; so does a present but empty value
  } on_bad = OnBad::KeepDefault;
  // KeepDefault only: whole numbers outside these bounds are ignored as well.
  std::optional<std::int64_t> accept_min;
  std::optional<std::int64_t> accept_max;
  // KeepDefault only: an upper bound of the limit alone.
  std::optional<std::int64_t> limit_accept_max;
  // Lists that cut rather than refuse: page 0 or less becomes 1, limit 0 or
  // less the default, a limit above 100 becomes 100 (util::ClampPaging). The
  // cut values are the ones paged and answered.
  bool cut = false;
};

struct PagingQuery {
  std::int64_t page = 1;
  std::int64_t limit = 10;
  // Refuse only: the first key ("page", then "limit") that is not a whole number.
  std::optional<std::string_view> bad_key;
};

inline PagingQuery ReadPaging(const router::Context& c, const PagingOptions& o = {}) {
  PagingQuery q{o.page, o.limit, std::nullopt};
  auto read = [&](std::string_view key, std::int64_t& out) {
    if (o.on_bad == PagingOptions::OnBad::Refuse) {
      const auto raw = c.Query(key);
      if (!raw) return;
      auto v = router::ParseWhole(*raw);
      if (!v) {
        if (!q.bad_key) q.bad_key = key;
        return;
      }
      out = *v;
      return;
    }
    const auto text = router::QueryText(c, key);
    if (!text) return;
    auto v = router::ParseWhole(*text);
    if (!v) return;
    if ((o.accept_min && *v < *o.accept_min) || (o.accept_max && *v > *o.accept_max)) return;
    out = *v;
  };
  read("page", q.page);
  const std::int64_t limit = q.limit;
  read("limit", q.limit);
  if (o.limit_accept_max && q.limit > *o.limit_accept_max) q.limit = limit;
  if (o.cut) {
    const auto cut = util::ClampPaging(q.page, q.limit, o.limit);
    q.page = cut.page;
    q.limit = cut.limit;
  }
  return q;
}

}  // namespace pos::handler
