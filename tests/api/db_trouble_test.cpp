// The service while PostgreSQL is away, short of connections or holding a row
// for another session: the token check and sign-in say 503 rather than
// signing tills out, a route that cannot get a connection says 503, a held
// order row stalls only the payments that need it, each of which gets its
// time-out answer, and no failure is answered for a stored payment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "internal/db/pqxx_include.hpp"
#include "internal/util/uuid.hpp"
#include "tests/api/auth_fixtures.hpp"
#include "tests/support/tcp_proxy.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using authfx::Bearer;
using Json = nlohmann::ordered_json;

constexpr const char* kUnavailable =
    R"({"error":"service_unavailable","message":"Service temporarily unavailable","code":503})";
constexpr const char* kInvalidToken =
    R"({"error":"auth_error","message":"Invalid or expired token","details":{"entity":"auth_handler"},"code":401})";

// A tenant with a manager, a cash method and unpaid orders, in SQL.
struct Shop {
  authfx::Seed seed;
  entities::Organization org = seed.Org();
  entities::Outlet outlet = seed.Outlet(org.ID);
  entities::User manager = seed.User(org.ID, "manager", "m-" + util::ToString(util::NewUUID()) + "@example.com",
                                     outlet.ID);
  Headers auth = Bearer(authfx::Token(manager));
  std::string method = Scalar("INSERT INTO payment_methods (organization_id, name, type, created_at, updated_at) "
                              "VALUES ('" + util::ToString(org.ID) + "', 'Cash', 'cash', now(), now()) RETURNING id");

  std::string Order() {
    return Scalar("INSERT INTO orders (organization_id, outlet_id, user_id, order_number, order_type, status, "
                  "payment_status, subtotal, tax_amount, total_amount, remaining_amount, created_at, updated_at) "
                  "VALUES ('" + util::ToString(org.ID) + "', '" + util::ToString(outlet.ID) + "', '" +
                  util::ToString(manager.ID) + "', 'ORD-' || gen_random_uuid(), 'dine_in', 'pending', 'pending', "
                  "20, 0, 20, 20, now(), now()) RETURNING id");
  }
  std::string PaymentBody(const std::string& order) const {
    return Json{{"order_id", order}, {"payment_method_id", method}, {"amount", 20}}.dump();
  }
  static std::int64_t Payments(const std::string& order) {
    return Count("SELECT count(*) FROM payments WHERE order_id = '" + order + "'");
  }
};

// The service over a relay to the test database, which can take it away.
struct Relayed {
  TcpProxy proxy{static_cast<unsigned short>(std::stoi(TestDatabase().Port))};
  LogCapture quiet;
  std::unique_ptr<TestServer> server;
  explicit Relayed(const std::function<void(config::Database&)>& tune = {}) {
    auto cfg = TestConfig();
    cfg.Database.Port = std::to_string(proxy.Port());
    cfg.Database.PoolWaitTimeoutInSecond = 2;
    if (tune) tune(cfg.Database);
    server = TestServer::ForApp(cfg);
  }
};

// Asks until the answer has the status or the time is up; the last answer.
HttpResponse AnswerWithin(HttpClient& client, const std::string& path, const Headers& h, int status,
                          std::chrono::milliseconds within) {
  const auto until = Clock::now() + within;
  HttpResponse res = client.Get(path, h);
  while (res.status != status && Clock::now() < until) {
    std::this_thread::sleep_for(50ms);
    res = client.Get(path, h);
  }
  return res;
}

