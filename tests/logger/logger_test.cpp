/*
 * Checks the logger from its settings to the finished line. Setup fixes level and format for the
 * whole process, entries and context loggers build lines from fields, and LogCapture collects
 * those lines so that tests can parse them. Because the settings are shared, tests that need
 * particular ones call Setup first, and the fixture puts info and text back afterwards. One test
 * reads the real standard output instead, to see whether lines from several threads stay whole.
 */
#include "internal/logger/logger.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <thread>

#include "internal/appcontext/context.hpp"
#include "tests/support/test_server.hpp"

namespace pos::logger {
namespace {

using pos::testing::LogCapture;
using Json = nlohmann::ordered_json;

class LoggerTest : public ::testing::Test {
 protected:
  // Without this reset, the level and format of one test would leak into the next.
  // ContextLoggerTextLinesCarryTheFieldsToo calls no Setup and depends on it when it runs after a
  // JSON test.
  void TearDown() override { ASSERT_TRUE(logger::Setup("info", "text").has_value()); }
  static Json Parse(const std::string& line) { return Json::parse(line); }
};

TEST_F(LoggerTest, LevelNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    Level level;
  } cases[] = {
      {"panic", Level::Panic}, {"fatal", Level::Fatal}, {"error", Level::Error}, {"warn", Level::Warn},
      {"warning", Level::Warn}, {"WARNING", Level::Warn}, {"info", Level::Info}, {"INFO", Level::Info},
      {"Debug", Level::Debug}, {"trace", Level::Trace},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = ParseLevel(c.name);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(*l, c.level);
  }
}

TEST_F(LoggerTest, EmptyAndUnknownLevelsAreRefusedNamingTheValue) {
  // The entry " info" shows that names are not trimmed. An empty name is an error too and does not
  // select a default level.
  for (std::string name : {"", "verbose", "information", " info"}) {
    SCOPED_TRACE("\"" + name + "\"");
    auto st = logger::Setup(name, "text");
    ASSERT_FALSE(st.has_value());
    // The value is expected in quotes, so even the empty name is visible in the message, as "".
    EXPECT_NE(st.error().message().find("\"" + name + "\""), std::string::npos) << st.error().message();
  }
}

TEST_F(LoggerTest, LinesBelowTheLevelAreDropped) {
  struct Case {
    const char* level;
    std::vector<std::string> kept;  // of error, warn, info, debug
  } cases[] = {
      {"error", {"e"}},
      {"warning", {"e", "w"}},
      {"INFO", {"e", "w", "i"}},
      {"debug", {"e", "w", "i", "d"}},
      {"panic", {}},
  };
  // A level keeps itself and everything more severe: "warning" lets e and w through. "panic" is
  // more severe than error, so nothing is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(logger::Setup(c.level, "json").has_value());
    LogCapture logs;
    Entry e;
    e.Error("e");
    e.Warn("w");
    e.Info("i");
    e.Debug("d");
    std::vector<std::string> got;
    for (const auto& l : logs.Lines()) got.push_back(Parse(l)["msg"]);
    EXPECT_EQ(got, c.kept);
  }
}

// Level names ignore case but the format does not. Any format other than "json" gives text lines
// and no error.
TEST_F(LoggerTest, JsonOnlyForExactlyLowerCaseJson) {
  struct Case {
    const char* format;
    bool json;
  } cases[] = {{"json", true}, {"JSON", false}, {"Json", false}, {"", false}, {"text", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_TRUE(logger::Setup("info", c.format).has_value());
    LogCapture logs;
    Entry().WithField("k", "v").Info("hello world");
    // The count is asserted first because the next line takes element 0.
    ASSERT_EQ(logs.Lines().size(), 1u);
    const std::string line = logs.Lines()[0];
    if (c.json) {
      Json j = Parse(line);
      EXPECT_EQ(j["msg"], "hello world");
      EXPECT_EQ(j["level"], "info");
      EXPECT_EQ(j["k"], "v");
      EXPECT_TRUE(j.contains("time"));
    } else {
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(^time="[^"]+" level=info msg="hello world")"))) << line;
      EXPECT_NE(line.find(" k=v"), std::string::npos) << line;
    }
  }
}

