/*
 * Drives the outlet routes for reading, listing and updating over HTTP, with the caller signed in
 * to the first of two organizations. Answers are compared as whole JSON objects against the outlet
 * that sign-up returned, so a missing or extra member fails a test. Where an answer alone would
 * prove too little, the stored row is read back with SQL. The second organization supplies ids
 * that the caller must not be able to read or change.
 */
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

class OutletTest : public TwoTenantsTest {
 protected:
  // A single INSERT ... SELECT makes the rows, named Branch 1 to Branch n. They share one now(),
  // so created_at cannot tell them apart and tests should count them rather than expect an order.
  // They come on top of the outlet made at sign-up.
  static void SeedOutlets(const std::string& organization_id, int n) {
    ExecSql("INSERT INTO outlets (organization_id, name, currency, created_at, updated_at) SELECT '" +
            organization_id + "', 'Branch ' || i, 'IDR', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC' " +
            "FROM generate_series(1, " + std::to_string(n) + ") AS i");
  }

  std::string OutletPath(const std::string& id) const { return "/api/v1/outlets/detail/" + id; }
};

// The routes' outlet shape from the sign-up's: a null phone and "restaurant".
Json RouteShape(Json outlet) {
  // The parameter is a copy, so the fixture's sign-up data stays as it was for later comparisons.
  outlet["business_type"] = "restaurant";
  return outlet;
}

TEST_F(OutletTest, GetAnswersTheOutletShape) {
  auto res = Client().Get(OutletPath(mine_.outlet_id), auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(),
            (Json{{"success", true}, {"data", RouteShape(mine_.data["default_outlet"])}, {"errors", nullptr}}));
}

TEST_F(OutletTest, GetRefusesOtherOrganizationsAndBadIds) {
  LogCapture logs;
  auto res = Client().Get(OutletPath(other_.outlet_id), auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "outlet_service", "outlet does not belong to the organization"));
  // A well-formed UUID that no row has passes the id check and fails in the service with 500,
  // while "42" below stops at the id check with 400.
  res = Client().Get(OutletPath("8a5e2c1d-0f3b-4c6a-9e7d-112233445566"), auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "outlet_service", "outlet not found: record not found"));
  res = Client().Get(OutletPath("42"), auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid outlet ID"));
  // The foreign and the absent outlet both fail in the service, hence two lines; the malformed id
  // logs its own message.
  EXPECT_EQ(logs.Matching("OutletHandler::GetOutlet -> Failed to get outlet from service").size(), 2u);
  EXPECT_EQ(logs.Matching("OutletHandler::GetOutlet -> Invalid outlet ID").size(), 1u);
}

TEST_F(OutletTest, ListPagesTheCallersOutletsOnly) {
  auto res = Client().Get("/api/v1/outlets/list", auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"], (Json{{"outlets", Json::array({RouteShape(mine_.data["default_outlet"])})},
                                      {"total_count", 1},
                                      {"page", 1},
                                      {"limit", 10},
                                      {"total_pages", 1}}));

  // With the sign-up outlet this makes 12 rows: at the default limit of 10, two pages with 2 rows
  // on the second.
  SeedOutlets(mine_.organization_id, 11);
  struct Case {
    std::string query;
    // Wider than 32 bits, because one case asks for page 3000000000 and expects that number back.
    std::int64_t page;
    int limit, pages;
    std::size_t rows;
  };
  // With limit 5, page 3 skips 10 of the 12 rows and shows 2, and 12 / 5 rounds up to 3 pages. A
  // value that is empty or not a number falls back to page 1 and limit 10. A page past the end is
  // no error: it answers zero rows with the same totals.
  const std::vector<Case> cases = {
      {"", 1, 10, 2, 10},
      {"?page=2", 2, 10, 2, 2},
      {"?limit=5&page=3", 3, 5, 3, 2},
      {"?page=x&limit=", 1, 10, 2, 10},
      {"?page=3000000000", 3000000000, 10, 2, 0},
      {"?business_type=bar&search=zzz&is_active=false", 1, 10, 2, 10},  // none of these narrows the list
  };
  for (const auto& c : cases) {
    res = Client().Get("/api/v1/outlets/list" + c.query, auth_);
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    const Json d = res.Json()["data"];
    EXPECT_EQ(d["total_count"], 12) << c.query;
    EXPECT_EQ(d["page"], c.page) << c.query;
    EXPECT_EQ(d["limit"], c.limit) << c.query;
    EXPECT_EQ(d["total_pages"], c.pages) << c.query;
    ASSERT_EQ(d["outlets"].size(), c.rows) << c.query;
    for (const auto& o : d["outlets"]) EXPECT_EQ(o["organization_id"], mine_.organization_id);
  }
}

