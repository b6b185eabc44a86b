/*
 * Drives the superadmin's organization routes over HTTP against the running service and checks
 * both the JSON answers and the rows left in the database. SetUp empties the tables, creates and
 * signs in a superadmin, and keeps the bearer header in auth_ that Get and the other calls send.
 * Signing in needs an organization, so "Platform" exists in every test and counts in totals. Tests
 * then add organizations by SQL or by the sign-up route, send requests, and often read the table
 * again to prove what a refusal or update left unchanged.
 */
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

class OrganizationAdminTest : public ApiTest {
 protected:
  void SetUp() override {
    // Must run before the token is made: it empties the tables, and would otherwise wipe the
    // superadmin that the token belongs to.
    ApiTest::SetUp();
    auth_ = Bearer(SuperAdminToken());
  }
  HttpResponse Get(const std::string& target) { return Client().Get(target, auth_); }

  // Organizations straight into the table, for paging.
  static void SeedOrganizations(int n, const std::string& name, const std::string& plan) {
    // generate_series gives one row per number, so n organizations share one name and plan; n of 0
    // inserts none. Both strings are pasted into the SQL as they stand and must hold no single
    // quote.
    ExecSql("INSERT INTO organizations (name, plan_type, created_at, updated_at) SELECT '" + name + "', '" + plan +
            "', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC' FROM generate_series(1, " + std::to_string(n) +
            ")");
  }

  Headers auth_;
};

TEST_F(OrganizationAdminTest, ListPagesAndFilters) {
  // Nothing matches: an empty list, not null, and no pages.
  auto res = Get("/api/v1/organizations?search=Nobody");
  ASSERT_EQ(res.status, 200) << res.body;
  // The inner parentheses keep the preprocessor from splitting the braced JSON at its commas. Page
  // 1 and limit 10 are the defaults, reported even when there is nothing to page through.
  EXPECT_EQ(res.Json()["data"], (Json{{"organizations", Json::array()},
                                      {"total_count", 0},
                                      {"page", 1},
                                      {"limit", 10},
                                      {"total_pages", 0}}));

  // With the superadmin's own "Platform": 21 organizations.
  SeedOrganizations(17, "Warung", "basic");
  SeedOrganizations(2, "Cafe", "premium");
  // The trailing blank makes this a different name: a search for "Cafe" must count 2, not 3, while
  // "Cafe%20" finds just this row. With Platform it makes up the two enterprise organizations.
  SeedOrganizations(1, "Cafe ", "enterprise");
  struct Case {
    std::string query;
    // 64 bits wide because one case expects page 99999999999 back, which a 32-bit int can't hold.
    std::int64_t total, page;
    int limit, pages;
    std::size_t rows;
  };
  // Page counts round up: 21 rows at 10 a page give 3 pages, the last with 1 row, while 21 at 7
  // fill exactly 3. A page past the end is an empty list with the totals intact, and text that is
  // no number falls back to the default instead of being refused.
  const std::vector<Case> cases = {
      {"", 21, 1, 10, 3, 10},
      {"?page=3&limit=10", 21, 3, 10, 3, 1},
      {"?page=4", 21, 4, 10, 3, 0},
      {"?limit=7", 21, 1, 7, 3, 7},
      {"?limit=100", 21, 1, 100, 1, 21},
      {"?page=x&limit=y", 21, 1, 10, 3, 10},
      // Past the range of int a page is still that page; past 64 bits it is no number.
      {"?page=99999999999", 21, 99999999999, 10, 3, 0},
      {"?page=99999999999999999999", 21, 1, 10, 3, 10},
      {"?plan_type=premium", 2, 1, 10, 1, 2},
      {"?plan_type=enterprise", 2, 1, 10, 1, 2},
      {"?search=Cafe", 2, 1, 10, 1, 2},
      {"?search=cafe", 0, 1, 10, 0, 0},
      {"?search=Cafe%20&plan_type=enterprise", 1, 1, 10, 1, 1},
      {"?search=Cafe&plan_type=basic", 0, 1, 10, 0, 0},
      // A long search text is an ordinary request.
      {"?search=" + std::string(20000, 'C'), 0, 1, 10, 0, 0},
  };
  for (const auto& c : cases) {
    res = Get("/api/v1/organizations" + c.query);
    // A failed ASSERT leaves the test here, before the data member of an error answer is read as a
    // page.
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    const Json d = res.Json()["data"];
    ExpectPage(d, "organizations", c.total, c.page, c.limit, c.pages, c.query);
    // ExpectPage checks the member order and the four numbers but not how many rows came, so a
    // wrong offset or limit would show up here.
    EXPECT_EQ(d["organizations"].size(), c.rows) << c.query;
  }
}

