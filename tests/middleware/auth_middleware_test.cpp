// Bearer-token check and role guards, over a stand-in token service.
#include <gtest/gtest.h>

#include <map>

#include "internal/appcontext/context.hpp"
#include "internal/middleware/auth_middleware.hpp"
#include "internal/middleware/middleware.hpp"
#include "internal/util/uuid.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

const util::UUID kOrg = *util::ParseUUID("11111111-1111-4111-8111-111111111111");
const util::UUID kOtherOrg = *util::ParseUUID("22222222-2222-4222-8222-222222222222");
const util::UUID kOutlet = *util::ParseUUID("33333333-3333-4333-8333-333333333333");
const util::UUID kOtherOutlet = *util::ParseUUID("44444444-4444-4444-8444-444444444444");
// The text form of the nil UUID, which the context yields for a user without an outlet.
const std::string kNil = "00000000-0000-0000-0000-000000000000";

contract::UserResponse User(std::string role, std::optional<util::UUID> outlet) {
  contract::UserResponse u;
  u.ID = util::NewUUID();
  u.OrganizationID = kOrg;
  u.OutletID = outlet;
  u.Name = role + " user";
  u.Email = role + "@example.com";
  u.Role = std::move(role);
  u.IsActive = true;
  return u;
}

// Fixed tokens to fixed users; anything else is refused.
class StubAuthService : public service::AuthService {
 public:
  // The users cover each role, with and without an outlet where that matters. "Superadmin" with a
  // capital S has an outlet, so a test can tell whether it is wrongly treated as "superadmin".
  StubAuthService() {
    users_["tok-superadmin"] = User("superadmin", std::nullopt);
    users_["tok-admin"] = User("admin", kOutlet);
    users_["tok-admin-nooutlet"] = User("admin", std::nullopt);
    users_["tok-manager"] = User("manager", kOutlet);
    users_["tok-cashier"] = User("cashier", kOutlet);
    users_["tok-waiter"] = User("waiter", std::nullopt);
    users_["tok-Superadmin"] = User("Superadmin", kOutlet);  // not exactly "superadmin"
  }
  Result<contract::UserResponse> ValidateToken(std::string_view token) const override {
    auto it = users_.find(std::string(token));
    // This text may appear in the log but not in the response, which
    // RefusedTokenIsInvalidOrExpired checks.
    if (it == users_.end()) return Fail("token is expired");
    return it->second;
  }
  // Gives tests the generated user ID, which they cannot know in advance. An unknown token makes
  // at() throw.
  const contract::UserResponse& Get(const std::string& token) const { return users_.at(token); }

 private:
  std::map<std::string, contract::UserResponse> users_;
};

// Sends back what the middleware stored in the context, so tests can check identity and outlet
// from the outside.
router::HandlerFunc EchoInfo() {
  return [](router::Context& c) {
    const auto i = appcontext::FromGinContext(c.Ctx());
    c.JSON(200, router::Json{{"UserID", util::ToString(i.UserID)},
                             {"OrganizationID", util::ToString(i.OrganizationID)},
                             {"OutletID", util::ToString(i.OutletID)},
                             {"UserRole", i.UserRole}});
  };
}

class Guards : public ::testing::Test {
 protected:
  // Builds the routes in layers: the global chain, then RequireAuth for everything under /api/v1,
  // then a role guard for single routes. RequireAuth has to come first, because the role guards
  // judge the role it puts into the context.
  Guards() {
    auto e = std::make_shared<router::Engine>();
    middleware::UseGlobalChain(*e);
    auto mw = middleware::NewAuthMiddleware(stub_);
    auto api = e->Group("/api/v1");
    auto authed = api.Group("", {mw->RequireAuth()});
    authed.Group("", {mw->RequireAdminOrManager()}).GET("/orders", EchoInfo());
    // This route has no role guard, so each valid token reaches it. The tests use it to look at
    // the context for all roles.
    authed.PUT("/users/:id/password", EchoInfo());
    authed.Group("", {mw->RequireSuperAdmin()}).GET("/organizations", EchoInfo());
    authed.Group("", {mw->RequireRole({"cashier", "waiter"})}).GET("/floor", EchoInfo());
    srv_ = std::make_unique<TestServer>(e);
  }

  // Adds the bearer token to the given headers. Tests that need a missing or malformed
  // Authorization header use client() directly.
  HttpResponse Call(std::string_view method, std::string_view target, const std::string& token, Headers extra = {}) {
    extra.emplace_back("Authorization", "Bearer " + token);
    return client().Do(method, target, {}, extra);
  }
  // The client is created on first use and then kept, so all requests of a test go through one
  // HttpClient.
  HttpClient& client() {
    if (!client_) client_ = std::make_unique<HttpClient>(srv_->Port());
    return *client_;
  }