TEST_F(LoggerTest, LevelNamesOnTheLines) {
  ASSERT_TRUE(logger::Setup("trace", "json").has_value());
  LogCapture logs;
  Entry().Error("a");
  Entry().Warn("b");
  Entry().Debug("c");
  auto lines = logs.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Parse(lines[0])["level"], "error");
  // Lines always spell this level "warning", although ParseLevel accepts "warn" as well.
  EXPECT_EQ(Parse(lines[1])["level"], "warning");
  EXPECT_EQ(Parse(lines[2])["level"], "debug");
}

TEST_F(LoggerTest, ContextLoggerCarriesTheRequestValuesAndMethod) {
  ASSERT_TRUE(logger::Setup("info", "json").has_value());
  appcontext::Context ctx;
  ctx.Set(appcontext::kCorrelationID, "corr-1");
  ctx.Set(appcontext::kOrganizationID, "org-1");
  ctx.Set(appcontext::kAppVersion, "1.2.3");
  ctx.Set(appcontext::kPlatform, "android");
  ctx.Set(appcontext::kUserLocale, "id-ID");
  // Absent values: OutletID, AppID, AppType, UserID, deviceOS.
  LogCapture logs;
  NewContextLogger(ctx, "OrderHandler::CreateOrder").Infof("created {} items for {}", 3, "table 7");
  ASSERT_EQ(logs.Lines().size(), 1u);
  Json j = Parse(logs.Lines()[0]);
  EXPECT_EQ(j["msg"], "created 3 items for table 7");
  EXPECT_EQ(j["level"], "info");
  EXPECT_EQ(j["Method"], "OrderHandler::CreateOrder");
  const std::pair<const char*, const char*> expected[] = {
      {"CorrelationID", "corr-1"}, {"OrganizationIDKey", "org-1"}, {"OutletID", ""}, {"AppVersion", "1.2.3"},
      {"AppID", ""},               {"AppType", ""},                {"UserID", ""},   {"platform", "android"},
      {"deviceOS", ""},            {"userLocale", "id-ID"},
  };
  // All ten keys must be present. A value missing from the context is written as an empty string,
  // so log queries can rely on the key.
  for (const auto& [k, v] : expected) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(j.contains(k));
    EXPECT_EQ(j[k], v);
  }
  EXPECT_FALSE(j.contains("Error"));
}

TEST_F(LoggerTest, ContextLoggerTextLinesCarryTheFieldsToo) {
  appcontext::Context ctx;
  ctx.Set(appcontext::kCorrelationID, "abc-123");
  LogCapture logs;
  NewContextLogger(ctx, "healthCheck").Infof("Health Check success");
  ASSERT_EQ(logs.Lines().size(), 1u);
  const std::string line = logs.Lines()[0];
  // A value without blanks or special characters is written without quotes in text format.
  EXPECT_NE(line.find("CorrelationID=abc-123"), std::string::npos) << line;
  EXPECT_NE(line.find("Method=healthCheck"), std::string::npos) << line;
  EXPECT_NE(line.find("userLocale="), std::string::npos) << line;
}

TEST_F(LoggerTest, ErrorfAttachesTheErrorField) {
  ASSERT_TRUE(logger::Setup("info", "json").has_value());
  LogCapture logs;
  auto l = NewContextLogger(appcontext::Context(), "UserService::Create");
  const Error err("failed to create user: record not found");
  l.Errorf(&err, "creating user {}", "u-1");
  // A null error pointer is allowed. The line is still written at error level, but without the
  // Error field.
  l.Errorf(nullptr, "no error given");
  auto lines = logs.Lines();
  ASSERT_EQ(lines.size(), 2u);
  Json a = Parse(lines[0]);
  EXPECT_EQ(a["level"], "error");
  EXPECT_EQ(a["msg"], "creating user u-1");
  EXPECT_EQ(a["Error"], "failed to create user: record not found");
  EXPECT_EQ(a["Method"], "UserService::Create");
  Json b = Parse(lines[1]);
  EXPECT_EQ(b["msg"], "no error given");
  EXPECT_FALSE(b.contains("Error"));
}