TEST(DatabaseOutage, TheTokenCheckAnswers503WhileItIsAwayAnd200OnceItIsBackWithoutARestart) {
  Shop shop;
  const auto deleted = shop.seed.User(shop.org.ID, "cashier", "gone@example.com");
  const auto inactive = shop.seed.User(shop.org.ID, "cashier", "off@example.com", std::nullopt, false);
  ExecSql("DELETE FROM users WHERE id = '" + util::ToString(deleted.ID) + "'");
  const Headers gone = Bearer(authfx::Token(deleted));
  const Headers off = Bearer(authfx::Token(inactive));
  const Headers forged = Bearer(authfx::Token(shop.manager) + "x");

  Relayed db;
  TcpProxy& proxy = db.proxy;
  HttpClient client = db.server->Client();

  // A guarded route (the middleware's check) and the routes that check a
  // token themselves.
  const std::vector<std::string> routes = {"/api/v1/users", "/api/v1/auth/profile", "/api/v1/auth/validate"};
  for (const auto& r : routes) EXPECT_EQ(client.Get(r, shop.auth).status, 200) << r;

  proxy.Stop();
  for (const auto& r : routes) {
    SCOPED_TRACE(r);
    auto res = client.Get(r, shop.auth);
    EXPECT_EQ(res.status, 503);
    EXPECT_EQ(res.body, kUnavailable);
    // Whether the user still exists cannot be known either.
    EXPECT_EQ(client.Get(r, gone).status, 503);
  }
  auto refreshed = client.Post("/api/v1/auth/refresh", "", shop.auth);
  EXPECT_EQ(refreshed.status, 503);
  EXPECT_EQ(refreshed.body, kUnavailable);
  // A token that fails its own check needs no database.
  EXPECT_EQ(client.Get("/api/v1/users", forged).body, kInvalidToken);

  proxy.Start();
  for (const auto& r : routes) {
    EXPECT_EQ(AnswerWithin(client, r, shop.auth, 200, 5s).status, 200) << r;
  }
  // Missing, deleted and deactivated users keep their 401.
  EXPECT_EQ(client.Get("/api/v1/users", gone).body, kInvalidToken);
  EXPECT_EQ(client.Get("/api/v1/users", off).body, kInvalidToken);
  EXPECT_EQ(client.Get("/api/v1/auth/profile", off).status, 401);
}

TEST(DatabaseOutage, SignInAnswers503WhileItIsAwayAnd200OnceItIsBack) {
  Shop shop;
  Relayed db;
  TcpProxy& proxy = db.proxy;
  HttpClient client = db.server->Client();
  auto login = [&](const std::string& email, const std::string& password) {
    return client.Post("/api/v1/auth/login", Json{{"email", email}, {"password", password}}.dump());
  };
  const std::string unknown = "nobody-" + util::ToString(util::NewUUID()) + "@example.com";
  EXPECT_EQ(login(shop.manager.Email, authfx::kPassword).status, 200);

  proxy.Stop();
  // Whether the account exists or the password is right cannot be known.
  for (const auto& [email, password] : std::vector<std::pair<std::string, std::string>>{
           {shop.manager.Email, authfx::kPassword}, {shop.manager.Email, "wrong-pass"}, {unknown, "wrong-pass"}}) {
    SCOPED_TRACE(email + " " + password);
    const auto res = login(email, password);
    EXPECT_EQ(res.status, 503);
    EXPECT_EQ(res.body, kUnavailable);
  }

  proxy.Start();
  auto res = login(shop.manager.Email, authfx::kPassword);
  for (const auto until = Clock::now() + 5s; res.status != 200 && Clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    res = login(shop.manager.Email, authfx::kPassword);
  }
  EXPECT_EQ(res.status, 200) << res.body;
  // Unknown e-mails and wrong passwords keep their 401.
  EXPECT_EQ(login(shop.manager.Email, "wrong-pass").status, 401);
  EXPECT_EQ(login(unknown, "wrong-pass").status, 401);
}

