/*
 * Signs in, validates, refreshes and signs out over HTTP against an application server shared by
 * the whole suite, and compares answers largely as exact bytes together with the log lines each
 * request leaves. Before each test the tables are emptied and one organization is seeded with an
 * active manager and a deactivated cashier, so the server outlives the rows it serves. Other tests
 * measure the timing of refusals, read the route table, and flood a small server of their own with
 * sign-ins. A second fixture mounts the token guard on a tiny engine whose one route echoes the
 * request context, which shows what the guard takes from the user's row and what from the headers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "internal/middleware/auth_middleware.hpp"
#include "internal/middleware/middleware.hpp"
#include "internal/processor/user_processor.hpp"
#include "internal/util/uuid.hpp"
#include "tests/api/auth_fixtures.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using authfx::Bearer;
using Json = nlohmann::ordered_json;

// Builds the 401 body as text, because the tests compare bytes and so pin the key order as well.
// The message is pasted in unescaped, so it must not hold a quote or a backslash.
std::string Unauthorized(std::string_view message) {
  return R"({"error":"error","message":")" + std::string(message) + R"(","code":401})";
}
std::string Invalid(std::string_view message) {
  // The details block is constant here: a blank field and an unreadable body differ in the message
  // alone.
  return R"({"error":"validation_error","message":")" + std::string(message) +
         R"(","details":{"entity":"auth_handler","error_code":"303"},"code":400})";
}

// The server is static and lives as long as the suite, while the client, the repositories and the
// rows are made anew for each test. Rows kept from an earlier test would be gone from the
// database, so tests must use the members filled in SetUp.
class AuthApiTest : public ::testing::Test {
 protected:
  // release() gives up the unique_ptr's ownership to the raw static pointer, which
  // TearDownTestSuite must then delete.
  static void SetUpTestSuite() { server = TestServer::ForApp(TestConfig()).release(); }
  static void TearDownTestSuite() { delete server; }

  void SetUp() override {
    // Emptying comes first, since it would otherwise wipe the new rows. The order after it follows
    // the keys: the outlet needs the organization's ID, and mia needs both.
    TruncateAll();
    org = seed.Org();
    outlet = seed.Outlet(org.ID);
    mia = seed.User(org.ID, "manager", "mia@example.com", outlet.ID);
    // The row is created active and switched off by a second statement inside User(); the returned
    // copy says inactive too.
    dan = seed.User(org.ID, "cashier", "dan@example.com", std::nullopt, /*active=*/false);
  }

  static std::string LoginBody(std::string_view email, std::string_view password) {
    return Json{{"email", email}, {"password", password}}.dump();
  }

  static TestServer* server;
  // Runs in the fixture's constructor, which gtest calls after SetUpTestSuite, so the static
  // pointer is already set when it is dereferenced here.
  HttpClient client = server->Client();
  authfx::Seed seed;
  entities::Organization org;
  entities::Outlet outlet;
  entities::User mia, dan;
};
TestServer* AuthApiTest::server = nullptr;

