/*
 * Converts instants to RFC 3339 and database text and back, and finds the server's time zone. To
 * format, the instant is shifted by the zone's offset and then read as if it were UTC. To parse, a
 * Cursor fills a Civil, RangeProblem checks it, and only then may ToTime convert it. A null zone
 * pointer stands for UTC among the local-time functions.
 */
#include "internal/util/time.hpp"

#include "internal/util/strings.hpp"

#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "internal/util/date_include.hpp"

namespace pos {
namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::nanoseconds;
using std::chrono::seconds;

using util::Cat;

// Digits are collected lowest first and written back in reverse. width is a minimum that leaves
// out the sign: 7 at width 2 gives "07", while 12345 at width 4 stays whole.
void AppendPadded(std::string& out, std::int64_t v, int width) {
  if (v < 0) {
    out.push_back('-');
    v = -v;
  }
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// Wall clock of `t` read as civil time: "YYYY-MM-DD<sep>HH:MM:SS".
// Returns the sub-second remainder in nanoseconds.
std::int64_t AppendCivil(std::string& out, Time t, char sep) {
  // Rounding down, not toward zero, keeps instants before 1970 right: one second before the epoch
  // is 1969-12-31 23:59:59.
  const auto day = floor<days>(t);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{floor<seconds>(t) - day};
  AppendPadded(out, static_cast<int>(ymd.year()), 4);
  out.push_back('-');
  AppendPadded(out, static_cast<unsigned>(ymd.month()), 2);
  out.push_back('-');
  AppendPadded(out, static_cast<unsigned>(ymd.day()), 2);
  out.push_back(sep);
  AppendPadded(out, hms.hours().count(), 2);
  out.push_back(':');
  AppendPadded(out, hms.minutes().count(), 2);
  out.push_back(':');
  AppendPadded(out, hms.seconds().count(), 2);
  // Taken from the floor, so the remainder is 0 to 999,999,999 before 1970 too.
  return (t - floor<seconds>(t)).count();
}

void AppendTrimmedFraction(std::string& out, std::int64_t ns) {
  // Zero must leave here, as the loop below would strip all nine digits and then read the end of
  // an empty string.
  if (ns == 0) return;
  std::string digits;
  // Padding to nine digits keeps leading zeros: 5,000,000 ns becomes ".005" and 120,000,000 ns
  // becomes ".12".
  AppendPadded(digits, ns, 9);
  while (digits.back() == '0') digits.pop_back();
  out.push_back('.');
  out += digits;
}

std::string FormatWithOffset(Time t, seconds offset) {
  std::string out;
  out.reserve(40);
  // The shifted value is not a real instant; it serves only to make the fields read as local clock
  // time.
  const std::int64_t ns = AppendCivil(out, t + offset, 'T');
  AppendTrimmedFraction(out, ns);
  // The offset decides, not the zone: a zone that is at zero on that date also prints Z.
  if (offset == seconds{0}) {
    out.push_back('Z');
    return out;
  }
  // Like Go's RFC3339Nano, seconds of an offset (old LMT zones) are dropped.
  std::int64_t minutes = offset.count() / 60;
  // The sign is written before minutes loses it: -12600 seconds is -210 minutes and prints as
  // "-03:30".
  out.push_back(minutes < 0 ? '-' : '+');
  if (minutes < 0) minutes = -minutes;
  AppendPadded(out, minutes / 60, 2);
  out.push_back(':');
  AppendPadded(out, minutes % 60, 2);
  return out;
}

const date::time_zone* FindZone(std::string_view name) {
  try {
    // An unknown name arrives as an exception and leaves as nullptr. LocalZone reads that as UTC,
    // while FormatRFC3339InZone reports an error.
    return date::locate_zone(name);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

// date::current_zone() looks only at /etc/localtime, so TZ is honoured here
// first, the way the C library and Go read it.
const date::time_zone* LocalZone() {
  if (const char* env = std::getenv("TZ"); env != nullptr) {
    std::string_view name = env;
    // Both prefixes may be present: ":/usr/share/zoneinfo/Europe/Paris" is looked up as
    // "Europe/Paris".
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    constexpr std::string_view kZoneDir = "/usr/share/zoneinfo/";
    if (name.starts_with(kZoneDir)) name.remove_prefix(kZoneDir.size());
    if (name.empty()) return nullptr;  // TZ="" means UTC
    return FindZone(name);             // an unknown name also means UTC
  }
  // /etc/localtime does not change under a running server; resolving it costs a
  // few microseconds per call, which the logger would pay on every line.
  static const date::time_zone* const system_zone = []() -> const date::time_zone* {
    // A failed lookup is remembered too, so the local zone is then UTC whenever TZ is unset.
    try {
      return date::current_zone();
    } catch (const std::runtime_error&) {
      return nullptr;
    }
  }();
  return system_zone;
}

seconds OffsetAt(const date::time_zone* zone, Time t) {
  if (zone == nullptr) return seconds{0};
  // Looked up for the instant being shown, since a zone's offset changes with summer time.
  return zone->get_info(floor<seconds>(t)).offset;
}

// Exact-width field reader for the fixed layouts below.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}

  bool Digits(std::size_t n, int& out) {
    // i_ never exceeds the size, so the subtraction cannot wrap. On failure neither the position
    // nor out changes.
    if (s_.size() - i_ < n) return false;
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const char c = s_[i_ + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i_ += n;
    out = v;
    return true;
  }
  // Moves on only when c matches, so callers can probe for optional parts such as '.' or 'Z'.
  bool Lit(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Up to `max` digits as nanoseconds; `count` gets how many there were.
  std::int64_t Fraction(std::size_t max, std::size_t& count) {
    std::int64_t v = 0;
    count = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      // Digits past max are consumed and counted but not used, which lets the caller refuse the
      // text by count.
      if (count < max) v = v * 10 + (s_[i_] - '0');
      ++count;
      ++i_;
    }
    // Scales to nine places: "5" becomes 500,000,000 and "123456" becomes 123,456,000.
    for (std::size_t k = count; k < 9; ++k) v *= 10;
    return v;
  }
  bool AtEnd() const { return i_ == s_.size(); }
  // The NUL at the end matches neither sign, so callers need no separate end test.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Fields as read from the text. Digits limits their width, but their ranges are unknown until
// RangeProblem has passed them.
struct Civil {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int64_t nanos = 0;
  std::int64_t offset_seconds = 0;  // local minus UTC
};

// "" when the fields make a real instant, else what is out of range.
std::string_view RangeProblem(const Civil& c) {
  if (c.month < 1 || c.month > 12) return "month out of range";
  const std::chrono::year_month_day ymd{std::chrono::year{c.year}, std::chrono::month{static_cast<unsigned>(c.month)},
                                        std::chrono::day{static_cast<unsigned>(c.day)}};
  // The calendar check knows leap years: 2024-02-29 passes and 2023-02-29 does not. The clock
  // fields need no lower bound because Digits cannot yield a negative number.
  if (!ymd.ok()) return "day out of range";
  if (c.hour > 23) return "hour out of range";
  if (c.minute > 59) return "minute out of range";
  if (c.second > 59) return "second out of range";
  return {};
}

Time ToTime(const Civil& c) {
  const std::chrono::year_month_day ymd{std::chrono::year{c.year}, std::chrono::month{static_cast<unsigned>(c.month)},
                                        std::chrono::day{static_cast<unsigned>(c.day)}};
  // Subtracting the offset turns local time into UTC: 12:00 at +02:00 is 10:00 UTC. The date must
  // have passed RangeProblem.
  return Time{std::chrono::sys_days{ymd}} + std::chrono::hours{c.hour} + std::chrono::minutes{c.minute} +
         seconds{c.second} + nanoseconds{c.nanos} - seconds{c.offset_seconds};
}

// Date and clock shared by both layouts; `sep` sits between them.
bool ReadCivil(Cursor& in, char sep, Civil& c) {
  // Stops at the first mismatch and may leave c partly filled, so it is usable only when this
  // returns true.
  return in.Digits(4, c.year) && in.Lit('-') && in.Digits(2, c.month) && in.Lit('-') && in.Digits(2, c.day) &&
         in.Lit(sep) && in.Digits(2, c.hour) && in.Lit(':') && in.Digits(2, c.minute) && in.Lit(':') &&
         in.Digits(2, c.second);
}

}  // namespace

Time Now() { return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now()); }

std::string FormatRFC3339(Time t) { return FormatWithOffset(t, seconds{0}); }

std::string FormatRFC3339Local(Time t) { return FormatWithOffset(t, OffsetAt(LocalZone(), t)); }

Result<std::string> FormatRFC3339InZone(Time t, std::string_view zone_name) {
  const date::time_zone* zone = FindZone(zone_name);
  if (zone == nullptr) return Fail(Cat({"unknown time zone \"", zone_name, "\""}));
  return FormatWithOffset(t, OffsetAt(zone, t));
}

YearMonth LocalYearMonth(Time t) {
  // The month is that of the local date: 23:30 UTC on 31 January is already February in a zone one
  // hour ahead.
  const auto local = floor<seconds>(t) + OffsetAt(LocalZone(), t);
  const date::year_month_day ymd{date::floor<date::days>(local)};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month()))};
}

