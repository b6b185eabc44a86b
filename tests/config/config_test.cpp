/*
 * Exercises the configuration loader from the bottom up: the mode taken from the environment, YAML
 * text decoded into a Config, the connection string built from its database part, the file lookup,
 * and the check that can refuse a production start. The decoding tests hand text straight to
 * Decode and need no files, while the file tests write into a temporary directory of their own.
 * The tests share process-wide state: the ENV_MODE variable, the working directory and the result
 * that LoadConfig keeps. Those that change the variable clear it, and the one that moves the
 * working directory moves it back.
 */
#include "config/config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/test_env.hpp"

namespace pos::config {
namespace {

namespace fs = std::filesystem;

// The match is exact: neither case nor blanks are forgiven, so "LOCAL" and " local" both end up as
// development, just as an unknown word does. All cases run in one process, so ModeFromEnv has to
// look at the variable on each call.
TEST(ModeFromEnv, OnlyTheThreeModesCountElseDevelopment) {
  struct Case {
    std::optional<std::string> value;  // nullopt: unset
    std::string mode;
  } cases[] = {
      {std::nullopt, "development"}, {"", "development"},          {"staging", "development"},
      {"Production", "development"}, {"LOCAL", "development"},     {" local", "development"},
      {"local", "local"},            {"development", "development"}, {"production", "production"},
  };
  for (const auto& c : cases) {
    // The quotes in the trace make the leading blank of " local" visible and tell an empty value
    // from an unset one.
    SCOPED_TRACE(c.value ? "ENV_MODE=\"" + *c.value + "\"" : "unset");
    // An empty string still sets the variable, which is a different case from unset. The final 1
    // lets setenv overwrite; without it a case would see the value left by the one before.
    if (c.value) {
      ::setenv("ENV_MODE", c.value->c_str(), 1);
    } else {
      ::unsetenv("ENV_MODE");
    }
    EXPECT_EQ(ModeFromEnv(), c.mode);
  }
  ::unsetenv("ENV_MODE");
}

// The numbers differ from the defaults (the drain window is 5, not 2), so a key that was silently
// skipped shows up. The two log_level entries also differ, debug and info, which would reveal a
// mix-up between the log and s3 sections.
const char* kFull = R"(
server:
  port: "8080"
  common-url: http://example.test
  local-url: http://localhost:8080
  drain-window-in-second: 5
postgresql:
  host: db.internal
  port: "5432"
  db: pos
  driver: postgres
  username: pos_user
  password: s3cret
  ssl-mode: disable
  debug: true
  max-idle-connections-in-second: 10
  max-open-connections-in-second: 50
  connection-max-life-time-in-second: 3600
jwt:
  token:
    expires-ttl: 72
    secret: signing-key
log:
  log_format: json
  log_level: debug
s3:
  access_key_id: AK
  access_key_secret: SK
  endpoint: http://s3.test
  bucket_name: assets
  photo_folder: public
  log_level: info
  host_url: http://cdn.test/
unknown_section:
  whatever: 1
)";

// Decoding must succeed although kFull ends with a section that no field takes: unknown keys are
// ignored, not refused.
TEST(Decode, ReadsEverySectionAndKey) {
  auto c = Decode(kFull);
  ASSERT_TRUE(c.has_value()) << c.error().message;
  EXPECT_EQ(c->Port(), "8080");
  // The key is common-url but the field is BaseUrl; the two names do not follow from each other.
  EXPECT_EQ(c->Server.BaseUrl, "http://example.test");
  EXPECT_EQ(c->Server.LocalUrl, "http://localhost:8080");
  EXPECT_EQ(c->Server.DrainWindow(), std::chrono::seconds(5));
  const auto& d = c->Database;
  EXPECT_EQ(d.Host, "db.internal");
  EXPECT_EQ(d.Port, "5432");
  EXPECT_EQ(d.DB, "pos");
  EXPECT_EQ(d.Driver, "postgres");
  EXPECT_EQ(d.Username, "pos_user");
  EXPECT_EQ(d.Password, "s3cret");
  EXPECT_EQ(d.SslMode, "disable");
  EXPECT_TRUE(d.Debug);
  EXPECT_EQ(d.MaxIdleConnectionsInSecond, 10);
  EXPECT_EQ(d.MaxOpenConnectionsInSecond, 50);
  EXPECT_EQ(d.ConnectionMaxLifetimeInSecond, 3600);
  EXPECT_EQ(d.ConnectionMaxLifetime(), std::chrono::seconds(3600));
  EXPECT_EQ(c->Jwt.Token.ExpiresTTL, 72);
  EXPECT_EQ(c->Jwt.Token.Secret, "signing-key");
  EXPECT_EQ(c->LogFormat(), "json");
  EXPECT_EQ(c->LogLevel(), "debug");
  const auto& s3 = c->S3Config;
  EXPECT_EQ(s3.GetAccessKeyID(), "AK");
  EXPECT_EQ(s3.GetAccessKeySecret(), "SK");
  EXPECT_EQ(s3.GetEndpoint(), "http://s3.test");
  EXPECT_EQ(s3.GetBucketName(), "assets");
  EXPECT_EQ(s3.GetPhotoFolder(), "public");
  EXPECT_EQ(s3.GetLogLevel(), "info");
  EXPECT_EQ(s3.GetHostURL(), "http://cdn.test/");
}

// Case is ignored at every depth, from a section name down to Expires-TTL, which sits two levels
// below JWT.
TEST(Decode, KeysMatchWithoutRegardToCase) {
  auto c = Decode("Server:\n  PORT: \"9090\"\nPostgreSQL:\n  Max-Open-Connections-In-Second: 7\nLOG:\n  Log_Level: Warn\n"
                  "JWT:\n  Token:\n    Expires-TTL: 5\n");
  ASSERT_TRUE(c.has_value()) << c.error().message;
  EXPECT_EQ(c->Port(), "9090");
  EXPECT_EQ(c->Database.MaxOpenConnectionsInSecond, 7);
  EXPECT_EQ(c->LogLevel(), "Warn");  // values keep their case
  EXPECT_EQ(c->Jwt.Token.ExpiresTTL, 5);
}

// Quoting in the YAML does not decide the type; the target field does. The lifetime of 86400000000
// is about twenty times the largest unsigned 32-bit number, so narrowing anywhere on the way would
// change it.
TEST(Decode, LenientConversionsBetweenTextAndNumbers) {
  auto c = Decode("server:\n  port: 8080\npostgresql:\n  port: 5432\n  max-idle-connections-in-second: \"3\"\n"
                  "  connection-max-life-time-in-second: '86400000000'\n  password: 12345\n");
  ASSERT_TRUE(c.has_value()) << c.error().message;
  EXPECT_EQ(c->Port(), "8080");  // a YAML number for a text key is its text
  EXPECT_EQ(c->Database.Port, "5432");
  EXPECT_EQ(c->Database.Password, "12345");
  EXPECT_EQ(c->Database.MaxIdleConnectionsInSecond, 3);  // digits as text for an integer key
  EXPECT_EQ(c->Database.ConnectionMaxLifetimeInSecond, 86400000000LL);  // 64-bit
}

// Covers both kinds of absence: keys missing from a section that is there, and whole sections such
// as jwt, log and s3 that are not.
TEST(Decode, AbsentKeysLeaveZeroValues) {
  auto c = Decode("server:\n  port: \"1\"\npostgresql:\n  host: h\n");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->Database.MaxIdleConnectionsInSecond, 0);
  EXPECT_EQ(c->Database.MaxOpenConnectionsInSecond, 0);
  EXPECT_EQ(c->Database.ConnectionMaxLifetimeInSecond, 0);
  EXPECT_EQ(c->Database.ConnectionMaxLifetime(), std::chrono::seconds(0));
  EXPECT_FALSE(c->Database.Debug);
  EXPECT_EQ(c->Jwt.Token.ExpiresTTL, 0);
  EXPECT_EQ(c->LogLevel(), "");
  EXPECT_EQ(c->LogFormat(), "");
  EXPECT_EQ(c->S3Config.GetBucketName(), "");
  // The drain window has a default of its own; 0 switches it off.
  EXPECT_EQ(c->Server.DrainWindow(), std::chrono::seconds(2));
  // A written 0 must stay apart from an absent key, which gives 2 seconds, so the decoder cannot
  // treat zero as "not set".
  auto off = Decode("server:\n  drain-window-in-second: 0\n");
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->Server.DrainWindow(), std::chrono::seconds(0));

  // Empty text is a valid configuration with nothing set, not a read failure.
  auto empty = Decode("");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->Port(), "");
}