TEST_F(OrganizationAdminTest, ListRefusesBadQueries) {
  LogCapture logs;
  // These values parse as numbers but lie outside the allowed range, so they are refused and not
  // replaced by defaults as "x" is. Numbers too big for 32 bits must get the same range message,
  // not wrap round into a valid value.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?page=0", "page must be at least 1"},
      {"?page=-2", "page must be at least 1"},
      {"?limit=0", "limit must be between 1 and 100"},
      {"?limit=101", "limit must be between 1 and 100"},
      {"?limit=99999999999", "limit must be between 1 and 100"},
      {"?limit=-99999999999", "limit must be between 1 and 100"},
      {"?page=-99999999999", "page must be at least 1"},
      {"?plan_type=gold", "invalid plan_type"},
  };
  ExpectQueryRefusals("/api/v1/organizations", cases, "310", auth_);
  // One log line per refused query, eight here; a refusal that went unlogged or was logged twice
  // would change the count.
  EXPECT_EQ(logs.Matching("OrganizationHandler::ListOrganizations -> request validation failed").size(), cases.size());
}

TEST_F(OrganizationAdminTest, GetAnswersTheOrganization) {
  Json body = SignUpBody("get");
  // Gives the optional e-mail a value, so the comparison below covers more than a null.
  body["organization_email"] = "get@example.com";
  const auto org = SignUp("get", body);
  auto res = Get("/api/v1/organizations/" + org.organization_id);
  ASSERT_EQ(res.status, 200) << res.body;
  // The organization must read back exactly as sign-up answered it, timestamps included. Json is
  // an ordered_json, so the order of members counts in the comparison too.
  EXPECT_EQ(res.Json(), (Json{{"success", true}, {"data", org.data["organization"]}, {"errors", nullptr}}));
}

TEST_F(OrganizationAdminTest, MalformedAndMissingIds) {
  // A well-formed UUID that no row has, so it passes the id check that "abc" fails and gets as far
  // as the lookup.
  const std::string missing = "/api/v1/organizations/6f1c1f3e-8a4b-4c1e-9d7a-0b1c2d3e4f50";
  // A malformed id is the request's failure, 400 with code 310; an unknown one is the service's,
  // 500 with code 900. The body is a valid update, so for PUT the id is the only thing left to
  // refuse.
  for (const char* method : {"GET", "PUT", "DELETE"}) {
    auto res = Client().Do(method, "/api/v1/organizations/abc", R"({"name":"x"})", auth_);
    EXPECT_EQ(res.status, 400) << method;
    EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid organization ID")) << method;
    res = Client().Do(method, missing, R"({"name":"x"})", auth_);
    EXPECT_EQ(res.status, 500) << method;
    EXPECT_EQ(res.Json(), Failure("900", "organization_service", "organization not found: record not found")) << method;
  }
}