TEST_F(AuthApiTest, LoginAnswersTheEnvelopeWithTokenExpiryAndUser) {
  LogCapture logs;
  // Taken before the request so that the unknown moment of issue is bracketed. If the request runs
  // from 10:00:00.0 to 10:00:00.2, the expiry has to fall between those two times on the next day.
  const Time before = Now();
  auto res = client.Post("/api/v1/auth/login", LoginBody("mia@example.com", authfx::kPassword));
  ASSERT_EQ(res.status, 200) << res.body;
  const Json body = res.Json();
  const std::string token = body["data"]["token"];
  const std::string expires = body["data"]["expires_at"];
  // The token and the expiry cannot be known in advance, so they are read from the answer and put
  // back into the expected text. Everything around them, including key order and the null errors,
  // is then compared byte for byte.
  EXPECT_EQ(res.body, R"({"success":true,"data":{"token":")" + token + R"(","expires_at":")" + expires +
                          R"(","user":)" + authfx::UserJson(mia) + R"(},"errors":null})");
  auto at = ParseRFC3339(expires);
  ASSERT_TRUE(at);
  EXPECT_GE(*at, before + 24h);
  EXPECT_LE(*at, Now() + 24h);
  EXPECT_EQ(client.Get("/api/v1/auth/validate", Bearer(token)).status, 200);
  EXPECT_EQ(logs.Matching("AuthHandler::Login -> Successfully logged in user = mia@example.com").size(), 1u);
  // The capture is still open after the validate request above, so its lines are searched too.
  // Neither the plain password, its hash nor the issued token may show up in a log line.
  for (const auto& line : logs.Lines()) {
    EXPECT_EQ(line.find(authfx::kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find(authfx::PasswordHash()), std::string::npos) << line;
    EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
}

TEST_F(AuthApiTest, LoginFailures) {
  struct Case {
    std::string name, body;
    int status;
    std::string want, log;
  };
  // The two rows for dan pin the order of the checks: the deactivated answer is given only after
  // the password matched, and a wrong password gets the same text as an unknown e-mail. In the
  // nesting rows the outer object counts as a level, so 64 arrays make 65 levels. The NUL reaches
  // the server as an escape, because LoginBody dumps through the JSON library.
  const std::vector<Case> cases = {
      {"e-mail in other letter case", LoginBody("Mia@example.com", authfx::kPassword), 401,
       Unauthorized("invalid credentials"), "AuthHandler::Login -> Failed to login"},
      {"unknown e-mail", LoginBody("who@example.com", authfx::kPassword), 401, Unauthorized("invalid credentials"),
       "AuthHandler::Login -> Failed to login"},
      {"wrong password", LoginBody("mia@example.com", "wrong-pass"), 401, Unauthorized("invalid credentials"),
       "AuthHandler::Login -> Failed to login"},
      {"deactivated, right password", LoginBody("dan@example.com", authfx::kPassword), 401,
       Unauthorized("user account is deactivated"), "AuthHandler::Login -> Failed to login"},
      {"deactivated, wrong password", LoginBody("dan@example.com", "wrong-pass"), 401,
       Unauthorized("invalid credentials"), "AuthHandler::Login -> Failed to login"},
      {"blank e-mail", LoginBody(" \t ", authfx::kPassword), 400, Invalid("Email is required"),
       "AuthHandler::Login -> email is required"},
      {"missing e-mail", R"({"password":"x"})", 400, Invalid("Email is required"),
       "AuthHandler::Login -> email is required"},
      {"blank password", LoginBody("mia@example.com", "  "), 400, Invalid("Password is required"),
       "AuthHandler::Login -> password is required"},
      {"not JSON", "email=mia@example.com", 400, Invalid("Invalid request body"),
       "AuthHandler::Login -> request binding failed"},
      {"empty body", "", 400, Invalid("Invalid request body"), "AuthHandler::Login -> request binding failed"},
      {"e-mail of the wrong type", R"({"email":5,"password":"x"})", 400, Invalid("Invalid request body"),
       "AuthHandler::Login -> request binding failed"},
      {"a list", "[]", 400, Invalid("Invalid request body"), "AuthHandler::Login -> request binding failed"},
      {"nested past 10000 levels", R"({"email":"mia@example.com","password":"x","x":)" + std::string(10000, '[') +
                                       std::string(10000, ']') + "}",
       400, Invalid("Invalid request body"), "AuthHandler::Login -> request binding failed"},
      {"nested 65 levels", R"({"email":"mia@example.com","password":"x","x":)" + std::string(64, '[') +
                               std::string(64, ']') + "}",
       400, Invalid("Invalid request body"), "AuthHandler::Login -> request binding failed"},
      {"NUL in the password", LoginBody("mia@example.com", std::string(authfx::kPassword) + std::string(1, '\0')), 400,
       Invalid("Invalid request body"), "AuthHandler::Login -> request binding failed"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the count of one line tied to this request alone.
    LogCapture logs;
    auto res = client.Post("/api/v1/auth/login", c.body);
    EXPECT_EQ(res.status, c.status) << c.name;
    EXPECT_EQ(res.body, c.want) << c.name;
    auto lines = logs.Matching(c.log);
    // Must be an ASSERT: with no matching line, the lines[0] below would read past the end of an
    // empty vector.
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find("level=error"), std::string::npos) << c.name;
  }
  // A body past 1 MiB is refused by the server before the route runs.
  auto big = client.Post("/api/v1/auth/login", LoginBody("mia@example.com", std::string(1024 * 1024, 'p')));
  // The password alone is 1048576 bytes, exactly 1 MiB, so the JSON around it is what takes the
  // body over the limit.
  EXPECT_EQ(big.status, 413);
  // This refusal has the success/data/errors envelope, unlike the error/message bodies the login
  // route gives for its own failures.
  EXPECT_EQ(big.body,
            R"({"success":false,"data":null,"errors":[{"code":"303","entity":"request","cause":"request body too large"}]})");
  // Padding blanks only decide emptiness: the e-mail is looked up as sent.
  EXPECT_EQ(client.Post("/api/v1/auth/login", LoginBody(" mia@example.com", authfx::kPassword)).body,
            Unauthorized("invalid credentials"));
  // Body keys match without regard to case, as in every other body.
  EXPECT_EQ(client
                .Post("/api/v1/auth/login",
                      R"({"EMAIL":"mia@example.com","Password":")" + std::string(authfx::kPassword) + "\"}")
                .status,
            200);
}

