/*
 * Drives the units endpoints over HTTP for two organizations and checks both the JSON answers and
 * the rows left in the units table. Requests go out with the first organization's credentials in
 * auth_ unless a test signs in someone else, while Row and Count read the database directly, so a
 * wrong answer and a wrong write are caught separately. Rows come from the API where its behaviour
 * matters and from plain SQL where only bulk or timing does. Several tests also count handler log
 * lines, which tells a refusal while reading the request from one reported by the service.
 */
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

class UnitTest : public TwoTenantsTest {
 protected:
  // EXPECT rather than ASSERT because googletest's fatal assertions only work in functions
  // returning void. After a failed request the test therefore carries on with whatever "data"
  // holds.
  Json Create(const Json& body, const Headers& h) {
    auto res = PostJson("/api/v1/units", body, h);
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"];
  }
  // Sends no outlet, so Row shows "-" in the outlet position for units made this way.
  std::string Create(const std::string& name, const std::string& abbreviation) {
    return Create(Json{{"name", name}, {"abbreviation", abbreviation}}, auth_)["id"];
  }
  // Signs in as the other organization's admin, so the unit belongs to that organization through
  // the normal create path. UpdateReplacesEveryField later looks it up by the name "Theirs".
  std::string OtherUnit() {
    return Create(Json{{"name", "Theirs"}}, Bearer(Login(other_.admin_email)))["id"].get<std::string>();
  }

  // Units created one after another, a millisecond of created_at apart.
  static void SeedUnits(const std::string& organization_id, int n) {
    // now() is fixed within one statement, so without the i millisecond offset all rows would
    // share one created_at and newest-first order would be undefined. With n = 21, "Unit 21" is
    // the newest and "Unit 1" the oldest.
    ExecSql("INSERT INTO units (organization_id, name, created_at, updated_at) SELECT '" + organization_id +
            "', 'Unit ' || i, now() AT TIME ZONE 'UTC' + i * interval '1 millisecond', now() AT TIME ZONE 'UTC' "
            "FROM generate_series(1, " + std::to_string(n) + ") AS i");
  }
  static std::string Row(const std::string& id) {
    // concat_ws skips nulls, which would shift the later parts to the left; the '-' stands in for
    // a null outlet or abbreviation and keeps each position fixed. Booleans print as t or f, so
    // "...|-|Kilogram|kg|t|t" reads as no outlet, active, deleted.
    return Scalar("SELECT concat_ws('|', organization_id, coalesce(outlet_id::text, '-'), name, "
                  "coalesce(abbreviation, '-'), is_active, deleted_at IS NOT NULL) FROM units WHERE id = '" + id + "'");
  }
};

TEST_F(UnitTest, CreateStoresAnActiveUnitOfTheCallersOrganization) {
  // The body names the other organization and asks for an inactive unit. The expectations below
  // show that neither is honoured: the organization comes from the caller and a new unit starts
  // active.
  auto res = PostJson("/api/v1/units",
                      Json{{"organization_id", other_.organization_id},
                           {"outlet_id", mine_.outlet_id},
                           {"name", "Kilogram"},
                           {"abbreviation", "kg"},
                           {"is_active", false}},
                      auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(Keys(res.Json()), (std::vector<std::string>{"success", "data", "errors"}));
  // Comparing the whole key list fails on an extra key as well as on an absent one; the deleted_at
  // column that Row reads must not show up here.
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"id", "organization_id", "outlet_id", "name", "abbreviation",
                                               "is_active", "created_at", "updated_at"}));
  EXPECT_EQ(d["organization_id"], mine_.organization_id);
  EXPECT_EQ(d["outlet_id"], mine_.outlet_id);
  EXPECT_EQ(d["name"], "Kilogram");
  EXPECT_EQ(d["abbreviation"], "kg");
  EXPECT_EQ(d["is_active"], true);
  const std::string id = d["id"];
  EXPECT_EQ(Row(id), mine_.organization_id + "|" + mine_.outlet_id + "|Kilogram|kg|t|f");
  auto got = Client().Get("/api/v1/units/" + id, auth_);
  EXPECT_EQ(got.Json(), res.Json());

  // No keys at all: an active unit without name, abbreviation or outlet.
  const Json empty = Create(Json::object(), auth_);
  EXPECT_EQ(empty["name"], "");
  EXPECT_TRUE(empty["abbreviation"].is_null());
  EXPECT_TRUE(empty["outlet_id"].is_null());
  EXPECT_EQ(empty["is_active"], true);
}

