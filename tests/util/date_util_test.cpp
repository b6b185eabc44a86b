/*
 * Checks how day-first date texts turn into UTC instants that bound a day in Jakarta. The tables
 * cover the start and end of a single day, a range with either side left out, and the exact error
 * texts. Results have two levels: the outer one says whether the text was acceptable, the inner
 * optional whether a date was given at all. Expected instants are built with Utc(), independently
 * of the parser under test.
 */
#include "internal/util/date_util.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pos::util {
namespace {

using namespace std::chrono;

// Builds midnight UTC of the date and adds the time of day. Utc(2024, 3, 4, 17) is 17:00 UTC on 4
// March, which is 00:00 on 5 March in Jakarta.
Time Utc(int y, unsigned mo, unsigned d, int h, int mi = 0, int s = 0, std::int64_t ns = 0) {
  return Time{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s} + nanoseconds{ns};
}

TEST(ParseDateToJakartaTime, StartAndEndOfTheJakartaDay) {
  struct Case {
    const char* text;
    Time start;
    Time end;
  };
  // Jakarta is seven hours ahead of UTC all year, so a day starts at 17:00 UTC on the date before
  // and ends one nanosecond before the next start. The rows also cross a year boundary and a leap
  // day.
  const Case cases[] = {
      {"05-03-2024", Utc(2024, 3, 4, 17), Utc(2024, 3, 5, 16, 59, 59, 999'999'999)},
      {"01-01-2024", Utc(2023, 12, 31, 17), Utc(2024, 1, 1, 16, 59, 59, 999'999'999)},
      {"29-02-2024", Utc(2024, 2, 28, 17), Utc(2024, 2, 29, 16, 59, 59, 999'999'999)},
      {"31-12-2023", Utc(2023, 12, 30, 17), Utc(2023, 12, 31, 16, 59, 59, 999'999'999)},
  };
  for (const auto& c : cases) {
    auto start = ParseDateToJakartaTime(c.text);
    ASSERT_TRUE(start.has_value()) << c.text << ": " << start.error().message();
    ASSERT_TRUE(start->has_value()) << c.text;
    // The first dereference opens the result, the second the optional; the two asserts above make
    // both valid.
    EXPECT_EQ(**start, c.start) << c.text;

    auto end = ParseDateToJakartaTimeEndOfDay(c.text);
    ASSERT_TRUE(end.has_value()) << c.text << ": " << end.error().message();
    ASSERT_TRUE(end->has_value()) << c.text;
    EXPECT_EQ(**end, c.end) << c.text;
  }
}

// Empty text means that no date was given: it succeeds with an empty optional, unlike malformed
// text, which is an error.
TEST(ParseDateToJakartaTime, EmptyTextIsNoPoint) {
  auto start = ParseDateToJakartaTime("");
  ASSERT_TRUE(start.has_value());
  EXPECT_FALSE(start->has_value());
  auto end = ParseDateToJakartaTimeEndOfDay("");
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
}

TEST(ParseDateToJakartaTime, RejectsOtherLayouts) {
  struct Case {
    const char* text;
    const char* want;
  };
  // In the layout, 02 stands for the day, 01 for the month and 2006 for the year. The last quoted
  // pair is the unread text and the element expected there: "05-3-2024" has its "05-" consumed, so
  // "3-2024" fails against "01". Text with the right shape but an impossible day or month gets the
  // shorter range message, without the layout.
  const Case cases[] = {
      {"2024-03-05", R"(parsing time "2024-03-05" as "02-01-2006": cannot parse "2024-03-05" as "02")"},
      {"5-03-2024", R"(parsing time "5-03-2024" as "02-01-2006": cannot parse "5-03-2024" as "02")"},
      {"05-3-2024", R"(parsing time "05-3-2024" as "02-01-2006": cannot parse "3-2024" as "01")"},
      {"05-03-24", R"(parsing time "05-03-24" as "02-01-2006": cannot parse "24" as "2006")"},
      {"05/03/2024", R"(parsing time "05/03/2024" as "02-01-2006": cannot parse "/03/2024" as "-")"},
      {"05-03", R"(parsing time "05-03" as "02-01-2006": cannot parse "" as "-")"},
      {" 05-03-2024", R"(parsing time " 05-03-2024" as "02-01-2006": cannot parse " 05-03-2024" as "02")"},
      {"05-03-2024 ", R"(parsing time "05-03-2024 ": extra text: " ")"},
      {"05-03-2024T00:00", R"(parsing time "05-03-2024T00:00": extra text: "T00:00")"},
      {"31-02-2024", R"(parsing time "31-02-2024": day out of range)"},
      {"29-02-2023", R"(parsing time "29-02-2023": day out of range)"},
      {"00-03-2024", R"(parsing time "00-03-2024": day out of range)"},
      {"05-13-2024", R"(parsing time "05-13-2024": month out of range)"},
      {"05-00-2024", R"(parsing time "05-00-2024": month out of range)"},
  };
  for (const auto& c : cases) {
    auto start = ParseDateToJakartaTime(c.text);
    ASSERT_FALSE(start.has_value()) << c.text;
    EXPECT_EQ(start.error().message(), c.want);
    // The end-of-day variant must refuse the same texts with the same messages.
    auto end = ParseDateToJakartaTimeEndOfDay(c.text);
    ASSERT_FALSE(end.has_value()) << c.text;
    EXPECT_EQ(end.error().message(), c.want);
  }
}

TEST(ParseDateRangeToJakartaTime, ParsesEachSideWhenGiven) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<Time> start;
    std::optional<Time> end;
  };
  // The from-date maps to the start of its day and the to-date to the end of its day, so equal
  // dates still span a full day. An empty side stays open and does not affect the other.
  const Case cases[] = {
      {"01-03-2024", "31-03-2024", Utc(2024, 2, 29, 17), Utc(2024, 3, 31, 16, 59, 59, 999'999'999)},
      {"01-03-2024", "", Utc(2024, 2, 29, 17), std::nullopt},
      {"", "31-03-2024", std::nullopt, Utc(2024, 3, 31, 16, 59, 59, 999'999'999)},
      {"", "", std::nullopt, std::nullopt},
      {"05-03-2024", "05-03-2024", Utc(2024, 3, 4, 17), Utc(2024, 3, 5, 16, 59, 59, 999'999'999)},
  };
  for (const auto& c : cases) {
    auto got = ParseDateRangeToJakartaTime(c.from, c.to);
    ASSERT_TRUE(got.has_value()) << c.from << " .. " << c.to << ": " << got.error().message();
    // Comparing optionals checks presence and value together: nullopt equals only nullopt.
    EXPECT_EQ(got->first, c.start) << c.from;
    EXPECT_EQ(got->second, c.end) << c.to;
  }
}

TEST(ParseDateRangeToJakartaTime, ReportsTheFirstBadSide) {
  struct Case {
    const char* from;
    const char* to;
    const char* want;
  };
  // The second and third rows show that a good or empty from-text lets the to-text's error
  // through.
  const Case cases[] = {
      // A bad from-text wins even when the to-text is bad too.
      {"2024-03-01", "31-02-2024", R"(parsing time "2024-03-01" as "02-01-2006": cannot parse "2024-03-01" as "02")"},
      {"01-03-2024", "31-02-2024", R"(parsing time "31-02-2024": day out of range)"},
      {"", "2024-03-31", R"(parsing time "2024-03-31" as "02-01-2006": cannot parse "2024-03-31" as "02")"},
  };
  for (const auto& c : cases) {
    auto got = ParseDateRangeToJakartaTime(c.from, c.to);
    ASSERT_FALSE(got.has_value()) << c.from << " .. " << c.to;
    EXPECT_EQ(got.error().message(), c.want);
  }
}

}  // namespace
}  // namespace pos::util