// An unknown e-mail costs the same bcrypt check as a wrong password, so the two
// refusals cannot be told apart by their timing. Tries alternate, so a load on
// the machine weighs on both alike; a measurement spoiled by a burst is taken
// again.
TEST_F(AuthApiTest, UnknownEmailAndWrongPasswordTakeTheSameTime) {
  using Clock = std::chrono::steady_clock;
  // Measures the whole round trip as the caller sees it, on a steady clock that adjustments of the
  // system time don't move. It also checks that status and body are the same for both kinds of
  // refusal, so time is the one thing left to compare.
  auto timed = [&](const std::string& body) {
    const auto start = Clock::now();
    auto res = client.Post("/api/v1/auth/login", body);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(res.body, Unauthorized("invalid credentials"));
    return ms;
  };
  // Takes the vector by value, so sorting leaves the caller's samples in order. With nine samples
  // it returns index 4, the true middle; an even count would give the upper of the two middle
  // values. An empty vector is not allowed.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const std::string unknown = LoginBody("nobody@example.com", "wrong-pass");
  const std::string wrong = LoginBody("mia@example.com", "wrong-pass");
  // One unmeasured request of each kind first, so that costs met only once, such as opening a
  // connection or building a cached value, stay out of the samples.
  timed(unknown);
  timed(wrong);
  double unknown_ms = 0, wrong_ms = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Samples start empty on each attempt, so a spoiled round does not weigh on the next median.
    std::vector<double> u, w;
    for (int i = 0; i < 9; ++i) {
      u.push_back(timed(unknown));
      w.push_back(timed(wrong));
    }
    unknown_ms = median(u);
    wrong_ms = median(w);
    // The larger median may exceed the smaller by at most a fifth. Medians of 64 and 70 ms pass,
    // as 70 is under 76.8, and end the loop; 64 and 80 ms do not, and lead to another round. After
    // the third round its medians stand and the check below judges them.
    if (std::max(unknown_ms, wrong_ms) <= 1.2 * std::min(unknown_ms, wrong_ms)) break;
  }
  EXPECT_LE(std::max(unknown_ms, wrong_ms), 1.2 * std::min(unknown_ms, wrong_ms))
      << "median ms: unknown e-mail " << unknown_ms << ", wrong password " << wrong_ms;
}

