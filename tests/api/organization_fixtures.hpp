#pragma once
// Shared fixture of the organization, outlet and printer-setting API tests: the
// real wired service over the throwaway database, sign-ups, seeded users and
// bearer tokens through the real sign-in route.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/db/pqxx_include.hpp"
#include "internal/util/password.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing::api {

using Json = nlohmann::ordered_json;

inline constexpr const char* kPassword = "secret123";

// One bcrypt hash of kPassword for every seeded user.
inline const std::string& PasswordHash() {
  static const std::string hash = *util::HashPassword(kPassword);
  return hash;
}

// The smallest valid sign-up; tag keeps names and e-mails apart.
inline Json SignUpBody(const std::string& tag) {
  return Json{{"organization_name", "Org " + tag}, {"plan_type", "basic"},
              {"admin_name", "Admin " + tag},      {"admin_email", "admin-" + tag + "@example.com"},
              {"admin_password", kPassword},       {"outlet_name", "Outlet " + tag},
              {"outlet_currency", "IDR"}};
}

// Keys of a JSON object, in order.
inline std::vector<std::string> Keys(const Json& obj) {
  std::vector<std::string> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

// A list answer's paging: the rows' member, then the four numbers, in that order.
inline void ExpectPage(const Json& d, const std::string& rows_key, std::int64_t total, std::int64_t page,
                       std::int64_t limit, std::int64_t pages, const std::string& query) {
  EXPECT_EQ(Keys(d), (std::vector<std::string>{rows_key, "total_count", "page", "limit", "total_pages"})) << query;
  EXPECT_EQ(d["total_count"], total) << query;
  EXPECT_EQ(d["page"], page) << query;
  EXPECT_EQ(d["limit"], limit) << query;
  EXPECT_EQ(d["total_pages"], pages) << query;
}

// The envelope of one refusal or failure.
inline Json Failure(const std::string& code, const std::string& entity, const std::string& cause) {
  return Json{{"success", false},
              {"data", nullptr},
              {"errors", Json::array({Json{{"code", code}, {"entity", entity}, {"cause", cause}}})}};
}

inline Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Rows of the three tenancy tables together.
inline std::int64_t TenancyRows() {
  return Count(
      "SELECT (SELECT count(*) FROM organizations) + (SELECT count(*) FROM users) + (SELECT count(*) FROM outlets)");
}

struct SignedUp {
  Json data;  // the sign-up answer's data
  std::string organization_id;
  std::string admin_email;
  std::string outlet_id;
};

class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = TestServer::ForApp(TestConfig()).release(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { TruncateAll(); }

  HttpClient& Client() {
    if (!client_) client_ = std::make_unique<HttpClient>(server_->Port());
    return *client_;
  }
  HttpClient NewClient() const { return HttpClient(server_->Port()); }

  HttpResponse PostJson(const std::string& path, const Json& body, const Headers& h = {}) {
    return Client().Post(path, body.dump(), h);
  }
  HttpResponse PutJson(const std::string& path, const Json& body, const Headers& h = {}) {
    return Client().Put(path, body.dump(), h);
  }

  // Each (query, cause) of a list route answers 400 with that one request failure.
  void ExpectQueryRefusals(const std::string& path, const std::vector<std::pair<std::string, std::string>>& cases,
                           const std::string& code, const Headers& h) {
    for (const auto& [query, cause] : cases) {
      auto res = Client().Get(path + query, h);
      EXPECT_EQ(res.status, 400) << query;
      EXPECT_EQ(res.Json(), Failure(code, "request", cause)) << query;
    }
  }

  // Each body sent to one route answers its status with that one request failure.
  struct BodyRefusal {
    std::string body;
    int status;
    std::string code, cause;
  };
  void ExpectBodyRefusals(std::string_view method, const std::string& path, const std::vector<BodyRefusal>& cases,
                          const Headers& h) {
    for (const auto& c : cases) {
      auto res = Client().Do(method, path, c.body, h);
      EXPECT_EQ(res.status, c.status) << c.body;
      EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
    }
  }

  SignedUp SignUp(const std::string& tag, Json body = {}) {
    if (body.is_null()) body = SignUpBody(tag);
    auto res = PostJson("/api/v1/organizations", body);
    EXPECT_EQ(res.status, 200) << res.body;
    SignedUp s;
    s.data = res.Json()["data"];
    s.organization_id = s.data["organization"]["id"].get<std::string>();
    s.admin_email = s.data["admin_user"]["email"].get<std::string>();
    s.outlet_id = s.data["default_outlet"]["id"].get<std::string>();
    return s;
  }

  // Inserts a user with kPassword; returns its id.
  static std::string SeedUser(const std::string& organization_id, const std::string& role, const std::string& email,
                              const std::optional<std::string>& outlet_id = std::nullopt) {
    const std::string id = Scalar("SELECT gen_random_uuid()");
    ExecSql("INSERT INTO users (id, organization_id, outlet_id, name, email, password_hash, role, created_at, "
            "updated_at) VALUES ('" +
            id + "', '" + organization_id + "', " + (outlet_id ? "'" + *outlet_id + "'" : "NULL") + ", 'Seeded', '" +
            email + "', '" + PasswordHash() + "', '" + role +
            "', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC')");
    return id;
  }

  std::string Login(const std::string& email) {
    auto res = PostJson("/api/v1/auth/login", Json{{"email", email}, {"password", kPassword}});
    EXPECT_EQ(res.status, 200) << res.body;
    if (res.status != 200) return {};
    return res.Json()["data"]["token"].get<std::string>();
  }

  // A signed-in superadmin, in an organization "Platform" (enterprise) of its own:
  // sign-in treats users of a missing organization as gone.
  std::string SuperAdminToken() {
    const std::string org = Scalar(
        "INSERT INTO organizations (name, plan_type, created_at, updated_at) VALUES ('Platform', 'enterprise', "
        "now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
    SeedUser(org, "superadmin", "root@example.com");
    return Login("root@example.com");
  }

  static TestServer* server_;
  std::unique_ptr<HttpClient> client_;
};

inline TestServer* ApiTest::server_ = nullptr;

// Two signed-up organizations and a token of the first one's admin: the
// tenant a test acts as and the one whose rows it must never reach.
class TwoTenantsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    mine_ = SignUp("mine");
    other_ = SignUp("other");
    auth_ = Bearer(Login(mine_.admin_email));
  }

  SignedUp mine_, other_;
  Headers auth_;
};

}  // namespace pos::testing::api