// Two failures are kept apart: text that does not parse as YAML is Read, while YAML that parses
// but does not fit the field is Decode.
TEST(Decode, RefusesValuesOfTheWrongKind) {
  struct Case {
    const char* name;
    const char* yaml;
    LoadFailure failure;
    // Just the start of the message is compared; the detail after it is free to change.
    const char* prefix;
  } cases[] = {
      {"text for an integer", "postgresql:\n  max-open-connections-in-second: abc\n", LoadFailure::Decode,
       "failed to unmarshal config: "},
      {"word for a boolean", "postgresql:\n  debug: maybe\n", LoadFailure::Decode, "failed to unmarshal config: "},
      {"list for a text", "server:\n  port: [1, 2]\n", LoadFailure::Decode, "failed to unmarshal config: "},
      {"text for a section", "server: hello\n", LoadFailure::Decode, "failed to unmarshal config: "},
      {"not YAML", "server:\n  port: [8080\n", LoadFailure::Read, "failed to read config file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Decode(c.yaml);
    // This has to be an ASSERT: if the text were accepted, r would hold a value and r.error()
    // below would not be valid to call.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().failure, c.failure);
    EXPECT_TRUE(r.error().message.starts_with(c.prefix)) << r.error().message;
  }
}

TEST(Database, DsnCarriesTheSettingsAndTheJakartaZone) {
  Database d;
  d.Host = "h";
  d.Port = "5433";
  d.DB = "pos";
  d.Username = "u";
  d.Password = "p";
  d.SslMode = "disable";
  const std::string dsn = d.DSN();
  // Pins the order of the first six settings, and that plain values are written without quotes.
  EXPECT_TRUE(dsn.starts_with("host=h port=5433 dbname=pos user=u password=p sslmode=disable")) << dsn;
  EXPECT_NE(dsn.find("TimeZone=Asia/Jakarta"), std::string::npos) << dsn;
}

// Timeouts are configured in seconds but the server settings are written in milliseconds, so 10
// becomes statement_timeout=10000. connect_timeout stays in seconds. By default the lock and pool
// wait are both 5; the second half sets them to 1 and 0 and so shows that connect_timeout follows
// the pool wait.
TEST(Database, DeadlinesDefaultUnlessSetAndTravelOnEveryConnection) {
  auto absent = Decode("postgresql:\n  host: h\n");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(absent->Database.StatementTimeoutInSecond, 10);
  EXPECT_EQ(absent->Database.LockTimeoutInSecond, 5);
  EXPECT_EQ(absent->Database.PoolWaitTimeoutInSecond, 5);
  EXPECT_NE(absent->Database.DSN().find(
                " connect_timeout=5 options='-c TimeZone=Asia/Jakarta -c statement_timeout=10000 -c lock_timeout=5000'"),
            std::string::npos)
      << absent->Database.DSN();

  auto set = Decode(
      "postgresql:\n  statement-timeout-in-second: 30\n  lock-timeout-in-second: \"1\"\n"
      "  pool-wait-timeout-in-second: 0\n");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->Database.StatementTimeoutInSecond, 30);
  EXPECT_EQ(set->Database.LockTimeoutInSecond, 1);
  EXPECT_EQ(set->Database.PoolWaitTimeoutInSecond, 0);
  // 0 waits for ever: no connect_timeout either.
  EXPECT_EQ(set->Database.DSN().find("connect_timeout"), std::string::npos) << set->Database.DSN();
  // The closing quote in the searched text also checks that lock_timeout is the last setting
  // within options.
  EXPECT_NE(set->Database.DSN().find("statement_timeout=30000 -c lock_timeout=1000'"), std::string::npos);
}