TEST_F(AuthApiTest, TokenRoutesWithoutAToken) {
  struct Route {
    std::string method, path, op;
  };
  const std::vector<Route> routes = {{"POST", "/api/v1/auth/logout", "Logout"},
                                     {"POST", "/api/v1/auth/refresh", "RefreshToken"},
                                     {"GET", "/api/v1/auth/validate", "ValidateToken"},
                                     {"GET", "/api/v1/auth/profile", "GetProfile"}};
  // No header at all, a scheme with nothing after it, a lower-case scheme, a second blank before
  // the token, and a bare token. All five count as no token, so the scheme is matched exactly, and
  // "Token is required" is the answer instead of a complaint about a malformed token.
  const std::vector<Headers> no_token = {{},
                                         {{"Authorization", "Bearer "}},
                                         {{"Authorization", "bearer abc"}},
                                         {{"Authorization", "Bearer  abc"}},
                                         {{"Authorization", "abc"}}};
  for (const auto& r : routes) {
    for (const auto& h : no_token) {
      LogCapture logs;
      auto res = client.Do(r.method, r.path, {}, h);
      EXPECT_EQ(res.status, 401) << r.path;
      EXPECT_EQ(res.body, Unauthorized("Token is required")) << r.path;
      EXPECT_EQ(logs.Matching("AuthHandler::" + r.op + " -> token is required").size(), 1u) << r.path;
    }
  }
}

TEST_F(AuthApiTest, ValidateProfileLogoutAndRefresh) {
  // Minted by the fixture with the server's secret, so this test does not depend on the login
  // route.
  const std::string token = authfx::Token(mia);
  {
    LogCapture logs;
    auto res = client.Get("/api/v1/auth/validate", Bearer(token));
    EXPECT_EQ(res.status, 200);
    // The user is the whole body here, with no envelope around it; the profile route below answers
    // the same way.
    EXPECT_EQ(res.body, authfx::UserJson(mia));
    EXPECT_EQ(
        logs.Matching("AuthHandler::ValidateToken -> Successfully validated token for user = mia@example.com").size(),
        1u);
  }
  {
    LogCapture logs;
    auto res = client.Get("/api/v1/auth/profile", Bearer(token));
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, authfx::UserJson(mia));
    EXPECT_EQ(
        logs.Matching("AuthHandler::GetProfile -> Successfully retrieved profile for user = mia@example.com").size(),
        1u);
  }
  {
    LogCapture logs;
    auto res = client.Post("/api/v1/auth/logout", "", Bearer(token));
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"message":"Successfully logged out"})");
    EXPECT_EQ(logs.Matching("AuthHandler::Logout -> Successfully logged out").size(), 1u);
    EXPECT_EQ(client.Get("/api/v1/auth/profile", Bearer(token)).status, 200);  // nothing was revoked
  }
  {
    LogCapture logs;
    const Time before = Now();
    auto res = client.Post("/api/v1/auth/refresh", "", Bearer(token));
    ASSERT_EQ(res.status, 200) << res.body;
    const Json body = res.Json();
    const std::string fresh = body["token"];
    // Refresh gives the same token, expires_at and user keys as login, but at the top level and
    // not under "data".
    EXPECT_EQ(res.body, R"({"token":")" + fresh + R"(","expires_at":")" + body["expires_at"].get<std::string>() +
                            R"(","user":)" + authfx::UserJson(mia) + "}");
    EXPECT_GE(*ParseRFC3339(body["expires_at"].get<std::string>()), before + 24h);
    EXPECT_EQ(client.Get("/api/v1/auth/validate", Bearer(fresh)).status, 200);
    EXPECT_EQ(
        logs.Matching("AuthHandler::RefreshToken -> Successfully refreshed token for user = mia@example.com").size(),
        1u);
  }
}

