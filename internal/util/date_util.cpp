/*
 * Parses day texts strictly and converts them to instants in Jakarta time. Both public single-date
 * functions go through AtJakartaClock, which handles empty text, calls ParseDay for the calendar
 * day, and adds an offset from midnight before converting with the zone. The range function
 * combines the two and stops at the first failure.
 */
#include "internal/util/date_util.hpp"

#include "internal/util/strings.hpp"

#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "internal/util/date_include.hpp"

namespace pos::util {
namespace {

// Used only as wording in error messages; the parsing itself is driven by kElements.
constexpr std::string_view kLayout = "02-01-2006";  // day-month-year, zero padded

using util::Cat;

std::string Quote(std::string_view s) { return Cat({"\"", s, "\""}); }

// For "5-03-2024" this reads: parsing time "5-03-2024" as "02-01-2006": cannot parse "5-03-2024"
// as "02".
Error ParseError(std::string_view text, std::string_view rest, std::string_view element) {
  return Error(Cat({"parsing time ", Quote(text), " as ", Quote(kLayout), ": cannot parse ", Quote(rest), " as ",
                    Quote(element)}));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one numeric element: the whole run of digits must be exactly `width`
// long, so "5-03-2024" and "2024-03-05" fail on the day element.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t width, unsigned& out) {
  std::size_t end = pos;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // pos and out are still untouched here, so the caller can quote the rest of the text from where
  // the element began.
  if (end - pos != width) return false;
  unsigned v = 0;
  for (std::size_t k = pos; k < end; ++k) v = v * 10 + static_cast<unsigned>(text[k] - '0');
  pos = end;
  out = v;
  return true;
}

Result<date::local_days> ParseDay(std::string_view text) {
  struct Element {
    std::string_view layout;
    std::size_t width;
  };
  // The order fixes the indexes used below: values[0] is the day, values[1] the month, values[2]
  // the year.
  static constexpr Element kElements[] = {{"02", 2}, {"01", 2}, {"2006", 4}};
  unsigned values[3] = {};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      // pos never passes the end, so substr gives an empty rest for a text that stops early, such
      // as "05".
      if (pos >= text.size() || text[pos] != '-') return std::unexpected(ParseError(text, text.substr(pos), "-"));
      ++pos;
    }
    if (!ReadNumber(text, pos, kElements[i].width, values[i])) {
      return std::unexpected(ParseError(text, text.substr(pos), kElements[i].layout));
    }
  }
  if (pos != text.size()) {
    return Fail(Cat({"parsing time ", Quote(text), ": extra text: ", Quote(text.substr(pos))}));
  }
  const date::year_month_day ymd{date::year{static_cast<int>(values[2])}, date::month{values[1]}, date::day{values[0]}};
  // Checked before the full date so that "31-13-2024" is blamed on the month. "30-02-2024" has a
  // valid month and fails on the next check, while "29-02-2024" passes because 2024 is a leap
  // year.
  if (!ymd.month().ok()) return Fail(Cat({"parsing time ", Quote(text), ": month out of range"}));
  if (!ymd.ok()) return Fail(Cat({"parsing time ", Quote(text), ": day out of range"}));
  return date::local_days{ymd};
}

Result<const date::time_zone*> Jakarta() {
  try {
    // Looked up once and reused. If locate_zone throws, the static stays uninitialized and the
    // next call tries again.
    static const date::time_zone* zone = date::locate_zone("Asia/Jakarta");
    return zone;
  } catch (const std::runtime_error& e) {
    return Fail(Cat({"loading time zone Asia/Jakarta: ", e.what()}));
  }
}

Result<std::optional<Time>> AtJakartaClock(std::string_view text, std::chrono::nanoseconds since_midnight) {
  if (text.empty()) return std::optional<Time>{};
  auto day = ParseDay(text);
  if (!day) return std::unexpected(day.error());
  auto zone = Jakarta();
  if (!zone) return std::unexpected(zone.error());
  // Jakarta has had no DST for decades; `earliest` only matters for old transitions.
  const auto local = date::local_time<std::chrono::nanoseconds>{*day} + since_midnight;
  return std::optional<Time>{(*zone)->to_sys(local, date::choose::earliest)};
}

}  // namespace

Result<std::optional<Time>> ParseDateToJakartaTime(std::string_view text) {
  return AtJakartaClock(text, std::chrono::nanoseconds{0});
}

Result<std::optional<Time>> ParseDateToJakartaTimeEndOfDay(std::string_view text) {
  // One nanosecond short of 24 hours, for an inclusive end. Jakarta is UTC+7, so "01-03-2024" ends
  // at 16:59:59.999999999 UTC that day, and its start lies at 17:00 UTC on 29 February.
  return AtJakartaClock(text, std::chrono::days{1} - std::chrono::nanoseconds{1});
}

Result<std::pair<std::optional<Time>, std::optional<Time>>> ParseDateRangeToJakartaTime(std::string_view from,
                                                                                        std::string_view to) {
  std::pair<std::optional<Time>, std::optional<Time>> range;
  if (!from.empty()) {
    auto start = ParseDateToJakartaTime(from);
    if (!start) return std::unexpected(start.error());
    range.first = *start;
  }
  if (!to.empty()) {
    auto end = ParseDateToJakartaTimeEndOfDay(to);
    if (!end) return std::unexpected(end.error());
    range.second = *end;
  }
  return range;
}

}  // namespace pos::util