TEST_F(LoggerTest, ErrorfBelowTheLevelIsDropped) {
  // Fatal is more severe than error, so even Errorf lines are dropped, and no line is kept at all.
  ASSERT_TRUE(logger::Setup("fatal", "json").has_value());
  LogCapture logs;
  const Error err("x");
  NewContextLogger(appcontext::Context(), "M").Errorf(&err, "dropped");
  NonContext().Infof("dropped too");
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(LoggerTest, FromContextAndNonContextWriteWithoutFields) {
  ASSERT_TRUE(logger::Setup("info", "json").has_value());
  appcontext::Context ctx;
  ctx.Set(appcontext::kCorrelationID, "c");
  LogCapture logs;
  FromContext(ctx).Error("plain");
  NonContext().entry.Info("helloworld");
  auto lines = logs.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    Json j = Parse(l);
    // The context holds a correlation id, yet FromContext must not add it. A fourth key would mean
    // that a field slipped in.
    EXPECT_EQ(j.size(), 3u) << l;  // level, msg, time
  }
  EXPECT_EQ(Parse(lines[1])["msg"], "helloworld");
}

TEST_F(LoggerTest, ValuesAreEscapedInBothFormats) {
  ASSERT_TRUE(logger::Setup("info", "json").has_value());
  LogCapture logs;
  // The \r directly after \x01 ends the hex escape. With the e right behind it, \x01e would be
  // read as a single character.
  Entry().WithField("q", "a \"b\"\nc\\d\x01\re").Info("line\tbreak");
  Json j = Parse(logs.Lines()[0]);
  EXPECT_EQ(j["q"], "a \"b\"\nc\\d\x01\re");
  EXPECT_NE(logs.Lines()[0].find(R"(\u0001)"), std::string::npos);
  EXPECT_EQ(j["msg"], "line\tbreak");

  ASSERT_TRUE(logger::Setup("info", "text").has_value());
  // Removes the JSON line, so that element 0 below is the text line.
  logs.Clear();
  Entry().WithField("q", "a b\nc").Info("x");
  const std::string line = logs.Lines()[0];
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The line break appears as a backslash and an n, which keeps one entry on one line. The blank
  // in the value is what calls for quotes.
  EXPECT_NE(line.find(R"(q="a b\nc")"), std::string::npos) << line;
}

TEST_F(LoggerTest, ConcurrentLinesReachStandardOutputWhole) {
  ASSERT_TRUE(logger::Setup("info", "json").has_value());
  constexpr int kThreads = 8, kLines = 500;
  // A write to a pipe is atomic only up to PIPE_BUF, which is 4096 bytes on Linux. Without locking
  // in the logger, lines of this length could be mixed with others.
  const std::string big(6000, 'x');  // longer than a pipe's atomic write
  ::testing::internal::CaptureStdout();
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop changes it while the threads run. The captured
      // references stay valid, since the threads are joined within this scope.
      threads.emplace_back([&, t] {
        for (int i = 0; i < kLines; ++i) {
          Entry e = Entry().WithField("thread", std::to_string(t));
          // This holds for i = 0, 50, ..., 450, so each thread writes 10 long lines among 490
          // short ones.
          e = i % 50 == 0 ? e.WithField("big", big) : e;
          e.Infof("line {}", i);
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  // Written after all threads have been joined, so it must be the last line of the output.
  logger::Stdout("Warning: plain line");
  const std::string out = ::testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  int count = 0;
  std::string line, last;
  while (std::getline(in, line)) {
    last = line;
    if (line.starts_with("Warning: ")) continue;
    ++count;
    // With exceptions switched off, a torn line comes back as a discarded value and fails the
    // assertion below, which prints its beginning.
    Json j = Json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line.substr(0, 200);
    ASSERT_TRUE(j.contains("thread"));
  }
  // 8 threads with 500 lines each make 4000. A lost line or a stray break would change the count.
  EXPECT_EQ(count, kThreads * kLines);
  EXPECT_EQ(last, "Warning: plain line");
}

TEST_F(LoggerTest, PlainStdoutLinesReachTheTestSink) {
  LogCapture logs;
  logger::Stdout("Warning: failed to release table: record not found");
  // The text arrives as it was given, without level, time or fields.
  EXPECT_EQ(logs.Lines(), std::vector<std::string>{"Warning: failed to release table: record not found"});
}

TEST(Stderrf, PrefixesTheLocalDateAndTime) {
  ::testing::internal::CaptureStderr();
  Stderrf("Shutting down server...");
  const std::string out = ::testing::internal::GetCapturedStderr();
  // regex_match covers the whole output, so there may be nothing before the date and exactly one
  // line break at the end.
  EXPECT_TRUE(std::regex_match(out, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Shutting down server\.\.\.\n)")))
      << out;
}

}  // namespace
}  // namespace pos::logger