TEST_F(AuthApiTest, RefusedTokensAnswer401WithTheReason) {
  // Login grants 24 hours, so a token issued 25 hours ago ran out an hour ago. Its signature is
  // still good, which makes expiry the one reason to refuse it.
  const std::string expired = authfx::Token(mia, Now() - 25h);
  const std::string cashier = authfx::Token(dan);  // deactivated
  // The token names a user whose row is deleted before the requests. It still verifies, so the
  // refusal has to come from looking the user up.
  const entities::User gone = seed.User(org.ID, "waiter", "gone@example.com");
  const std::string gone_token = authfx::Token(gone);
  ASSERT_TRUE(seed.users->Delete(seed.ctx, gone.ID));
  struct Case {
    std::string method, path, token, prefix, log;
  };
  const std::vector<Case> cases = {
      {"POST", "/api/v1/auth/refresh", expired, "invalid token: token has invalid claims: token is expired",
       "AuthHandler::RefreshToken -> Failed to refresh token"},
      {"POST", "/api/v1/auth/logout", expired, "invalid token: ", "AuthHandler::Logout -> Failed to logout"},
      {"GET", "/api/v1/auth/validate", "a.b.c", "invalid token: token is malformed",
       "AuthHandler::ValidateToken -> Failed to validate token"},
      {"GET", "/api/v1/auth/profile", cashier, "user account is deactivated",
       "AuthHandler::GetProfile -> Failed to get profile"},
      {"GET", "/api/v1/auth/profile", gone_token, "user not found: user not found: record not found",
       "AuthHandler::GetProfile -> Failed to get profile"},
  };
  for (const auto& c : cases) {
    LogCapture logs;
    auto res = client.Do(c.method, c.path, {}, Bearer(c.token));
    EXPECT_EQ(res.status, 401) << c.path;
    const Json body = res.Json();
    EXPECT_EQ(body["error"], "error");
    // rfind with position 0 can match only at the start: it returns 0 when the message begins with
    // the prefix and npos otherwise. Text after the prefix is left open.
    EXPECT_EQ(body["message"].get<std::string>().rfind(c.prefix, 0), 0u) << res.body;
    EXPECT_EQ(body["code"], 401);
    EXPECT_FALSE(body.contains("details"));
    EXPECT_EQ(logs.Matching(c.log).size(), 1u) << c.path;
  }
}

TEST_F(AuthApiTest, TokenChecksOnProtectedRoutesFollowTheRow) {
  const std::string token = authfx::Token(mia);
  const std::string pw_path = "/api/v1/users/" + util::ToString(mia.ID) + "/password";
  // Chosen so that the route itself turns it down with 400. A 400 therefore shows that the request
  // got past the guard, while 401 or 403 would show that the guard stopped it.
  const std::string pw_body = R"({"current_password":"x","new_password":"x"})";
  EXPECT_EQ(client.Get("/api/v1/users", Bearer(token)).status, 200);

  // A role change from manager to cashier closes the manager routes for the same token.
  ASSERT_TRUE(seed.users->UpdateColumns(seed.ctx, mia.ID, {{"role", db::ToParam("cashier")}}));
  auto res = client.Get("/api/v1/users", Bearer(token));
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(
      res.body,
      R"({"error":"auth_error","message":"Insufficient permissions","details":{"entity":"auth_handler"},"code":403})");
  EXPECT_EQ(client.Put(pw_path, pw_body, Bearer(token)).status, 400);  // the A guard lets a cashier through

  // A deactivated user's token is refused on the next request.
  ASSERT_TRUE(seed.users->UpdateActiveStatus(seed.ctx, mia.ID, false));
  res = client.Put(pw_path, pw_body, Bearer(token));
  EXPECT_EQ(res.status, 401);
  EXPECT_EQ(
      res.body,
      R"({"error":"auth_error","message":"Invalid or expired token","details":{"entity":"auth_handler"},"code":401})");

  // So is the token of a user whose organization was deleted.
  ASSERT_TRUE(seed.users->UpdateActiveStatus(seed.ctx, mia.ID, true));
  // The account is made active and a manager again, and the 200 that follows proves it. Without
  // this step the last 401 could come from the earlier changes and would say nothing about the
  // deleted organization.
  ASSERT_TRUE(seed.users->UpdateColumns(seed.ctx, mia.ID, {{"role", db::ToParam("manager")}}));
  EXPECT_EQ(client.Get("/api/v1/users", Bearer(token)).status, 200);
  ASSERT_TRUE(seed.orgs->Delete(seed.ctx, org.ID));
  EXPECT_EQ(client.Get("/api/v1/users", Bearer(token)).status, 401);
}