std::string LocalZoneName() {
  const date::time_zone* zone = LocalZone();
  return zone == nullptr ? std::string("Etc/UTC") : std::string(zone->name());
}

Result<Time> ParseRFC3339(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return Fail(Cat({"parsing time \"", text, "\" as RFC 3339: ", why}));
  };
  Cursor in(text);
  Civil c;
  if (!ReadCivil(in, 'T', c)) return fail("bad layout");
  if (in.Lit('.')) {
    std::size_t count = 0;
    c.nanos = in.Fraction(9, count);
    if (count == 0) return fail("bad layout");
    // Time counts nanoseconds, so a tenth digit is refused, not dropped.
    if (count > 9) return fail("fraction longer than 9 digits");
  }
  if (!in.Lit('Z')) {
    const char sign = in.Peek();
    int oh = 0, om = 0;
    // Peek only looked at the sign; Lit consumes it. Hours, colon and minutes are all required
    // here.
    if ((sign != '+' && sign != '-') || !in.Lit(sign) || !in.Digits(2, oh) || !in.Lit(':') || !in.Digits(2, om)) {
      return fail("bad zone offset");
    }
    if (oh > 23 || om > 59) return fail("zone offset out of range");
    c.offset_seconds = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  }
  if (!in.AtEnd()) return fail("extra text");
  if (auto why = RangeProblem(c); !why.empty()) return fail(why);
  return ToTime(c);
}