// Every new connection after the token check's is closed at once: whatever
// the route makes of the failure, it answers 503 in its own shape, without
// the database's text.
TEST(ConnectionRefused, EveryRouteAnswers503WithoutDatabaseText) {
  Shop shop;
  const std::string order = shop.Order();
  // A connection per statement scope.
  Relayed db([](config::Database& d) { d.MaxIdleConnectionsInSecond = 0; });
  TcpProxy& proxy = db.proxy;
  HttpClient client = db.server->Client();
  const std::string outlet = util::ToString(shop.outlet.ID);
  const auto envelope = [](const char* entity) {
    return std::string(R"({"success":false,"data":null,"errors":[{"code":"service_unavailable","entity":")") +
           entity + R"(","cause":"database unavailable"}]})";
  };
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // Its outlet check failing read as "outlet not found: ..." before.
      {"POST", "/api/v1/orders",
       Json{{"outlet_id", outlet},
            {"order_type", "dine_in"},
            {"order_items", Json::array({Json{{"product_id", util::ToString(util::NewUUID())}, {"quantity", 1}}})}}
           .dump(),
       envelope("OrderHandler::CreateOrder")},
      {"POST", "/api/v1/payments", shop.PaymentBody(order), envelope("OrderHandler::CreatePayment")},
      {"GET", "/api/v1/orders/" + order, "", envelope("OrderHandler::GetOrderByID")},
      {"GET", "/api/v1/categories", "", envelope("category_service")},
      {"GET", "/api/v1/users", "", kUnavailable},
      {"GET", "/api/v1/outlets/printer-setting/" + outlet, "", kUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    proxy.AcceptOnly(1);
    const auto res = std::string_view(c.method) == "GET" ? client.Get(c.path, shop.auth)
                                                         : client.Post(c.path, c.body, shop.auth);
    proxy.AcceptAll();
    EXPECT_EQ(res.status, 503);
    EXPECT_EQ(res.body, c.answer);
  }
  EXPECT_EQ(Shop::Payments(order), 0);
  // With connections to be had again, the same routes answer.
  EXPECT_EQ(client.Get("/api/v1/orders/" + order, shop.auth).status, 200);
  EXPECT_EQ(client.Get("/api/v1/users", shop.auth).status, 200);
}

TEST(HeldOrderRow, OtherRoutesKeepAnsweringAndEachWaitingPaymentGetsItsTimeOutAnswer) {
  Shop shop;
  const std::string order = shop.Order();
  auto cfg = TestConfig();
  cfg.Database.LockTimeoutInSecond = 2;
  cfg.Database.MaxOpenConnectionsInSecond = 32;
  LogCapture quiet;
  // Two workers only: the six payments below outnumber them three times.
  auto server = TestServer::ForApp(cfg, {.port = "0", .io_threads = 2, .workers = 2});

  pqxx::connection holder(TestDatabase().DSN());
  pqxx::work hold(holder);
  hold.exec("SELECT id FROM orders WHERE id = '" + order + "' FOR UPDATE");

  constexpr int kPayments = 6;
  std::vector<HttpResponse> paid(kPayments);
  std::vector<Clock::duration> took(kPayments);
  std::vector<std::thread> tills;
  for (int i = 0; i < kPayments; ++i) {
    tills.emplace_back([&, i] {
      HttpClient till = server->Client();
      const auto start = Clock::now();
      paid[static_cast<size_t>(i)] = till.Post("/api/v1/payments", shop.PaymentBody(order), shop.auth);
      took[static_cast<size_t>(i)] = Clock::now() - start;
    });
  }
  std::this_thread::sleep_for(100ms);
  // Meanwhile the profile route answers at once, again and again.
  HttpClient client = server->Client();
  std::vector<Clock::duration> profile;
  while (profile.size() < 30) {
    const auto start = Clock::now();
    EXPECT_EQ(client.Get("/api/v1/auth/profile", shop.auth).status, 200);
    profile.push_back(Clock::now() - start);
  }
  for (auto& t : tills) t.join();
  std::sort(profile.begin(), profile.end());
  EXPECT_LT(profile.back(), 1s) << "the slowest profile answer";
  EXPECT_LT(profile[profile.size() / 2], 200ms) << "the median profile answer";

  for (int i = 0; i < kPayments; ++i) {
    SCOPED_TRACE(i);
    const auto& res = paid[static_cast<size_t>(i)];
    EXPECT_EQ(res.status, 503) << res.body;
    const Json body = Json::parse(res.body);
    EXPECT_EQ(body["success"], false);
    EXPECT_EQ(body["errors"][0]["code"], "service_unavailable");
    EXPECT_EQ(body["errors"][0]["entity"], "OrderHandler::CreatePayment");
    // The lock wait bounded as a whole: it ends as a statement time-out.
    EXPECT_NE(body["errors"][0]["cause"].get<std::string>().find("canceling statement due to statement timeout"),
              std::string::npos);
    // Within the lock time-out and a second.
    EXPECT_LT(took[static_cast<size_t>(i)], 3s);
  }
  EXPECT_EQ(Shop::Payments(order), 0);

  hold.commit();
  HttpClient till = server->Client();
  EXPECT_EQ(till.Post("/api/v1/payments", shop.PaymentBody(order), shop.auth).status, 200);
  EXPECT_EQ(Shop::Payments(order), 1);
}