TEST(Database, DsnQuotesValuesLibpqWouldOtherwiseSplit) {
  Database d;
  d.Host = "h";
  d.Port = "5432";
  d.DB = "pos";
  d.Username = "u";
  // Seven characters: a, blank, b, quote, c, backslash, d. The blank forces the value into single
  // quotes, and inside them the quote and the backslash each get a backslash in front.
  d.Password = "a b'c\\d";
  d.SslMode = "disable";
  EXPECT_TRUE(d.DSN().starts_with(R"(host=h port=5432 dbname=pos user=u password='a b\'c\\d' sslmode=disable)"))
      << d.DSN();
  d.Password = "";  // not "password= sslmode=disable", which reads as password "sslmode=disable"
  EXPECT_NE(d.DSN().find("password='' sslmode=disable"), std::string::npos) << d.DSN();
}

class TempDir : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X in place, so it needs the writable buffer of tmpl, and the real
  // name is known only afterwards. If it fails, the ASSERT keeps the test body from running.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pos-cfg-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ / "infra");
  }
  // The error_code overload does not report a failed removal by throwing, so cleaning up cannot
  // fail a test.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Replaces a file that already exists, which the LoadConfig test relies on. The stream closes on
  // return, so the text is on file before a loader reads it.
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream out(dir_ / rel);
    out << text;
  }
  // Has no extension on purpose: LoadFile tries the extensions itself.
  std::string Base() const { return (dir_ / "infra" / "development").string(); }
  fs::path dir_;
};