  // Initialized before the constructor body, which passes it to the middleware. Members are
  // destroyed in reverse order, so the client goes first, then the server, then this stub.
  std::shared_ptr<StubAuthService> stub_ = std::make_shared<StubAuthService>();
  std::unique_ptr<TestServer> srv_;
  std::unique_ptr<HttpClient> client_;
};

// The body is compared as text, so the order of the keys matters as well. The code field repeats
// the HTTP status.
std::string GuardBody(std::string_view message, int code) {
  return std::string(R"({"error":"auth_error","message":")") + std::string(message) +
         R"(","details":{"entity":"auth_handler"},"code":)" + std::to_string(code) + "}";
}

// Refused requests must carry these headers too. A browser could not read the error of a
// cross-origin call without the allow-origin header.
void ExpectChainHeaders(const HttpResponse& res) {
  EXPECT_EQ(res.Header("Content-Type"), "application/json");
  EXPECT_FALSE(res.Header("debug-id").empty());
  EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(res.Header("Access-Control-Allow-Methods"), "POST, OPTIONS, GET, PUT, DELETE");
}

TEST(ExtractToken, OnlyBearerAndOneBlank) {
  // The scheme must be exactly "Bearer", followed by one blank and a token without blanks. "Bearer
  // abc" and "Bearer abc " each contain one blank too many and give an empty token, as does a tab.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bearer abc", "abc"}, {"Bearer ", ""},       {"Bearer", ""},          {"bearer abc", ""},
      {"Bearer  abc", ""},   {"Bearer abc def", ""}, {"Bearer\tabc", ""},    {" Bearer abc", ""},
      {"Basic abc", ""},     {"", ""},              {"BEARER abc", ""},     {"Bearer abc ", ""},
  };
  for (const auto& [header, token] : cases) EXPECT_EQ(middleware::extractTokenFromHeader(header), token) << header;
}

TEST_F(Guards, UnusableAuthorizationHeaderIsMissingToken) {
  LogCapture logs;
  // nullopt stands for a request without the header. The other values are present but unusable,
  // and all must get the same answer.
  const std::vector<std::optional<std::string>> headers = {
      std::nullopt, "Bearer ", "Bearer", "bearer tok-admin", "Bearer  tok-admin", "Bearer tok-admin x", "tok-admin",
  };
  for (const auto& h : headers) {
    SCOPED_TRACE(h.value_or("<none>"));
    Headers hs;
    if (h) hs.emplace_back("Authorization", *h);
    auto res = client().Get("/api/v1/orders", hs);
    EXPECT_EQ(res.status, 401);
    EXPECT_EQ(res.body, GuardBody("Authorization token is required", 401));
    ExpectChainHeaders(res);
  }
  auto lines = logs.Matching("AuthMiddleware::RequireAuth -> Missing authorization token");
  // Each refused request must leave exactly one line.
  EXPECT_EQ(lines.size(), headers.size());
  EXPECT_NE(lines[0].find("level=error"), std::string::npos);
}

TEST_F(Guards, RefusedTokenIsInvalidOrExpired) {
  LogCapture logs;
  auto res = Call("GET", "/api/v1/orders", "tok-unknown");
  EXPECT_EQ(res.status, 401);
  // The client gets this general text, while the service's own reason is checked in the log line
  // below.
  EXPECT_EQ(res.body, GuardBody("Invalid or expired token", 401));
  ExpectChainHeaders(res);
  auto lines = logs.Matching("AuthMiddleware::RequireAuth -> Invalid token");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("level=error"), std::string::npos);
  EXPECT_NE(lines[0].find("error=\"token is expired\""), std::string::npos) << lines[0];
  // The refused request still gets its statistics line with 401.
  EXPECT_EQ(logs.Matching("ResponseStatusCode:401 ResponseStatusText:Unauthorized").size(), 1u);
}