TEST_F(AuthApiTest, RouteTableRowsInOrderWithTheirGuards) {
  using router::Guard;
  // Only the head of the table is pinned, row by row and in this order. The real table may be
  // longer, so routes appended after these do not disturb the test, but one inserted among them
  // does.
  const std::vector<std::tuple<std::string, std::string, Guard>> want = {
      {"POST", "/auth/login", Guard::P},
      {"POST", "/auth/logout", Guard::P},
      {"POST", "/auth/refresh", Guard::P},
      {"GET", "/auth/validate", Guard::P},
      {"GET", "/auth/profile", Guard::P},
      {"POST", "/organizations", Guard::P},
      {"POST", "/users", Guard::M},
      {"GET", "/users", Guard::M},
      {"GET", "/users/:id", Guard::M},
      {"PUT", "/users/:id", Guard::M},
      {"DELETE", "/users/:id", Guard::M},
      {"PUT", "/users/:id/activate", Guard::M},
      {"PUT", "/users/:id/deactivate", Guard::M},
      {"POST", "/users/select-outlet", Guard::M},
      {"PUT", "/users/:id/password", Guard::A},
  };
  const auto table = server->application()->router()->RouteTable();
  // Stops the test when the table is too short, since the loop below indexes it up to want.size().
  ASSERT_GE(table.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(std::string(table[i].method), std::get<0>(want[i])) << i;
    EXPECT_EQ(std::string(table[i].path), std::get<1>(want[i])) << i;
    EXPECT_EQ(table[i].guard, std::get<2>(want[i])) << i;
  }
  // The routes that run bcrypt, and only they, go to the hashing pool.
  std::vector<std::string> hashing;
  // Walks the whole table and not just the rows listed above, so a later route moved to the
  // hashing pool fails the comparison as well.
  for (const auto& row : table) {
    if (row.execution == router::Execution::Hashing) hashing.push_back(std::string(row.method) + " " + std::string(row.path));
  }
  EXPECT_EQ(hashing, (std::vector<std::string>{"POST /auth/login", "POST /organizations", "POST /users",
                                               "PUT /users/:id/password"}));
}

TEST_F(AuthApiTest, ASignInBurstLeavesTheWorkersToOtherRoutes) {
  // A server of its own, because the shared one has other pool sizes to suit other tests or none
  // set here. Port "0" lets the system pick a free port, so both can listen at once.
  auto busy = TestServer::ForApp(TestConfig(), {.port = "0", .io_threads = 2, .workers = 2, .hashers = 1});
  const std::string token = authfx::Token(mia);
  // A dozen sign-ins of ~64 ms each queue on the one hasher.
  constexpr int kBurst = 12;
  // Atomic because a dozen threads add to it while the main thread reads it.
  std::atomic<int> signed_in{0};
  std::vector<std::thread> burst;
  for (int i = 0; i < kBurst; ++i) {
    burst.emplace_back([&] {
      auto c = busy->Client();
      if (c.Post("/api/v1/auth/login", LoginBody("mia@example.com", authfx::kPassword)).status == 200) ++signed_in;
    });
  }
  while (busy->server().Active() < kBurst) std::this_thread::sleep_for(1ms);
  // A database route does not wait for them.
  auto c = busy->Client();
  // Sent once all twelve sign-ins are active on the server. If sign-ins ran on the two ordinary
  // workers, this request would have to queue behind them.
  EXPECT_EQ(c.Get("/api/v1/auth/profile", Bearer(token)).status, 200);
  // Read straight after the profile answer and before the joins, which wait for all twelve. One
  // hasher needs about 12 × 64 = 768 ms for the burst, so fewer than six finished means the
  // profile answer came in the first half of it.
  const int done_meanwhile = signed_in.load();
  // The threads hold references to locals of this test, so they must be joined before it returns.
  for (auto& t : burst) t.join();
  EXPECT_EQ(signed_in.load(), kBurst);
  EXPECT_LT(done_meanwhile, kBurst / 2);
}