TEST_F(OrganizationAdminTest, UpdateWritesOnlyTheGivenMembers) {
  Json body = SignUpBody("upd");
  // E-mail and phone are set so that an update wiping members it wasn't given would be noticed.
  body["organization_email"] = "upd@example.com";
  body["organization_phone_number"] = "+628111";
  const auto org = SignUp("upd", body);
  const std::string path = "/api/v1/organizations/" + org.organization_id;

  auto res = PutJson(path, Json{{"name", "Renamed"}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["name"], "Renamed");
  EXPECT_EQ(d["email"], "upd@example.com");
  EXPECT_EQ(d["phone_number"], "+628111");
  EXPECT_EQ(d["plan_type"], "basic");
  EXPECT_EQ(d["created_at"], org.data["organization"]["created_at"]);
  // Strictly later than at sign-up: the update has to move updated_at, while created_at stays as
  // it was.
  EXPECT_GT(*ParseRFC3339(d["updated_at"].get<std::string>()),
            *ParseRFC3339(org.data["organization"]["updated_at"].get<std::string>()));
  // Reads the row itself, since the answer alone wouldn't prove the write. In SQL, || yields NULL
  // if one operand is NULL, so all four columns must hold a value.
  EXPECT_EQ(Scalar("SELECT name || '|' || email || '|' || phone_number || '|' || plan_type FROM organizations "
                   "WHERE id = '" + org.organization_id + "'"),
            "Renamed|upd@example.com|+628111|basic");

  // The organization's own e-mail is no conflict; null members change nothing.
  res = PutJson(path, Json{{"email", "upd@example.com"}, {"plan_type", "premium"}, {"name", nullptr}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["plan_type"], "premium");
  EXPECT_EQ(res.Json()["data"]["name"], "Renamed");
}

TEST_F(OrganizationAdminTest, UpdateRefusesTakenEmailAndBadBodies) {
  // Organization "a" holds the address that "b" then tries to take.
  Json first = SignUpBody("a");
  first["organization_email"] = "a@example.com";
  SignUp("a", first);
  const auto org = SignUp("b");
  const std::string path = "/api/v1/organizations/" + org.organization_id;

  auto res = PutJson(path, Json{{"email", "a@example.com"}}, auth_);
  // A taken address is found by the service, not by the body checks, hence 500 and code 900 where
  // the cases below get 400.
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "organization_service", "organization with email a@example.com already exists"));

  struct Case {
    std::string body;
    std::string code;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"not json", "303", "Invalid request body"},
      {R"({"name": 3})", "303", "Invalid request body"},
      {"{}", "303", "at least one field must be provided for update"},
      {R"({"name": null})", "303", "at least one field must be provided for update"},
      {R"({"name": " "})", "310", "name cannot be empty"},
      {R"({"name": "\u00a0"})", "310", "name cannot be empty"},
      {R"({"email": "\u3000"})", "310", "email cannot be empty"},
      {R"({"name": ")" + std::string(256, 'n') + R"("})", "310", "name must be between 1 and 255 characters"},
      {R"({"email": ""})", "310", "email cannot be empty"},
      {R"({"email": "a@b"})", "310", "email format is invalid"},
      {R"({"phone_number": "12-34"})", "310", "phone_number format is invalid"},
      {R"({"plan_type": ""})", "310", "plan_type cannot be empty"},
      {R"({"plan_type": "gold", "name": ""})", "310", "name cannot be empty"},
      {R"({"plan_type": "gold"})", "310", "invalid plan_type"},
  };
  for (const auto& c : cases) {
    // Sent as raw text, because PutJson takes a Json value and could not carry "not json".
    res = Client().Put(path, c.body, auth_);
    EXPECT_EQ(res.status, 400) << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
  }
  // None of the refused bodies may have written, not even partly; the name is still the one from
  // sign-up.
  EXPECT_EQ(Scalar("SELECT name FROM organizations WHERE id = '" + org.organization_id + "'"), "Org b");
}

TEST_F(OrganizationAdminTest, DeleteRemovesOnlyTheOrganizationRow) {
  const auto org = SignUp("del");
  const std::string path = "/api/v1/organizations/" + org.organization_id;
  auto res = Client().Delete(path, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), (Json{{"success", true},
                              {"data", Json{{"message", "Organization deleted successfully"}}},
                              {"errors", nullptr}}));
  // A deleted organization answers just like an id that never existed.
  res = Get(path);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "organization_service", "organization not found: record not found"));
  // The outlet and the admin made at sign-up stay in their tables and keep the deleted
  // organization's id; deletion doesn't cascade to them.
  EXPECT_EQ(Count("SELECT count(*) FROM outlets WHERE organization_id = '" + org.organization_id + "'"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM users WHERE organization_id = '" + org.organization_id + "'"), 1);
}

TEST_F(OrganizationAdminTest, OtherRolesAreRefusedByTheGuard) {
  const auto org = SignUp("guard");
  SeedUser(org.organization_id, "manager", "manager@example.com", org.outlet_id);
  const std::string path = "/api/v1/organizations/" + org.organization_id;
  // The guard answers in a shape of its own, without the success, data and errors envelope that
  // Failure builds, and its code is a number.
  const Json refused{
      {"error", "auth_error"}, {"message", "Insufficient permissions"}, {"details", {{"entity", "auth_handler"}}},
      {"code", 403}};
  // Two roles times four routes, including the callers' own organization: belonging to it gives
  // neither admin nor manager access here.
  for (const std::string& email : {org.admin_email, std::string("manager@example.com")}) {
    const Headers h = Bearer(Login(email));
    for (auto [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"GET", "/api/v1/organizations"}, {"GET", path}, {"PUT", path}, {"DELETE", path}}) {
      auto res = Client().Do(method, target, R"({"name":"x"})", h);
      EXPECT_EQ(res.status, 403) << email << " " << method << " " << target;
      EXPECT_EQ(res.Json(), refused);
    }
  }
  EXPECT_EQ(Scalar("SELECT name FROM organizations WHERE id = '" + org.organization_id + "'"), "Org guard");
  // Platform and "Org guard": none of the refused DELETE requests removed a row.
  EXPECT_EQ(Count("SELECT count(*) FROM organizations"), 2);
}

}  // namespace
}  // namespace pos::testing::api