TEST_F(UnitTest, CreateRefusesBadBodiesAndForeignOutlets) {
  LogCapture logs;
  // The first three bodies fail while being decoded and give 400 with 303. The last two decode
  // well but name an outlet the caller's organization doesn't have, and give 500 with 900. A
  // foreign outlet and a nonexistent one get the same text, so the answer doesn't reveal which ids
  // exist elsewhere.
  const std::vector<BodyRefusal> cases = {
      {"", 400, "303", "EOF"},
      {R"({"name": 1})", 400, "303", "json: cannot unmarshal number into field CreateUnitRequest.name of type string"},
      {R"({"outlet_id": "x"})", 400, "303", "json: field CreateUnitRequest.outlet_id: invalid UUID length: 1"},
      {R"({"name": "Kg", "outlet_id": ")" + other_.outlet_id + R"("})", 500, "900",
       "outlet not found: record not found"},
      {R"({"name": "Kg", "outlet_id": "8a5e2c1d-0f3b-4c6a-9e7d-112233445566"})", 500, "900",
       "outlet not found: record not found"},
  };
  ExpectBodyRefusals("POST", "/api/v1/units", cases, auth_);
  // Counts across both organizations, so a unit stored under the wrong one would be noticed too.
  EXPECT_EQ(Count("SELECT count(*) FROM units"), 0);
  EXPECT_EQ(logs.Matching("UnitHandler::Create -> request binding failed").size(), 3u);
  EXPECT_EQ(logs.Matching("UnitHandler::Create -> Failed to create unit from service").size(), 2u);
}