TEST_F(Guards, RolesAdmitted) {
  struct Case {
    std::string token, method, target;
    int status;
  };
  // The admin and manager guard lets superadmin through as well. RequireRole admits only the roles
  // it lists, so an admin is refused at /floor.
  const std::vector<Case> cases = {
      {"tok-cashier", "GET", "/api/v1/orders", 403},
      {"tok-waiter", "GET", "/api/v1/orders", 403},
      {"tok-cashier", "PUT", "/api/v1/users/u1/password", 200},
      {"tok-waiter", "PUT", "/api/v1/users/u1/password", 200},
      {"tok-manager", "GET", "/api/v1/orders", 200},
      {"tok-admin", "GET", "/api/v1/orders", 200},
      {"tok-superadmin", "GET", "/api/v1/orders", 200},
      {"tok-admin", "GET", "/api/v1/organizations", 403},
      {"tok-manager", "GET", "/api/v1/organizations", 403},
      {"tok-superadmin", "GET", "/api/v1/organizations", 200},
      {"tok-Superadmin", "GET", "/api/v1/organizations", 403},  // roles compare exactly
      {"tok-cashier", "GET", "/api/v1/floor", 200},
      {"tok-admin", "GET", "/api/v1/floor", 403},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.token + " " + tc.method + " " + tc.target);
    auto res = Call(tc.method, tc.target, tc.token);
    EXPECT_EQ(res.status, tc.status);
    // A known user with the wrong role gets 403. The 401 answer is kept for a missing or refused
    // token.
    if (tc.status == 403) {
      EXPECT_EQ(res.body, GuardBody("Insufficient permissions", 403));
      ExpectChainHeaders(res);
    }
  }
}

TEST_F(Guards, AuthenticatedUserFillsTheContext) {
  LogCapture logs;
  const auto& cashier = stub_->Get("tok-cashier");
  auto j = Call("PUT", "/api/v1/users/x/password", "tok-cashier").Json();
  EXPECT_EQ(j["UserID"], util::ToString(cashier.ID));
  EXPECT_EQ(j["OrganizationID"], util::ToString(kOrg));
  EXPECT_EQ(j["OutletID"], util::ToString(kOutlet));
  EXPECT_EQ(j["UserRole"], "cashier");
  auto lines = logs.Matching("AuthMiddleware::RequireAuth -> User authenticated: cashier@example.com");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("level=info"), std::string::npos);
}

TEST_F(Guards, OutletAndOrganizationHeadersAgainstTheToken) {
  struct Case {
    std::string name, token;
    Headers headers;
    std::string outlet;
  };
  const std::string other = util::ToString(kOtherOutlet);
  // Only the exact role "superadmin" may choose an outlet through x_owner_id. Other users get the
  // outlet of their token, or nil if they have none, whatever the header says. A braced UUID is
  // accepted and comes back in plain form, and an unreadable one gives nil.
  const std::vector<Case> cases = {
      {"superadmin keeps x_owner_id", "tok-superadmin", {{"x_owner_id", other}}, other},
      {"superadmin without header", "tok-superadmin", {}, kNil},
      {"superadmin with non-UUID header", "tok-superadmin", {{"x_owner_id", "outlet-7"}}, kNil},
      {"superadmin with braced header", "tok-superadmin", {{"x_owner_id", "{" + other + "}"}}, other},
      {"cashier gets own outlet", "tok-cashier", {{"x_owner_id", other}}, util::ToString(kOutlet)},
      {"manager gets own outlet", "tok-manager", {{"x_owner_id", other}}, util::ToString(kOutlet)},
      {"admin without outlet gets nil", "tok-admin-nooutlet", {{"x_owner_id", other}}, kNil},
      {"waiter without outlet gets nil", "tok-waiter", {{"x_owner_id", other}}, kNil},
      {"role not exactly superadmin", "tok-Superadmin", {{"x_owner_id", other}}, util::ToString(kOutlet)},
  };
  // tc is a copy, since a header is added to it and the table is const.
  for (auto tc : cases) {
    SCOPED_TRACE(tc.name);
    // Every case also claims another organization. The answer must still show kOrg, so this header
    // is ignored even for a superadmin.
    tc.headers.emplace_back("x_organization_id", util::ToString(kOtherOrg));
    auto res = Call("PUT", "/api/v1/users/x/password", tc.token, tc.headers);
    ASSERT_EQ(res.status, 200);
    auto j = res.Json();
    EXPECT_EQ(j["OutletID"], tc.outlet);
    EXPECT_EQ(j["OrganizationID"], util::ToString(kOrg));
  }
}

TEST_F(Guards, OptionsNeedsNoToken) {
  // A browser sends its preflight request without the Authorization header. If OPTIONS reached
  // RequireAuth, it would get 401 and the real call would not be sent.
  auto res = client().Do("OPTIONS", "/api/v1/orders");
  EXPECT_EQ(res.status, 204);
  EXPECT_EQ(res.body, "");
  EXPECT_EQ(res.Header("Access-Control-Allow-Origin"), "*");
}

}  // namespace
}  // namespace pos::testing
