/*
 * Checks the conversions between Time, a nanosecond UTC instant, and its text forms: RFC 3339 in
 * UTC, in a named zone and in the process zone, and the database timestamp format. Most tests are
 * tables of inputs with expected text or instants built by At(). Round trips then join each
 * formatter with its parser. Tests that depend on the process zone change TZ through ScopedTz,
 * which affects the whole process and is undone at the end of the scope.
 */
#include "internal/util/time.hpp"

#include "internal/util/date_include.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pos {
namespace {

using namespace std::chrono;

// Treats the fields as UTC, with ns added on top: At(2024, 3, 4, 17, 0, 0, 1) is one nanosecond
// after 17:00.
Time At(int y, unsigned mo, unsigned d, int h, int mi, int s, std::int64_t ns = 0) {
  return Time{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

// Sets TZ (nullptr: unsets it) for one test and puts the previous value back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* zone) {
    // Copies the old value before TZ is changed, because setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (zone != nullptr) {
      setenv("TZ", zone, 1);
    } else {
      unsetenv("TZ");
    }
    // Makes the C library read the new TZ now.
    tzset();
  }
  ~ScopedTz() {
    // An empty optional means TZ was unset. It must be unset again, since an empty TZ means UTC
    // and not the system zone.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore TZ a second time, at the end of its own lifetime.
  ScopedTz(const ScopedTz&) = delete;
  ScopedTz& operator=(const ScopedTz&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(FormatRFC3339, TrimsTheFraction) {
  struct Case {
    Time t;
    const char* want;
  };
  // Trailing zeros go but leading ones stay: 14'739'372 ns prints as .014739372 and 100 ns as
  // .0000001. A whole second has no fraction at all. Half a second before the epoch is second 59
  // of the previous minute plus .5, not a negative fraction.
  const Case cases[] = {
      {At(2024, 3, 4, 17, 0, 0), "2024-03-04T17:00:00Z"},
      {At(2024, 3, 4, 17, 0, 0, 123'000'000), "2024-03-04T17:00:00.123Z"},
      {At(2024, 3, 4, 17, 0, 0, 1), "2024-03-04T17:00:00.000000001Z"},
      {At(2024, 3, 4, 17, 0, 0, 100), "2024-03-04T17:00:00.0000001Z"},
      {At(2024, 3, 4, 17, 0, 8, 14'739'372), "2024-03-04T17:00:08.014739372Z"},
      {At(2024, 12, 31, 23, 59, 59, 999'999'999), "2024-12-31T23:59:59.999999999Z"},
      {Time{} - milliseconds{500}, "1969-12-31T23:59:59.5Z"},
      {Time{}, "1970-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRFC3339(c.t), c.want);
}

TEST(ParseRFC3339, AcceptsZuluOffsetsAndFractions) {
  struct Case {
    const char* text;
    Time want;
  };
  // The offset is subtracted to reach UTC: 00:00 at +07:00 is 17:00 on the day before, and 13:30
  // at -03:30 is 17:00 on the same day.
  const Case cases[] = {
      {"2024-03-04T17:00:00Z", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-05T00:00:00+07:00", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04T13:30:00-03:30", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04T17:00:00+00:00", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04T17:00:00.5Z", At(2024, 3, 4, 17, 0, 0, 500'000'000)},
      {"2024-03-04T17:00:00.000000001Z", At(2024, 3, 4, 17, 0, 0, 1)},
      {"2024-03-05T00:00:00.123456789+07:00", At(2024, 3, 4, 17, 0, 0, 123'456'789)},
      {"2024-02-29T23:59:59Z", At(2024, 2, 29, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    auto got = ParseRFC3339(c.text);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseRFC3339, RejectsMalformedText) {
  // Fields must have their full width, the offset needs its colon and minutes, and nothing may
  // follow the zone. Second 60 is refused, so leap seconds cannot be read.
  const char* cases[] = {
      "",
      "2024-03-04",
      "2024-03-04 17:00:00Z",            // space instead of T
      "2024-03-04T17:00:00",             // no zone
      "2024-03-04T17:00:00z",            // lower-case zulu
      "2024-03-04T17:00:00.Z",           // dot without digits
      "2024-03-04T17:00:00.1234567891Z", // ten digits
      "2024-03-04T17:00:00+0700",
      "2024-03-04T17:00:00+07",
      "2024-03-04T17:00:00Z ",
      "2024-3-04T17:00:00Z",
      "2023-02-29T00:00:00Z",
      "2024-13-01T00:00:00Z",
      "2024-03-04T24:00:00Z",
      "2024-03-04T23:60:00Z",
      "2024-03-04T23:59:60Z",
      "2024-03-04T17:00:00+24:00",
  };
  for (const char* text : cases) {
    auto got = ParseRFC3339(text);
    EXPECT_FALSE(got.has_value()) << text;
  }
  EXPECT_EQ(ParseRFC3339("2023-02-29T00:00:00Z").error().message(),
            "parsing time \"2023-02-29T00:00:00Z\" as RFC 3339: day out of range");
}

TEST(ParseRFC3339, RoundTripsFormattedTimes) {
  // The last value lies one nanosecond before the epoch, so a negative count must survive the trip
  // too.
  for (Time t : {At(2024, 3, 4, 17, 0, 0), At(2024, 3, 4, 17, 0, 0, 1), At(1999, 12, 31, 23, 59, 59, 990'000'000),
                 Time{} - nanoseconds{1}}) {
    auto back = ParseRFC3339(FormatRFC3339(t));
    ASSERT_TRUE(back.has_value()) << FormatRFC3339(t);
    EXPECT_EQ(*back, t);
  }
}

TEST(FormatRFC3339InZone, WritesTheOffsetOrZ) {
  struct Case {
    Time t;
    const char* zone;
    const char* want;
  };
  // The offset is the one in force at the given instant: New York prints -05:00 in January and
  // -04:00 in July. Kolkata covers an offset that is not a whole hour.
  const Case cases[] = {
      {At(2024, 3, 4, 17, 0, 0, 500'000'000), "Asia/Jakarta", "2024-03-05T00:00:00.5+07:00"},
      {At(2024, 1, 15, 12, 0, 0), "America/New_York", "2024-01-15T07:00:00-05:00"},
      {At(2024, 7, 15, 12, 0, 0), "America/New_York", "2024-07-15T08:00:00-04:00"},
      {At(2024, 3, 4, 17, 0, 0), "Asia/Kolkata", "2024-03-04T22:30:00+05:30"},
      {At(2024, 1, 15, 12, 0, 0), "Europe/London", "2024-01-15T12:00:00Z"},  // zero offset, not UTC
      {At(2024, 7, 15, 12, 0, 0), "Europe/London", "2024-07-15T13:00:00+01:00"},
      {At(2024, 3, 4, 17, 0, 0), "Etc/UTC", "2024-03-04T17:00:00Z"},
  };
  for (const auto& c : cases) {
    auto got = FormatRFC3339InZone(c.t, c.zone);
    ASSERT_TRUE(got.has_value()) << c.zone;
    EXPECT_EQ(*got, c.want) << c.zone;
  }
  // An explicitly named zone that does not exist is an error, with no fallback to UTC.
  auto unknown = FormatRFC3339InZone(At(2024, 3, 4, 17, 0, 0), "Mars/Olympus_Mons");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(), "unknown time zone \"Mars/Olympus_Mons\"");
}

TEST(FormatRFC3339Local, FollowsTheTzEnvironment) {
  const Time t = At(2024, 1, 15, 12, 0, 0, 250'000'000);
  struct Case {
    const char* tz;
    const char* want;
    const char* zone_name;
  };
  // The zone name is cleaned before use: a leading colon and the /usr/share/zoneinfo/ directory
  // are both dropped from what LocalZoneName() reports.
  const Case cases[] = {
      {"America/New_York", "2024-01-15T07:00:00.25-05:00", "America/New_York"},
      {":Asia/Jakarta", "2024-01-15T19:00:00.25+07:00", "Asia/Jakarta"},
      {"/usr/share/zoneinfo/Asia/Kolkata", "2024-01-15T17:30:00.25+05:30", "Asia/Kolkata"},
      {"Etc/UTC", "2024-01-15T12:00:00.25Z", "Etc/UTC"},
      {"", "2024-01-15T12:00:00.25Z", "Etc/UTC"},               // empty TZ is UTC
      {"No/Such_Zone", "2024-01-15T12:00:00.25Z", "Etc/UTC"},   // unknown TZ falls back to UTC
  };
  for (const auto& c : cases) {
    // TZ changes on each pass within one process, so a zone remembered from the New York row would
    // fail the Jakarta row.
    ScopedTz tz(c.tz);
    EXPECT_EQ(FormatRFC3339Local(t), c.want) << c.tz;
    EXPECT_EQ(LocalZoneName(), c.zone_name) << c.tz;
  }
}

TEST(FormatRFC3339Local, WithoutTzUsesTheSystemZone) {
  // An unset TZ selects the system's zone, whereas the empty TZ in the table above gives UTC.
  ScopedTz tz(nullptr);
  const std::string system_zone(date::current_zone()->name());
  EXPECT_EQ(LocalZoneName(), system_zone);
  const Time t = At(2024, 1, 15, 12, 0, 0);
  // The expected text comes from the named-zone formatter, so the test holds whatever zone the
  // machine is set to.
  EXPECT_EQ(FormatRFC3339Local(t), *FormatRFC3339InZone(t, system_zone));
}

TEST(FormatDbTimestamp, WritesMicrosecondsTruncated) {
  struct Case {
    Time t;
    const char* want;
  };
  // Six digits are written even when they are zero, and the rest is cut, not rounded: 999 ns gives
  // .000000. One nanosecond before the epoch becomes .999999 of the previous second.
  const Case cases[] = {
      {At(2024, 3, 4, 17, 0, 0), "2024-03-04 17:00:00.000000"},
      {At(2024, 3, 4, 17, 0, 0, 123'456'789), "2024-03-04 17:00:00.123456"},
      {At(2024, 3, 4, 17, 0, 0, 999), "2024-03-04 17:00:00.000000"},
      {At(2024, 12, 31, 23, 59, 59, 999'999'999), "2024-12-31 23:59:59.999999"},
      {Time{} - nanoseconds{1}, "1969-12-31 23:59:59.999999"},  // truncates toward the past
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDbTimestamp(c.t), c.want);
}

TEST(ParseDbTimestamp, ReadsPostgresOutput) {
  struct Case {
    const char* text;
    Time want;
  };
  // Text without an offset is read as UTC. Offsets may be hours alone, as in +07, or carry minutes
  // or seconds. In the last row 07:07:12 minus the offset 07:07:12 is midnight UTC.
  const Case cases[] = {
      {"2024-03-04 17:00:00", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04 17:00:00.5", At(2024, 3, 4, 17, 0, 0, 500'000'000)},
      {"2024-03-04 17:00:00.123456", At(2024, 3, 4, 17, 0, 0, 123'456'000)},
      {"2024-03-05 00:00:00+07", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04 22:30:00.25+05:30", At(2024, 3, 4, 17, 0, 0, 250'000'000)},
      {"2024-03-04 14:00:00-03", At(2024, 3, 4, 17, 0, 0)},
      {"2024-03-04 17:00:00+00", At(2024, 3, 4, 17, 0, 0)},
      {"1900-01-01 07:07:12+07:07:12", At(1900, 1, 1, 0, 0, 0)},  // LMT offsets carry seconds
  };
  for (const auto& c : cases) {
    auto got = ParseDbTimestamp(c.text);
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseDbTimestamp, RejectsOtherText) {
  // The separator must be a space and the offset hour two digits. Z, an era suffix and the special
  // value infinity are refused, as is a seventh fraction digit.
  const char* cases[] = {
      "",
      "2024-03-04",
      "2024-03-04T17:00:00",
      "2024-03-04 17:00:00.",
      "2024-03-04 17:00:00.1234567",
      "2024-03-04 17:00:00+7",
      "2024-03-04 17:00:00+07:",
      "2024-03-04 17:00:00Z",
      "2024-03-04 17:00:00 BC",
      "2023-02-29 00:00:00",
      "infinity",
  };
  for (const char* text : cases) EXPECT_FALSE(ParseDbTimestamp(text).has_value()) << text;
  EXPECT_EQ(ParseDbTimestamp("2024-03-04 17:00:00.1234567").error().message(),
            "parsing db timestamp \"2024-03-04 17:00:00.1234567\": fraction must have 1 to 6 digits");
}

TEST(DbTimestamp, RoundTripsAtMicrosecondPrecision) {
  for (Time t : {At(2024, 3, 4, 17, 0, 0), At(2024, 3, 4, 17, 0, 0, 123'456'789), Time{} - nanoseconds{1}}) {
    auto back = ParseDbTimestamp(FormatDbTimestamp(t));
    ASSERT_TRUE(back.has_value()) << FormatDbTimestamp(t);
    // The format drops what is below a microsecond, so 123'456'789 ns returns as 123'456'000.
    // floor is needed for the instant before the epoch: duration_cast would turn -1 ns into 0,
    // while the text holds -1 microsecond.
    EXPECT_EQ(*back, floor<microseconds>(t));
  }
}

// The database text is UTC whatever zone the process runs in.
TEST(DbTimestamp, IgnoresTheProcessTimeZone) {
  // New York is four hours behind UTC in July, so a zone leak would show as 08:00 instead of
  // 12:00. The last check confirms that this TZ is really in force.
  ScopedTz tz("America/New_York");
  const Time t = At(2024, 7, 15, 12, 0, 0, 250'000'000);
  EXPECT_EQ(FormatDbTimestamp(t), "2024-07-15 12:00:00.250000");
  auto back = ParseDbTimestamp("2024-07-15 12:00:00.25");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, t);
  EXPECT_EQ(FormatRFC3339(t), "2024-07-15T12:00:00.25Z");
  EXPECT_EQ(FormatRFC3339Local(t), "2024-07-15T08:00:00.25-04:00");
}

TEST(Now, ReadsTheSystemClock) {
  // Two direct readings bracket the call. The comparisons allow equality because consecutive
  // readings may be the same.
  const auto before = system_clock::now();
  const Time now = Now();
  const auto after = system_clock::now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace pos