// A role of its own with few connections allowed, for a server whose pool
// may open many more and keeps none idle: the service runs short of
// connections at every step of a payment, the read-back included.
struct ScarceRole {
  std::string name = "pos_scarce_" + std::to_string(::getpid());
  std::string password = "scarce-" + util::ToString(util::NewUUID());

  explicit ScarceRole(int connections) {
    ExecSql("DROP ROLE IF EXISTS " + name);
    ExecSql("CREATE ROLE " + name + " LOGIN PASSWORD '" + password + "' CONNECTION LIMIT " +
            std::to_string(connections));
    ExecSql("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + name + "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " +
            name);
  }
  ~ScarceRole() {
    try {
      ExecSql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" + name + "'");
      ExecSql("DROP OWNED BY " + name + "; DROP ROLE " + name);
    } catch (...) {
      // The cluster is thrown away after the run.
    }
  }
};

TEST(ConnectionShortage, NoPaymentIsStoredWhoseRequestWasAnsweredWithAFailure) {
  Shop shop;
  constexpr int kOrders = 48;
  std::vector<std::string> orders;
  for (int i = 0; i < kOrders; ++i) orders.push_back(shop.Order());

  ScarceRole role(3);
  auto cfg = TestConfig();
  cfg.Database.Username = role.name;
  cfg.Database.Password = role.password;
  cfg.Database.MaxIdleConnectionsInSecond = 0;
  cfg.Database.MaxOpenConnectionsInSecond = 12;
  LogCapture quiet;
  std::vector<int> status(kOrders);
  {
    auto server = TestServer::ForApp(cfg, {.port = "0", .io_threads = 2, .workers = 12});
    std::vector<std::thread> tills;
    for (int t = 0; t < 12; ++t) {
      tills.emplace_back([&, t] {
        HttpClient till = server->Client();
        for (int i = t; i < kOrders; i += 12) {
          status[static_cast<size_t>(i)] =
              till.Post("/api/v1/payments", shop.PaymentBody(orders[static_cast<size_t>(i)]), shop.auth).status;
        }
      });
    }
    for (auto& t : tills) t.join();
  }
  int answered_ok = 0;
  for (int i = 0; i < kOrders; ++i) {
    SCOPED_TRACE(i);
    const auto stored = Shop::Payments(orders[static_cast<size_t>(i)]);
    EXPECT_NE(status[static_cast<size_t>(i)], 401) << "a shortage is no sign-out";
    if (status[static_cast<size_t>(i)] == 200) {
      ++answered_ok;
      EXPECT_EQ(stored, 1);
    } else {
      EXPECT_EQ(stored, 0) << "answered " << status[static_cast<size_t>(i)] << " but stored";
    }
  }
  // Both happened: the shortage was real and payments still went through.
  EXPECT_GT(answered_ok, 0);
  EXPECT_LT(answered_ok, kOrders);
}

}  // namespace
}  // namespace pos::testing