// The files pile up, written from the least preferred to the most preferred, so each new one must
// win over those already there. In the reverse order the port would stay "1" and prove nothing.
// Unlike LoadConfig, LoadFile reads afresh on each call.
TEST_F(TempDir, LoadFileTriesYamlThenYmlThenNoExtension) {
  Write("infra/development", "server:\n  port: \"3\"\n");
  EXPECT_EQ(LoadFile(Base())->Port(), "3");
  Write("infra/development.yml", "server:\n  port: \"2\"\n");
  EXPECT_EQ(LoadFile(Base())->Port(), "2");
  Write("infra/development.yaml", "server:\n  port: \"1\"\n");
  EXPECT_EQ(LoadFile(Base())->Port(), "1");
}

TEST_F(TempDir, LoadFileWithoutAnyFileIsAReadFailure) {
  auto r = LoadFile(Base());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().failure, LoadFailure::Read);
  EXPECT_TRUE(r.error().message.starts_with("failed to read config file: ")) << r.error().message;
  // With quotes on both sides the match needs the bare name; a full path in quotes would not
  // satisfy it.
  EXPECT_NE(r.error().message.find("\"development\""), std::string::npos) << r.error().message;
}

// LoadConfig keeps its first result for the life of the process. This must therefore be the first
// call to it in the test program, or the port would come from an earlier load.
TEST_F(TempDir, LoadConfigReadsTheFileOnceFromTheWorkingDirectory) {
  Write("infra/development.yaml", "server:\n  port: \"7001\"\n");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  ::unsetenv("ENV_MODE");
  const auto& first = LoadConfig();
  Write("infra/development.yaml", "server:\n  port: \"7002\"\n");
  const auto& second = LoadConfig();
  // Moves back before the assertions, since a failing ASSERT returns at once and would leave later
  // tests in a directory that TearDown has removed.
  fs::current_path(cwd);
  ASSERT_TRUE(first.has_value());
  // Equal addresses prove that the stored result is handed out again, not an equal copy.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second->Port(), "7001");
}

// Production takes only a secret of its own, at least 32 bytes long; the other
// modes start with whatever their files hold.
TEST(ProductionSecretRefusal, RefusesEmptyShortAndShippedSecretsInProductionOnly) {
  const std::string prefix = "refusing to start in production: jwt token secret ";
  struct Case {
    std::string mode;
    std::string secret;
    // The complete message expected, or nullopt when the start is allowed. The two placeholders
    // have 27 and 26 characters, yet are not reported as too short, so the placeholder check comes
    // before the length check. The limit itself is pinned from both sides, with 31 characters
    // refused and 32 accepted.
    std::optional<std::string> refusal;
  } cases[] = {
      {"production", "", prefix + "is empty"},
      {"production", "0123456789", prefix + "is shorter than 32 bytes"},
      {"production", std::string(31, 'k'), prefix + "is shorter than 32 bytes"},
      {"production", "change-me-production-secret", prefix + "is the shipped placeholder"},
      {"production", "local-dev-secret-change-me", prefix + "is the shipped placeholder"},
      {"production", std::string(32, 'k'), std::nullopt},
      {"production", "4f8a1c0e9b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39", std::nullopt},
      {"development", "", std::nullopt},
      {"local", "0123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + " / " + c.secret);
    Config cfg;
    cfg.Jwt.Token.Secret = c.secret;
    EXPECT_EQ(ProductionSecretRefusal(c.mode, cfg), c.refusal);
  }
}

// The secret in the production file must be one that is refused, so production cannot start from
// that file unchanged. Putting an acceptable secret there breaks this test.
TEST(ProductionSecretRefusal, ShippedFilesStartOnlyInTheirOwnModes) {
  for (const std::string mode : {"local", "development", "production"}) {
    SCOPED_TRACE(mode);
    auto cfg = LoadFile(testing::SourceDir() + "/infra/" + mode);
    ASSERT_TRUE(cfg.has_value()) << cfg.error().message;
    EXPECT_EQ(ProductionSecretRefusal(mode, *cfg).has_value(), mode == "production");
  }
}

}  // namespace
}  // namespace pos::config