// The guards over the real token service, on an engine that echoes the context.
class GuardsWithTokens : public ::testing::Test {
 protected:
  // Wires the real auth service to the seeded repositories with the same secret that authfx::Token
  // signs with; another secret would make each token fail. The inner group has an empty prefix and
  // only adds the guard, so the route is /api/v1/echo.
  void SetUp() override {
    TruncateAll();
    org = seed.Org();
    own = seed.Outlet(org.ID, "Own");
    other = seed.Outlet(org.ID, "Other");
    auto auth =
        service::NewAuthService(processor::NewUserProcessor(seed.users, seed.orgs, seed.outlets), authfx::kSecret);
    auto e = std::make_shared<router::Engine>();
    middleware::UseGlobalChain(*e);
    auto mw = middleware::NewAuthMiddleware(auth);
    auto authed = e->Group("/api/v1").Group("", {mw->RequireAuth()});
    authed.GET("/echo", [](router::Context& c) {
      // Reads the identity the guard left in the request context. The handler itself looks at
      // neither token nor headers, so the echo shows exactly what later handlers would be given.
      const auto i = appcontext::FromGinContext(c.Ctx());
      c.JSON(200, router::Json{{"UserID", util::ToString(i.UserID)},
                               {"OrganizationID", util::ToString(i.OrganizationID)},
                               {"OutletID", util::ToString(i.OutletID)},
                               {"UserRole", i.UserRole}});
    });
    srv = std::make_unique<TestServer>(e);
  }

  authfx::Seed seed;
  entities::Organization org;
  entities::Outlet own, other;
  std::unique_ptr<TestServer> srv;
};

TEST_F(GuardsWithTokens, ContextComesFromTheReloadedUser) {
  const std::string nil = util::ToString(util::NilUUID());
  const std::string foreign_org = util::ToString(util::NewUUID());
  struct Case {
    std::string role;
    std::optional<util::UUID> outlet;
    Headers extra;
    std::string want_outlet;
  };
  // The x_owner_id header counts for a superadmin only: it selects the outlet, and when it is
  // absent or not a UUID the outlet is nil, even if the user's row has one. The other roles get
  // the outlet of their row, or nil without one, whatever the header says.
  const std::vector<Case> cases = {
      {"superadmin", own.ID, {{"x_owner_id", util::ToString(other.ID)}}, util::ToString(other.ID)},
      {"superadmin", own.ID, {}, nil},
      {"superadmin", std::nullopt, {{"x_owner_id", "not-a-uuid"}}, nil},
      {"admin", own.ID, {{"x_owner_id", util::ToString(other.ID)}}, util::ToString(own.ID)},
      {"manager", own.ID, {}, util::ToString(own.ID)},
      {"cashier", std::nullopt, {{"x_owner_id", util::ToString(other.ID)}}, nil},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives each case its own address, u1 to u6, as all of these users stay in the
    // table until the test ends.
    const auto u = seed.User(org.ID, c.role, "u" + std::to_string(++n) + "@example.com", c.outlet);
    Headers h = authfx::Bearer(authfx::Token(u));
    h.insert(h.end(), c.extra.begin(), c.extra.end());
    // Sent with every case: a fresh random ID that differs from the seeded organization's. The
    // echo must still show the organization of the user's row, so this header has no say.
    h.emplace_back("x_organization_id", foreign_org);
    auto client = srv->Client();
    auto res = client.Get("/api/v1/echo", h);
    ASSERT_EQ(res.status, 200) << c.role << " " << res.body;
    const Json body = res.Json();
    EXPECT_EQ(body["UserID"], util::ToString(u.ID)) << c.role;
    EXPECT_EQ(body["OrganizationID"], util::ToString(org.ID)) << c.role;
    EXPECT_EQ(body["OutletID"], c.want_outlet) << c.role;
    EXPECT_EQ(body["UserRole"], c.role);
  }
}

}  // namespace
}  // namespace pos::testing