std::string FormatDbTimestamp(Time t) {
  // Digits below a microsecond are cut, not rounded: .1234569 is written as .123456. All six
  // digits are written, trailing zeros included.
  const auto micros = floor<std::chrono::microseconds>(t);
  std::string out;
  out.reserve(26);
  AppendCivil(out, micros, ' ');
  out.push_back('.');
  AppendPadded(out, (micros - floor<seconds>(micros)).count(), 6);
  return out;
}

Result<Time> ParseDbTimestamp(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return Fail(Cat({"parsing db timestamp \"", text, "\": ", why}));
  };
  Cursor in(text);
  Civil c;
  if (!ReadCivil(in, ' ', c)) return fail("bad layout");
  if (in.Lit('.')) {
    std::size_t count = 0;
    c.nanos = in.Fraction(9, count);
    if (count == 0 || count > 6) return fail("fraction must have 1 to 6 digits");
  }
  // The offset is optional here, and text without one is taken as UTC.
  const char sign = in.Peek();
  if (sign == '+' || sign == '-') {
    in.Lit(sign);
    int oh = 0, om = 0, os = 0;
    if (!in.Digits(2, oh)) return fail("bad zone offset");
    // Minutes and seconds are each read only after a colon, so "+02", "+05:30" and "+01:02:03" all
    // pass; "+05:30" comes to 19800 seconds.
    if (in.Lit(':') && !in.Digits(2, om)) return fail("bad zone offset");
    if (in.Lit(':') && !in.Digits(2, os)) return fail("bad zone offset");
    if (oh > 23 || om > 59 || os > 59) return fail("zone offset out of range");
    c.offset_seconds = (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60 + os);
  }
  if (!in.AtEnd()) return fail("extra text");
  if (auto why = RangeProblem(c); !why.empty()) return fail(why);
  return ToTime(c);
}

}  // namespace pos