TEST_F(UnitTest, UpdateReplacesEveryField) {
  const std::string id =
      Create(Json{{"name", "Kilogram"}, {"abbreviation", "kg"}, {"outlet_id", mine_.outlet_id}}, auth_)["id"];
  const std::string path = "/api/v1/units/" + id;
  // Only the name is sent. PUT replaces the whole unit, so the omitted abbreviation and outlet
  // become null and the omitted is_active becomes false, unlike on create, where it ends up true.
  auto res = PutJson(path, Json{{"name", "Kilo"}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["name"], "Kilo");
  EXPECT_TRUE(d["abbreviation"].is_null());
  EXPECT_TRUE(d["outlet_id"].is_null());
  EXPECT_EQ(d["is_active"], false);
  EXPECT_NE(d["updated_at"], d["created_at"]);
  EXPECT_EQ(Row(id), mine_.organization_id + "|-|Kilo|-|f|f");
  EXPECT_EQ(Client().Get(path, auth_).Json(), res.Json());  // answered as written

  // Sends all four fields again, giving the refusals below a row with no empty parts to compare
  // with at the end.
  res = PutJson(path, Json{{"name", "Kilo"}, {"abbreviation", "kg"}, {"is_active", true}, {"outlet_id", mine_.outlet_id}},
                auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(Row(id), mine_.organization_id + "|" + mine_.outlet_id + "|Kilo|kg|t|f");

  LogCapture logs;
  struct Case {
    std::string path, body;
    int status;
    std::string code, cause;
  };
  // Unlike create, a body that can't be decoded gets one fixed text here, whatever the cause. Two
  // cases fail on the body, three in the service (foreign outlet, foreign unit, unknown unit), and
  // the malformed id is refused before either, which is why the log counts at the end are 2 and 3
  // for six requests.
  const std::vector<Case> cases = {
      {path, "not json", 400, "303", "Invalid request body"},
      {path, R"({"is_active": "yes"})", 400, "303", "Invalid request body"},
      {path, R"({"name": "X", "outlet_id": ")" + other_.outlet_id + R"("})", 500, "900",
       "outlet not found: record not found"},
      {"/api/v1/units/" + OtherUnit(), R"({"name": "Taken"})", 500, "900", "record not found"},
      {"/api/v1/units/8a5e2c1d-0f3b-4c6a-9e7d-112233445566", R"({"name": "X"})", 500, "900", "record not found"},
      {"/api/v1/units/abc", R"({"name": "X"})", 400, "310", "Invalid unit ID"},
  };
  for (const auto& c : cases) {
    res = Client().Put(c.path, c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
  }
  EXPECT_EQ(Row(id), mine_.organization_id + "|" + mine_.outlet_id + "|Kilo|kg|t|f");
  EXPECT_EQ(Count("SELECT count(*) FROM units WHERE name = 'Theirs'"), 1);
  EXPECT_EQ(logs.Matching("UnitHandler::Update -> request binding failed").size(), 2u);
  EXPECT_EQ(logs.Matching("UnitHandler::Update -> Failed to update unit from service").size(), 3u);
}

TEST_F(UnitTest, DeletedUnitsAreInvisible) {
  const std::string id = Create("Kilogram", "kg");
  Create("Gram", "g");
  const std::string path = "/api/v1/units/" + id;
  auto res = Client().Delete(path, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(),
            (Json{{"success", true}, {"data", {{"message", "Unit deleted successfully"}}}, {"errors", nullptr}}));
  EXPECT_EQ(Row(id), mine_.organization_id + "|-|Kilogram|kg|t|t");  // the row stays, marked

  // The three routes report a deleted unit differently: GET answers 404, PUT "record not found"
  // and a second DELETE "no rows affected". Clients may depend on each.
  res = Client().Get(path, auth_);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.Json(), Failure("404", "request", "Unit not found"));
  res = PutJson(path, Json{{"name", "Back"}}, auth_);
  EXPECT_EQ(res.Json(), Failure("900", "request", "record not found"));
  res = Client().Delete(path, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "request", "no rows affected"));
  // %25 decodes to "%", which matches any text, so the total of 1 means the deleted Kilogram was
  // left out by the deletion mark and not by the search.
  res = Client().Get("/api/v1/units?search=%25", auth_);
  EXPECT_EQ(res.Json()["data"]["pagination"]["total_count"], 1);
  EXPECT_EQ(res.Json()["data"]["data"][0]["name"], "Gram");
  EXPECT_EQ(Row(id), mine_.organization_id + "|-|Kilogram|kg|t|t");
}

TEST_F(UnitTest, AnotherOrganizationsUnitIsMissing) {
  const std::string theirs = OtherUnit();
  LogCapture logs;
  auto res = Client().Get("/api/v1/units/" + theirs, auth_);
  EXPECT_EQ(res.status, 404);
  // The same answer a deleted unit gets in DeletedUnitsAreInvisible, so the caller can't tell that
  // the id is in use.
  EXPECT_EQ(res.Json(), Failure("404", "request", "Unit not found"));
  res = Client().Delete("/api/v1/units/" + theirs, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "request", "no rows affected"));
  EXPECT_EQ(Row(theirs), other_.organization_id + "|-|Theirs|-|t|f");
  res = Client().Get("/api/v1/units", auth_);
  EXPECT_EQ(res.Json()["data"]["data"], Json::array());
  EXPECT_EQ(logs.Matching("UnitHandler::GetByID -> Failed to get unit from service").size(), 1u);
  EXPECT_EQ(logs.Matching("UnitHandler::Delete -> Failed to delete unit from service").size(), 1u);
  // Runs after the log counts have been read, so these malformed ids can't affect them.
  for (const char* method : {"GET", "DELETE"}) {
    res = Client().Do(method, "/api/v1/units/123", {}, auth_);
    EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid unit ID")) << method;
  }
}

