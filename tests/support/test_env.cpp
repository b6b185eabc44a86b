/*
 * Creates a throwaway PostgreSQL database for the test process and hands out configs, pools and
 * SQL helpers over it. Server settings come from environment variables. The first call to
 * Instance() creates the database and loads db/schema.sql, and later calls return the same object.
 * ExecSql, Scalar and TruncateAll each open their own connection, so they see only what a pool's
 * sessions have committed. A gtest global environment drops the database after the last test.
 */
#include "tests/support/test_env.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

#include "internal/db/pqxx_include.hpp"

namespace pos::testing {
namespace {

std::string Quote(const std::string& ident) { return "\"" + ident + "\""; }

struct ThrowawayDb {
  config::Database cfg;
  bool created = false;

  // Connects through the admin database because PostgreSQL refuses to drop the database a session
  // is connected to.
  void Drop() {
    if (!created) return;
    created = false;
    try {
      pqxx::connection c(AdminDatabase().DSN());
      pqxx::nontransaction tx(c);
      // FORCE ends sessions that are still open, such as idle pool connections, which would
      // otherwise make the drop fail.
      tx.exec0("DROP DATABASE IF EXISTS " + Quote(cfg.DB) + " WITH (FORCE)");
    } catch (...) {
      // The cluster itself is thrown away after the run.
    }
  }
};

ThrowawayDb& Instance();

// Dropped while the libraries are still alive, not from a static destructor.
class DropAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { Instance().Drop(); }
};
// gtest takes ownership of the pointer. The initializer registers the environment before main
// runs.
[[maybe_unused]] const auto* const kDropAtEnd = ::testing::AddGlobalTestEnvironment(new DropAtEnd);

ThrowawayDb& Instance() {
  static ThrowawayDb db;
  static std::once_flag once;
  // Concurrent first callers wait here until the schema is loaded.
  std::call_once(once, [] {
    db.cfg = AdminDatabase();
    std::random_device rd;
    // The pid keeps parallel test processes apart; the suffix of 0 to 99999 makes a clash with a
    // leftover database unlikely.
    db.cfg.DB = "pos_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000);
    pqxx::connection admin(AdminDatabase().DSN());
    {
      // CREATE DATABASE cannot run inside a transaction block, hence nontransaction.
      pqxx::nontransaction tx(admin);
      tx.exec0("CREATE DATABASE " + Quote(db.cfg.DB));
    }
    db.created = true;
    std::ifstream in(SourceDir() + "/db/schema.sql");
    if (!in) throw std::runtime_error("db/schema.sql not found under " + SourceDir());
    std::stringstream ss;
    ss << in.rdbuf();
    pqxx::connection c(db.cfg.DSN());
    pqxx::nontransaction tx(c);
    tx.exec(ss.str());
  });
  return db;
}

}  // namespace

std::string RequireEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
  }
  return v;
}

std::string SourceDir() {
  const char* v = std::getenv("POS_TEST_SOURCE_DIR");
  return v && *v ? v : POS_SOURCE_DIR;
}

config::Database AdminDatabase() {
  config::Database d;
  d.Host = RequireEnv("POS_TEST_PG_HOST");
  d.Port = RequireEnv("POS_TEST_PG_PORT");
  d.Username = RequireEnv("POS_TEST_PG_USER");
  d.Password = RequireEnv("POS_TEST_PG_PASSWORD");
  d.DB = RequireEnv("POS_TEST_PG_DB");
  d.SslMode = "disable";
  d.Driver = "postgres";
  return d;
}

const config::Database& TestDatabase() { return Instance().cfg; }

std::shared_ptr<db::Pool> TestPool() {
  // Works on a copy, so the limits set below do not leak into the shared config.
  auto cfg = TestDatabase();
  cfg.MaxIdleConnectionsInSecond = 4;
  cfg.MaxOpenConnectionsInSecond = 16;
  auto pool = db::NewPostgres(cfg);
  if (!pool) throw std::runtime_error("test pool: " + pool.error().message());
  return *pool;
}

config::Config TestConfig() {
  config::Config c;
  c.Server.Port = "0";
  c.Database = TestDatabase();
  c.Database.MaxIdleConnectionsInSecond = 4;
  c.Database.MaxOpenConnectionsInSecond = 16;
  c.Jwt.Token.Secret = "test-secret";
  c.Jwt.Token.ExpiresTTL = 1;
  c.Log.LogFormat = "text";
  c.Log.LogLevel = "info";
  c.S3Config.Endpoint = RequireEnv("POS_TEST_S3_ENDPOINT");
  c.S3Config.BucketName = RequireEnv("POS_TEST_S3_BUCKET");
  c.S3Config.AccessKeyID = RequireEnv("POS_TEST_S3_ACCESS_KEY");
  c.S3Config.AccessKeySecret = RequireEnv("POS_TEST_S3_SECRET");
  c.S3Config.HostURL = c.S3Config.Endpoint + "/";
  c.S3Config.PhotoFolder = "public";
  return c;
}

void ExecSql(const std::string& sql) {
  pqxx::connection c(TestDatabase().DSN());
  pqxx::nontransaction tx(c);
  tx.exec(sql);
}

std::string Scalar(const std::string& sql) {
  pqxx::connection c(TestDatabase().DSN());
  pqxx::nontransaction tx(c);
  auto r = tx.exec(sql);
  // No rows and NULL both give "", on which Count() throws from std::stoll.
  if (r.empty() || r[0][0].is_null()) return {};
  return r[0][0].c_str();
}

// The trigger raises before the row is stored, so 666 fails while 665 passes unchanged. It
// survives TruncateAll(), which removes rows only.
void InstallStockFault() {
  ExecSql(
      "CREATE OR REPLACE FUNCTION inventory_fault() RETURNS trigger AS $$ BEGIN "
      "IF NEW.quantity = 666 THEN RAISE EXCEPTION 'refused stock write'; END IF; RETURN NEW; END $$ "
      "LANGUAGE plpgsql;"
      "DROP TRIGGER IF EXISTS inventory_fault ON inventory;"
      "CREATE TRIGGER inventory_fault BEFORE INSERT OR UPDATE ON inventory FOR EACH ROW "
      "EXECUTE FUNCTION inventory_fault();");
}

void TruncateAll() {
  pqxx::connection c(TestDatabase().DSN());
  pqxx::nontransaction tx(c);
  auto r = tx.exec("SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables WHERE schemaname = 'public'");
  // string_agg gives NULL when there are no tables, and then nothing runs. Naming all tables in
  // one statement avoids ordering them by foreign key. Sequences keep counting, since RESTART
  // IDENTITY is not asked for.
  if (!r[0][0].is_null()) tx.exec("TRUNCATE " + r[0][0].as<std::string>() + " CASCADE");
}

}  // namespace pos::testing
