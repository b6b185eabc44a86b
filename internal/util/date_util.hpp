#pragma once
// Report filters arrive as "DD-MM-YYYY" calendar dates meant in Jakarta time; a
// date becomes the instant its Jakarta day starts (or ends).
#include <optional>
#include <string_view>
#include <utility>

#include "internal/util/error.hpp"
#include "internal/util/time.hpp"

namespace pos::util {

// "" -> no point. Otherwise exactly "DD-MM-YYYY" -> 00:00:00.000000000 that day in Asia/Jakarta.
Result<std::optional<Time>> ParseDateToJakartaTime(std::string_view text);

// As above, but 23:59:59.999999999 that day in Asia/Jakarta.
Result<std::optional<Time>> ParseDateToJakartaTimeEndOfDay(std::string_view text);

// `from` as start of day, then `to` as end of day; the first error wins.
Result<std::pair<std::optional<Time>, std::optional<Time>>> ParseDateRangeToJakartaTime(std::string_view from,
                                                                                        std::string_view to);

}  // namespace pos::util
