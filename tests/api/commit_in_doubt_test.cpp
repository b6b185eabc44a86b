// Units of work whose connection is lost during COMMIT. A private cluster
// names a standby that never comes, so a COMMIT of the service's role waits
// there; ending that session leaves the service not knowing whether the
// transaction committed. The answer must match what the database holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "internal/db/pqxx_include.hpp"
#include "internal/util/uuid.hpp"
#include "tests/api/auth_fixtures.hpp"
#include "tests/support/tcp_proxy.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

// The private cluster: a database with the schema, a superuser pool over it
// (whose commits do not wait) and a role for the service whose commits do.
struct SyncCluster {
  config::Database admin;
  config::Database service;
  std::shared_ptr<db::Pool> pool;

  SyncCluster() {
    admin = AdminDatabase();
    admin.Port = RequireEnv("POS_TEST_PG_SYNC_PORT");
    admin.Password = RequireEnv("POS_TEST_PG_SYNC_PASSWORD");
    const std::string name = "pos_sync_" + std::to_string(::getpid());
    Exec("postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    Exec("postgres", "CREATE DATABASE " + name);
    admin.DB = name;
    std::ifstream in(SourceDir() + "/db/schema.sql");
    std::stringstream schema;
    schema << in.rdbuf();
    Exec(name, schema.str());
    const std::string password = "sync-" + util::ToString(util::NewUUID());
    Exec(name, "DROP ROLE IF EXISTS " + name + "; CREATE ROLE " + name + " LOGIN PASSWORD '" + password +
                   "'; ALTER ROLE " + name + " SET synchronous_commit = on; GRANT ALL ON ALL TABLES IN SCHEMA public TO " +
                   name + "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + name);
    service = admin;
    service.Username = name;
    service.Password = password;
    auto cfg = admin;
    cfg.MaxIdleConnectionsInSecond = 2;
    cfg.MaxOpenConnectionsInSecond = 4;
    pool = *db::NewPostgres(cfg);
  }

  void Exec(const std::string& dbname, const std::string& sql) const {
    auto cfg = admin;
    cfg.DB = dbname;
    pqxx::connection c(cfg.DSN());
    pqxx::nontransaction tx(c);
    tx.exec(sql);
  }
  std::string Scalar(const std::string& sql) const {
    pqxx::connection c(admin.DSN());
    pqxx::nontransaction tx(c);
    auto r = tx.exec(sql);
    return r.empty() || r[0][0].is_null() ? std::string() : r[0][0].c_str();
  }

  // The session of the service's role waiting on the event, once there is one
  // ("" when none came within the time).
  std::string SessionWaitingOn(const std::string& event) const {
    const auto until = Clock::now() + 10s;
    for (;;) {
      const std::string pid = Scalar("SELECT pid FROM pg_stat_activity WHERE usename = '" + service.Username +
                                     "' AND wait_event = '" + event + "' LIMIT 1");
      if (!pid.empty() || Clock::now() >= until) return pid;
      std::this_thread::sleep_for(20ms);
    }
  }
  void End(const std::string& pid) const { Scalar("SELECT pg_terminate_backend(" + pid + ")"); }
};

SyncCluster& Cluster() {
  static SyncCluster c;
  return c;
}

// A tenant with a manager, a cash method and an unpaid order.
struct Shop {
  authfx::Seed seed{Cluster().pool};
  entities::Organization org = seed.Org();
  entities::Outlet outlet = seed.Outlet(org.ID);
  entities::User manager = seed.User(org.ID, "manager", "m-" + util::ToString(util::NewUUID()) + "@example.com",
                                     outlet.ID);
  Headers auth = authfx::Bearer(authfx::Token(manager));
  std::string method = Cluster().Scalar(
      "INSERT INTO payment_methods (organization_id, name, type, created_at, updated_at) VALUES ('" +
      util::ToString(org.ID) + "', 'Cash', 'cash', now(), now()) RETURNING id");
  std::string order = Cluster().Scalar(
      "INSERT INTO orders (organization_id, outlet_id, user_id, order_number, order_type, status, payment_status, "
      "subtotal, tax_amount, total_amount, remaining_amount, created_at, updated_at) VALUES ('" +
      util::ToString(org.ID) + "', '" + util::ToString(outlet.ID) + "', '" + util::ToString(manager.ID) +
      "', 'ORD-' || gen_random_uuid(), 'dine_in', 'pending', 'pending', 20, 0, 20, 20, now(), now()) RETURNING id");

  std::string PaymentBody(const std::string& transaction = "") const {
    Json b{{"order_id", order}, {"payment_method_id", method}, {"amount", 20}};
    if (!transaction.empty()) b["transaction_id"] = transaction;
    return b.dump();
  }
  std::string Payments() const {
    return Cluster().Scalar("SELECT count(*) FROM payments WHERE order_id = '" + order + "'");
  }
  std::string OrderState() const {
    return Cluster().Scalar("SELECT status || '/' || payment_status || '/' || is_void FROM orders WHERE id = '" +
                            order + "'");
  }
};

config::Config ServiceConfig(const std::string& port) {
  auto cfg = TestConfig();
  cfg.Database = Cluster().service;
  cfg.Database.Port = port;
  cfg.Database.MaxIdleConnectionsInSecond = 4;
  cfg.Database.MaxOpenConnectionsInSecond = 16;
  cfg.Database.PoolWaitTimeoutInSecond = 2;
  return cfg;
}

// Sends the request in the background, ends its session once it waits on the
// event and gives the answer.
HttpResponse SendAndEnd(const TestServer& server, const std::string& path, const std::string& body,
                        const Headers& h, const std::string& event) {
  HttpResponse res;
  std::thread till([&] { res = server.Client().Post(path, body, h); });
  const std::string pid = Cluster().SessionWaitingOn(event);
  EXPECT_FALSE(pid.empty()) << "no session waited on " << event;
  if (!pid.empty()) Cluster().End(pid);
  till.join();
  return res;
}

TEST(CommitInDoubt, ACommitThatWentThroughIsAnsweredWithWhatItStored) {
  LogCapture quiet;
  auto server = TestServer::ForApp(ServiceConfig(Cluster().admin.Port));
  struct Case {
    const char* name;
    std::string path;
    std::function<std::string(const Shop&)> body;
    std::string order_state;
    std::string payments;
  };
  const std::vector<Case> cases = {
      {"payment", "/api/v1/payments", [](const Shop& s) { return s.PaymentBody(); }, "completed/completed/false", "1"},
      {"void", "/api/v1/orders/void",
       [](const Shop& s) { return Json{{"order_id", s.order}, {"reason", "wrong table"}, {"type", "ALL"}}.dump(); },
       "cancelled/pending/true", "0"},
      {"split bill", "/api/v1/orders/split-bill",
       [](const Shop& s) {
         return Json{{"order_id", s.order}, {"payment_method_id", s.method}, {"type", "AMOUNT"}, {"amount", 5}}.dump();
       },
       "", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shop shop;
    const auto res = SendAndEnd(*server, c.path, c.body(shop), shop.auth, "SyncRep");
    EXPECT_EQ(res.status, 200) << res.body;
    if (res.status != 200) continue;
    EXPECT_EQ(Json::parse(res.body)["success"], true) << res.body;
    if (!c.order_state.empty()) {
      EXPECT_EQ(shop.OrderState(), c.order_state);
    }
    EXPECT_EQ(shop.Payments(), c.payments);
    if (c.payments == "1") {
      const Json data = Json::parse(res.body)["data"];
      const std::string id = data.contains("payment_id") ? data["payment_id"] : data["id"];
      EXPECT_EQ(Cluster().Scalar("SELECT count(*) FROM payments WHERE id = '" + id + "'"), "1");
    }
  }
}

TEST(CommitInDoubt, ACommitThatWasRolledBackAnswers503AndCanBeSentAgain) {
  // A payment marked "slow" sleeps in a deferred trigger, inside COMMIT but
  // before its commit is written: ending the session there rolls it back.
  Cluster().Exec(Cluster().admin.DB,
                 "CREATE OR REPLACE FUNCTION slow_commit() RETURNS trigger AS $$ BEGIN PERFORM pg_sleep(30); "
                 "RETURN NULL; END $$ LANGUAGE plpgsql;"
                 "DROP TRIGGER IF EXISTS slow_commit ON payments;"
                 "CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON payments DEFERRABLE INITIALLY DEFERRED "
                 "FOR EACH ROW WHEN (NEW.transaction_id = 'slow') EXECUTE FUNCTION slow_commit();");
  LogCapture quiet;
  auto server = TestServer::ForApp(ServiceConfig(Cluster().admin.Port));
  Shop shop;
  const auto res = SendAndEnd(*server, "/api/v1/payments", shop.PaymentBody("slow"), shop.auth, "PgSleep");
  EXPECT_EQ(res.status, 503) << res.body;
  EXPECT_EQ(res.body, R"({"success":false,"data":null,"errors":[{"code":"service_unavailable",)"
                      R"("entity":"OrderHandler::CreatePayment","cause":"database unavailable"}]})");
  EXPECT_EQ(shop.Payments(), "0");
  EXPECT_EQ(shop.OrderState(), "pending/pending/false");
  // Sent again, it goes through (and waits for the standby again).
  const auto again = SendAndEnd(*server, "/api/v1/payments", shop.PaymentBody(), shop.auth, "SyncRep");
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(shop.Payments(), "1");
}

TEST(CommitInDoubt, ACommitWhoseOutcomeCannotBeAskedAnswers503) {
  TcpProxy proxy(static_cast<unsigned short>(std::stoi(Cluster().admin.Port)));
  LogCapture quiet;
  auto server = TestServer::ForApp(ServiceConfig(std::to_string(proxy.Port())));
  Shop shop;
  HttpResponse res;
  std::thread till([&] { res = server->Client().Post("/api/v1/payments", shop.PaymentBody(), shop.auth); });
  // The database goes out of reach while the COMMIT waits.
  const std::string pid = Cluster().SessionWaitingOn("SyncRep");
  ASSERT_FALSE(pid.empty());
  const auto start = Clock::now();
  proxy.Stop();
  till.join();
  const auto took = Clock::now() - start;
  Cluster().End(pid);
  EXPECT_EQ(res.status, 503) << res.body;
  EXPECT_EQ(Json::parse(res.body)["errors"][0]["code"], "service_unavailable");
  // It kept asking for as long as the pool waits for a connection.
  EXPECT_GE(took, 1800ms);
  EXPECT_LT(took, 6s);
}

}  // namespace
}  // namespace pos::testing