TEST_F(OutletTest, ListWithoutOutletsAnswersOnePage) {
  // Removes the sign-up outlet, the caller's sole one. The page count has a floor of 1 here, so
  // zero rows still answer total_pages 1.
  ExecSql("DELETE FROM outlets WHERE organization_id = '" + mine_.organization_id + "'");
  auto res = Client().Get("/api/v1/outlets/list", auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"], (Json{{"outlets", Json::array()},
                                      {"total_count", 0},
                                      {"page", 1},
                                      {"limit", 10},
                                      {"total_pages", 1}}));
}

TEST_F(OutletTest, ListRefusesBadQueries) {
  // Page is checked before limit, as the case with both wrong shows. The ten-digit values must
  // keep their sign: cut to 32 bits, 3000000000 would become -1294967296 and bring the "greater
  // than 0" message instead of "cannot exceed 100". Business types are matched by exact case, so
  // "Bar" is refused although "bar" passes in the paging test.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?page=0", "page must be greater than 0"},
      {"?limit=0", "limit must be greater than 0"},
      {"?limit=-1&page=0", "page must be greater than 0"},
      {"?limit=500", "limit cannot exceed 100"},
      {"?limit=3000000000", "limit cannot exceed 100"},
      {"?limit=-3000000000", "limit must be greater than 0"},
      {"?page=-3000000000", "page must be greater than 0"},
      {"?business_type=club", "invalid business type"},
      {"?business_type=Bar", "invalid business type"},
  };
  ExpectQueryRefusals("/api/v1/outlets/list", cases, "310", auth_);
}