TEST_F(UnitTest, ListParsesThenClamps) {
  auto res = Client().Get("/api/v1/units", auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  // An empty result must be an empty array, not null, with total_pages 0 rather than 1.
  EXPECT_EQ(res.Json()["data"], (Json{{"data", Json::array()},
                                      {"pagination", {{"page", 1}, {"limit", 10}, {"total_count", 0}, {"total_pages", 0}}}}));

  SeedUnits(mine_.organization_id, 21);
  // Two units of the other organization; if they leaked into the count, the totals below would be
  // 23.
  SeedUnits(other_.organization_id, 2);
  struct Case {
    std::string query;
    std::int64_t page, limit, total, pages;
    std::size_t rows;
    std::string first;
  };
  // Numbers that parse but are out of range are adjusted instead of refused: limit 0 becomes 10,
  // limit 500 becomes 100, page -2 becomes 1. Pages round up, so 21 units at 10 a page give 3, the
  // last with one row. "UNIT 2" matches Unit 2, 20 and 21 regardless of case, while "unit_2_"
  // needs one more character after the 2 and drops Unit 2. A page past the end is echoed with no
  // rows.
  const std::vector<Case> cases = {
      {"", 1, 10, 21, 3, 10, "Unit 21"},  // newest first
      {"?page=3", 3, 10, 21, 3, 1, "Unit 1"},
      {"?limit=0", 1, 10, 21, 3, 10, "Unit 21"},
      {"?limit=500", 1, 100, 21, 1, 21, "Unit 21"},
      {"?page=-2&limit=5", 1, 5, 21, 5, 5, "Unit 21"},
      {"?page=3000000000", 3000000000, 10, 21, 3, 0, ""},
      {"?search=UNIT%202", 1, 10, 3, 1, 3, "Unit 21"},
      {"?search=unit_2_", 1, 10, 2, 1, 2, "Unit 21"},  // "_" stays a wildcard: Unit 20 and 21
      {"?outlet_id=" + mine_.outlet_id, 1, 10, 0, 0, 0, ""},
  };
  for (const auto& c : cases) {
    res = Client().Get("/api/v1/units" + c.query, auth_);
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    const Json d = res.Json()["data"];
    EXPECT_EQ(d["pagination"], (Json{{"page", c.page}, {"limit", c.limit}, {"total_count", c.total},
                                     {"total_pages", c.pages}}))
        << c.query;
    // Must be fatal, because the next check reads row 0.
    ASSERT_EQ(d["data"].size(), c.rows) << c.query;
    if (!c.first.empty()) {
      EXPECT_EQ(d["data"][0]["name"], c.first) << c.query;
    }
    for (const auto& u : d["data"]) EXPECT_EQ(u["organization_id"], mine_.organization_id) << c.query;
  }
}

TEST_F(UnitTest, ListSearchesNameAndAbbreviation) {
  Create("Kilogram", "kilo");
  Create("Mass", "kg");
  Create("Litre", "l");
  // Inserted by SQL without an abbreviation, so the search has to find this row by name although
  // its abbreviation is null.
  ExecSql("INSERT INTO units (organization_id, name, outlet_id) VALUES ('" + mine_.organization_id +
          "', 'Outlet kg', '" + mine_.outlet_id + "')");
  struct Case {
    std::string query;
    std::int64_t total;
  };
  // "KG" finds Mass by abbreviation and "Outlet kg" by name, but not Kilogram, which has no
  // adjacent k and g. The quoted text with OR is searched for literally and finds nothing. In the
  // last case Mass matches too but has no outlet, so the total is 1 only if the outlet filter
  // binds both the name and the abbreviation match.
  const std::vector<Case> cases = {
      {"?search=KG", 2},  // an abbreviation, a name
      {"?search=LOGR", 1},
      {"?search=%25", 4},
      {"?search=x'%20OR%201=1%20--", 0},
      {"?search=kg&outlet_id=" + mine_.outlet_id, 1},
  };
  for (const auto& c : cases) {
    auto res = Client().Get("/api/v1/units" + c.query, auth_);
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    EXPECT_EQ(res.Json()["data"]["pagination"]["total_count"], c.total) << c.query;
  }
}

TEST_F(UnitTest, ListRefusesMalformedQueries) {
  LogCapture logs;
  // Text that isn't a whole number is refused here, and so is an empty value, which does not fall
  // back to the default. With both page and limit bad, page is reported. The four page cases and
  // the one outlet case give the log counts below.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?page=abc", "Invalid page parameter"},
      {"?page=", "Invalid page parameter"},
      {"?page=1.5&limit=x", "Invalid page parameter"},
      {"?page=12abc", "Invalid page parameter"},
      {"?limit=x", "Invalid limit parameter"},
      {"?limit=", "Invalid limit parameter"},
      {"?outlet_id=nope", "Invalid outlet ID"},
  };
  ExpectQueryRefusals("/api/v1/units", cases, "310", auth_);
  EXPECT_EQ(logs.Matching("UnitHandler::GetAll -> Invalid page parameter").size(), 4u);
  EXPECT_EQ(logs.Matching("UnitHandler::GetAll -> Invalid outlet ID").size(), 1u);
}

TEST_F(UnitTest, CashiersAreRefusedByTheGuard) {
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com", mine_.outlet_id);
  // The body is acceptable in itself, so the 403 can only come from the caller's role.
  auto res = Client().Post("/api/v1/units", R"({"name": "Kg"})", Bearer(Login("cashier@example.com")));
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(Count("SELECT count(*) FROM units"), 0);
}

}  // namespace
}  // namespace pos::testing::api