TEST_F(OutletTest, UpdateWritesTheGivenMembers) {
  const std::string path = OutletPath(mine_.outlet_id);
  // A tax rate of 1 is the upper bound and still allowed. The phone number is well formed, so it
  // passes the format check.
  auto res = PutJson(path,
                     Json{{"name", "Pusat"},
                          {"address", "Jl. Thamrin 2"},
                          {"phone_number", "+628123456789"},
                          {"tax_rate", 1},
                          {"is_active", false}},
                     auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json want = RouteShape(mine_.data["default_outlet"]);
  want["name"] = "Pusat";
  want["address"] = "Jl. Thamrin 2";
  want["tax_rate"] = 1;
  want["is_active"] = false;
  Json got = res.Json()["data"];
  EXPECT_TRUE(got["phone_number"].is_null());
  // The update must move updated_at to a value not known beforehand. It is checked for change and
  // then overwritten, so that the comparison below can cover all the other members at once.
  EXPECT_NE(got["updated_at"], want["updated_at"]);
  got["updated_at"] = want["updated_at"];
  EXPECT_EQ(got, want);
  // concat_ws skips NULLs, so an unset timezone is turned into '-' to keep its place in the text.
  EXPECT_EQ(Scalar("SELECT concat_ws('|', name, address, tax_rate, is_active, currency, coalesce(timezone, '-')) "
                   "FROM outlets WHERE id = '" + mine_.outlet_id + "'"),
            "Pusat|Jl. Thamrin 2|1.0000|f|IDR|-");

  // An empty object changes nothing but answers the outlet; 255 characters of
  // two bytes each are within the limit.
  res = PutJson(path, Json::object(), auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["name"], "Pusat");
  std::string wide;
  for (int i = 0; i < 255; ++i) wide += "é";
  res = PutJson(path, Json{{"name", wide}, {"tax_rate", 0.11}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["name"], wide);
  EXPECT_EQ(res.Json()["data"]["tax_rate"], 0.11);
  // The address from the first update is still there, since this body left it out.
  EXPECT_EQ(res.Json()["data"]["address"], "Jl. Thamrin 2");
}

TEST_F(OutletTest, UpdateRefusesBadBodies) {
  LogCapture logs;
  const std::string path = OutletPath(mine_.outlet_id);
  std::string wide;
  // One character over the limit of 255.
  for (int i = 0; i < 256; ++i) wide += "é";
  // The first broken rule decides the message: name before address, and phone number before tax
  // rate. A phone number needs a leading plus; 6 and 16 digits after it are both refused, while
  // the update test passes with 12.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "Invalid request body"},
      {"", "Invalid request body"},
      {R"({"tax_rate": "0.5"})", "Invalid request body"},
      {R"({"is_active": 1})", "Invalid request body"},
      {R"({"name": ""})", "name must be between 1 and 255 characters"},
      {R"({"name": ")" + wide + R"("})", "name must be between 1 and 255 characters"},
      {R"({"name": "", "address": ""})", "name must be between 1 and 255 characters"},
      {R"({"address": ""})", "address must be between 1 and 500 characters"},
      {R"({"address": ")" + std::string(501, 'a') + R"("})", "address must be between 1 and 500 characters"},
      {R"({"phone_number": "08123456789"})", "invalid phone number format"},
      {R"({"phone_number": "+123456"})", "invalid phone number format"},
      {R"({"phone_number": "+1234567890123456"})", "invalid phone number format"},
      {R"({"tax_rate": 1.5, "phone_number": "x"})", "invalid phone number format"},
      {R"({"tax_rate": 1.5})", "tax rate must be between 0 and 1"},
      {R"({"tax_rate": -0.01})", "tax rate must be between 0 and 1"},
  };
  for (const auto& [body, cause] : cases) {
    auto res = Client().Put(path, body, auth_);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_EQ(res.Json(), Failure("310", "request", cause)) << body;
  }
  // The first four bodies fail while being bound, two as unreadable JSON and two on a member of
  // the wrong type. The rest bind and then break a rule, which does not log this line.
  EXPECT_EQ(logs.Matching("OutletHandler::UpdateOutlet -> Failed to bind JSON").size(), 4u);
  EXPECT_EQ(Scalar("SELECT name FROM outlets WHERE id = '" + mine_.outlet_id + "'"), "Outlet mine");

  // Both the id and the body are bad here; the answer names the id, so it is checked first.
  auto res = Client().Put(OutletPath("nope"), "not json", auth_);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid outlet ID"));
}

TEST_F(OutletTest, UpdateOfAnotherOrganizationsOutletChangesNothing) {
  auto res = PutJson(OutletPath(other_.outlet_id), Json{{"name", "Taken over"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "outlet_service", "outlet does not belong to the organization"));
  // The error answer alone would not show that nothing was written, so the name is read from the
  // row.
  EXPECT_EQ(Scalar("SELECT name FROM outlets WHERE id = '" + other_.outlet_id + "'"), "Outlet other");
}

TEST_F(OutletTest, CashiersAreRefusedByTheGuard) {
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com", mine_.outlet_id);
  // The cashier signs in normally and belongs to the same organization, so the role is what brings
  // the 403.
  auto res = Client().Get("/api/v1/outlets/list", Bearer(Login("cashier@example.com")));
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(res.Json()["message"], "Insufficient permissions");
}

}  // namespace
}  // namespace pos::testing::api
