/*
 * Exercises the ingredient endpoints over HTTP and checks each outcome twice where it matters: in
 * the JSON answer and in the stored row. The fixture adds a unit and a login for the second
 * organization's admin to the two-tenant setup, and the tests build ingredients through the API
 * with its helpers. Direct SQL is used to read rows back, and to reach stored states or timestamps
 * that the requests here do not set. Several checks count the whole table or the whole list, so
 * they rely on a test starting without ingredients.
 */
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

class IngredientTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // The next two lines use auth_ and other_, which are inherited, so the base setup goes first.
    TwoTenantsTest::SetUp();
    kg_ = Unit(auth_, "Kilogram", "kg");
    theirs_auth_ = Bearer(Login(other_.admin_email));
  }

  // A gtest ASSERT needs a void function, so a refusal is only recorded here, with its body, and
  // the id is still read from the answer.
  std::string Unit(const Headers& h, const std::string& name, const std::string& abbreviation) {
    auto res = PostJson("/api/v1/units", Json{{"name", name}, {"abbreviation", abbreviation}}, h);
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"]["id"];
  }
  Json Create(Json body, const Headers& h) {
    auto res = PostJson("/api/v1/ingredients", body, h);
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"];
  }
  // Shorthand for tests that don't care about the other fields: the ingredient goes to the first
  // organization in kilograms, with no outlet and no metadata.
  std::string Create(const std::string& name) { return Create(Json{{"name", name}, {"unit_id", kg_}}, auth_)["id"]; }

  // Joins the stored columns into one comparable string. concat_ws skips NULL arguments, which
  // would shift the later columns, so the nullable outlet and metadata get the markers '-' and
  // 'NULL'. That also keeps SQL NULL apart from an empty object, which prints as {}.
  static std::string Row(const std::string& id) {
    return Scalar("SELECT concat_ws('|', name, unit_id, coalesce(outlet_id::text, '-'), cost, stock, is_semi_finished, "
                  "is_active, coalesce(metadata::text, 'NULL')) FROM ingredients WHERE id = '" + id + "'");
  }

  Headers theirs_auth_;
  std::string kg_;
};

TEST_F(IngredientTest, CreateAnswersTheIngredientWithItsUnit) {
  // The body names the other organization while the login belongs to the first. The answer must
  // carry the login's organization, so the one in the body has no effect.
  auto res = PostJson("/api/v1/ingredients",
                      Json{{"organization_id", other_.organization_id},
                           {"outlet_id", mine_.outlet_id},
                           {"name", "Flour"},
                           {"unit_id", kg_},
                           {"cost", 12000.5},
                           {"stock", 25},
                           {"is_semi_finished", true},
                           {"is_active", false},
                           {"metadata", {{"supplier", "Bogasari"}}}},
                      auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"id", "organization_id", "outlet_id", "name", "unit_id", "cost", "stock",
                                               "is_semi_finished", "is_active", "metadata", "created_at", "updated_at",
                                               "unit"}));
  EXPECT_EQ(d["organization_id"], mine_.organization_id);
  EXPECT_EQ(d["outlet_id"], mine_.outlet_id);
  EXPECT_EQ(d["cost"], 12000.5);
  EXPECT_EQ(d["stock"], 25);
  EXPECT_EQ(d["is_semi_finished"], true);
  EXPECT_EQ(d["is_active"], true);  // false is stored as the column default
  EXPECT_EQ(d["metadata"], (Json{{"supplier", "Bogasari"}}));
  EXPECT_EQ(d["unit"]["id"], kg_);
  EXPECT_EQ(d["unit"]["abbreviation"], "kg");
  // The key is absent for a live unit; the update test shows it appearing once the unit has been
  // deleted.
  EXPECT_FALSE(d["unit"].contains("deleted_at"));
  const std::string id = d["id"];
  // The stored text shows the column scale: 12000.5 is kept as 12000.50 and 25 as 25.00. The two
  // t's are is_semi_finished and is_active.
  EXPECT_EQ(Row(id), "Flour|" + kg_ + "|" + mine_.outlet_id + R"(|12000.50|25.00|t|t|{"supplier": "Bogasari"})");
  // The whole envelope is compared, timestamps included, so reading must render the row exactly as
  // creating did.
  EXPECT_EQ(Client().Get("/api/v1/ingredients/" + id, auth_).Json(), res.Json());

  // Without metadata the column default applies.
  const Json plain = Create(Json{{"name", "Salt"}, {"unit_id", kg_}}, auth_);
  EXPECT_EQ(plain["metadata"], Json::object());
  EXPECT_EQ(plain["cost"], 0);
  EXPECT_TRUE(plain["outlet_id"].is_null());
}

TEST_F(IngredientTest, CreateNeedsALiveUnitAndAnOutletOfTheOrganization) {
  // Three kinds of unusable unit are covered: none given, one deleted through the API and one
  // owned by the other organization. They share one answer, so a caller can't tell them apart.
  const std::string deleted = Unit(auth_, "Gram", "g");
  ASSERT_EQ(Client().Delete("/api/v1/units/" + deleted, auth_).status, 200);
  const std::string foreign = Unit(theirs_auth_, "Litre", "l");
  LogCapture logs;
  // The first three bodies fail while being decoded and answer 400 with 303. The other four decode
  // well and fail in the service, which answers 500 with 900. The log counts below, 3 and 4,
  // follow this split.
  const std::vector<BodyRefusal> cases = {
      {"", 400, "303", "EOF"},
      {R"({"name": "X", "cost": "1"})", 400, "303",
       "json: cannot unmarshal string into field CreateIngredientRequest.cost of type double"},
      {R"({"name": "X", "unit_id": ")" + kg_ + R"(", "metadata": [1]})", 400, "303",
       "json: cannot unmarshal array into field CreateIngredientRequest.metadata of type object"},
      {R"({"name": "X"})", 500, "900", "record not found"},
      {R"({"name": "X", "unit_id": ")" + deleted + R"("})", 500, "900", "record not found"},
      {R"({"name": "X", "unit_id": ")" + foreign + R"("})", 500, "900", "record not found"},
      {R"({"name": "X", "unit_id": ")" + kg_ + R"(", "outlet_id": ")" + other_.outlet_id + R"("})", 500, "900",
       "outlet not found: record not found"},
  };
  ExpectBodyRefusals("POST", "/api/v1/ingredients", cases, auth_);
  // Counts the table without a filter, so a row left by a refused request would show whichever
  // organization it was stored under.
  EXPECT_EQ(Count("SELECT count(*) FROM ingredients"), 0);
  EXPECT_EQ(logs.Matching("IngredientHandler::Create -> request binding failed").size(), 3u);
  EXPECT_EQ(logs.Matching("IngredientHandler::Create -> Failed to create ingredient from service").size(), 4u);
}

TEST_F(IngredientTest, MetadataRoundTrips) {
  const std::string id = Create("Flour");
  struct Case {
    std::string name, sql;
    Json want;
  } cases[] = {
      {"SQL NULL answers {}", "NULL", Json::object()},
      {"JSON null answers null", "'null'", Json()},
      {"an object answers itself", R"('{"b": [1, "x"], "a": {"c": true}}')",
       Json{{"a", {{"c", true}}}, {"b", {1, "x"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fragment is pasted in as raw SQL, so its quotes matter: NULL clears the column, while
    // 'null' stores a JSON null. The answers differ too, {} for the first and null for the second.
    ExecSql("UPDATE ingredients SET metadata = " + c.sql + " WHERE id = '" + id + "'");
    auto res = Client().Get("/api/v1/ingredients/" + id, auth_);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(res.Json()["data"]["metadata"], c.want);
  }
}

TEST_F(IngredientTest, UpdateReplacesEveryField) {
  // Stock, outlet and metadata start out filled so that the update below, which omits them, has
  // something to clear.
  const std::string id = Create(Json{{"name", "Flour"},
                                     {"unit_id", kg_},
                                     {"stock", 10},
                                     {"outlet_id", mine_.outlet_id},
                                     {"metadata", {{"k", 1}}}},
                                auth_)["id"];
  const std::string path = "/api/v1/ingredients/" + id;
  const std::string gram = Unit(auth_, "Gram", "g");
  auto res = PutJson(path, Json{{"name", "Tepung"}, {"unit_id", gram}, {"cost", 2.25}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["unit_id"], gram);
  EXPECT_EQ(d["unit"]["id"], gram);
  EXPECT_EQ(d["unit"]["name"], "Gram");
  EXPECT_EQ(d["stock"], 0);  // absent: set to 0
  EXPECT_EQ(d["metadata"], Json::object());
  // Omitting is_active switches the ingredient off here, whereas on create even an explicit false
  // ends up as true.
  EXPECT_EQ(d["is_active"], false);
  EXPECT_TRUE(d["outlet_id"].is_null());
  // The answer shows {} for metadata although the column is NULL, the same mapping the round-trip
  // test checks.
  EXPECT_EQ(Row(id), "Tepung|" + gram + "|-|2.25|0.00|f|f|NULL");  // absent metadata: SQL NULL
  EXPECT_EQ(Client().Get(path, auth_).Json(), res.Json());

  // A unit deleted meanwhile is kept while the request repeats it, and still shown.
  ASSERT_EQ(Client().Delete("/api/v1/units/" + gram, auth_).status, 200);
  // Cost is left out this time, so the 2.25 from the first update falls back to 0.00, as the row
  // check near the end expects.
  res = PutJson(path, Json{{"name", "Tepung"}, {"unit_id", gram}, {"stock", 3.5}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["stock"], 3.5);
  EXPECT_TRUE(res.Json()["data"]["unit"].contains("deleted_at"));
  auto list = Client().Get("/api/v1/ingredients", auth_);
  EXPECT_TRUE(list.Json()["data"]["data"][0]["unit"].contains("deleted_at"));

  const std::string foreign = Unit(theirs_auth_, "Litre", "l");
  const std::string theirs = Create(Json{{"name", "Theirs"}, {"unit_id", foreign}}, theirs_auth_)["id"];
  LogCapture logs;
  struct Case {
    std::string path, body;
    int status;
    std::string code, cause;
  };
  // Unlike create, a body that can't be decoded gets one fixed message here. The last case sends a
  // valid body, so only the malformed id can cause its refusal.
  const std::vector<Case> cases = {
      {path, "not json", 400, "303", "Invalid request body"},
      {path, R"({"stock": "1"})", 400, "303", "Invalid request body"},
      {path, R"({"name": "X", "unit_id": ")" + foreign + R"("})", 500, "900", "record not found"},
      {path, R"({"name": "X", "unit_id": ")" + kg_ + R"(", "outlet_id": ")" + other_.outlet_id + R"("})", 500, "900",
       "outlet not found: record not found"},
      {"/api/v1/ingredients/" + theirs, R"({"name": "Taken", "unit_id": ")" + kg_ + R"("})", 500, "900",
       "record not found"},
      {"/api/v1/ingredients/x", "{}", 400, "310", "Invalid ingredient ID"},
  };
  for (const auto& c : cases) {
    // Sends the body as a raw string, since "not json" could not be built as a Json value.
    res = Client().Put(c.path, c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
  }
  // Still the result of the second update, so none of the refused requests changed a column.
  EXPECT_EQ(Row(id), "Tepung|" + gram + "|-|0.00|3.50|f|f|NULL");
  EXPECT_EQ(Row(theirs), "Theirs|" + foreign + "|-|0.00|0.00|f|t|{}");
  // The three cases that reach the service: a foreign unit, a foreign outlet and a foreign
  // ingredient. The 400 answers stop earlier and don't log this line.
  EXPECT_EQ(logs.Matching("IngredientHandler::Update -> Failed to update ingredient from service").size(), 3u);
}

TEST_F(IngredientTest, AnotherOrganizationsIngredientIsMissing) {
  const std::string foreign = Unit(theirs_auth_, "Litre", "l");
  const std::string theirs = Create(Json{{"name", "Theirs"}, {"unit_id", foreign}}, theirs_auth_)["id"];
  // A foreign ingredient reads as missing, but the two verbs say so differently: GET answers 404,
  // DELETE answers 500 because no row matched.
  auto res = Client().Get("/api/v1/ingredients/" + theirs, auth_);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.Json(), Failure("404", "request", "Ingredient not found"));
  res = Client().Delete("/api/v1/ingredients/" + theirs, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "request", "no rows affected"));
  EXPECT_EQ(Count("SELECT count(*) FROM ingredients WHERE id = '" + theirs + "'"), 1);
  EXPECT_EQ(Client().Get("/api/v1/ingredients", auth_).Json()["data"]["pagination"]["total_count"], 0);

  const std::string mine = Create("Flour");
  res = Client().Delete("/api/v1/ingredients/" + mine, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), (Json{{"success", true},
                              {"data", {{"message", "Ingredient deleted successfully"}}},
                              {"errors", nullptr}}));
  // The row itself is gone, unlike a deleted unit, which can still be shown with its deleted_at.
  EXPECT_EQ(Count("SELECT count(*) FROM ingredients WHERE id = '" + mine + "'"), 0);
  EXPECT_EQ(Client().Get("/api/v1/ingredients/" + mine, auth_).status, 404);
  EXPECT_EQ(Client().Get("/api/v1/ingredients/nope", auth_).Json(),
            Failure("310", "request", "Invalid ingredient ID"));
}

TEST_F(IngredientTest, ListPagesSearchesAndOrdersNewestFirst) {
  for (const char* name : {"Banana", "Rice", "ANCHOVY"}) {
    Create(name);
  }
  // Moves ANCHOVY a second ahead so that it leads the list however close together the three were
  // created.
  ExecSql("UPDATE ingredients SET created_at = created_at + interval '1 second' WHERE name = 'ANCHOVY'");
  // Seeded i is dated i minutes back, so Seeded 1 is the newest of the twenty and all of them are
  // older than the three above. Only these rows have an outlet, which the outlet filter case
  // depends on.
  ExecSql("INSERT INTO ingredients (organization_id, name, unit_id, outlet_id, created_at, updated_at) SELECT '" +
          mine_.organization_id + "', 'Seeded ' || i, '" + kg_ + "', '" + mine_.outlet_id +
          "', now() AT TIME ZONE 'UTC' - i * interval '1 minute', now() AT TIME ZONE 'UTC' "
          "FROM generate_series(1, 20) AS i");
  struct Case {
    std::string query;
    std::int64_t page, limit, total, pages;
    std::vector<std::string> names;  // the first rows, in order
  };
  // There are 23 rows in all. A limit of 0 becomes 10, giving 3 pages; 500 is cut to 100 and page
  // -1 becomes 1. Page 3 skips 20 rows, the three named ones and Seeded 1 to 17, so it starts at
  // Seeded 18. In seeded_1 the underscore matches the space, which finds Seeded 1 and 10 to 19, 11
  // rows.
  const std::vector<Case> cases = {
      {"?search=an", 1, 10, 2, 1, {"ANCHOVY", "Banana"}},
      {"?search=x'%20OR%201=1%20--", 1, 10, 0, 0, {}},
      {"?limit=0", 1, 10, 23, 3, {"ANCHOVY"}},
      {"?limit=500&page=-1", 1, 100, 23, 1, {"ANCHOVY"}},
      {"?page=3", 3, 10, 23, 3, {"Seeded 18", "Seeded 19", "Seeded 20"}},
      {"?outlet_id=" + mine_.outlet_id + "&search=seeded_1", 1, 10, 11, 2, {"Seeded 1", "Seeded 10"}},
  };
  for (const auto& c : cases) {
    auto res = Client().Get("/api/v1/ingredients" + c.query, auth_);
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    const Json d = res.Json()["data"];
    EXPECT_EQ(d["pagination"], (Json{{"page", c.page}, {"limit", c.limit}, {"total_count", c.total},
                                     {"total_pages", c.pages}}))
        << c.query;
    // Stops before the loop below would index past the end of a short page.
    ASSERT_GE(d["data"].size(), c.names.size()) << c.query;
    for (std::size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(d["data"][i]["name"], c.names[i]) << c.query;
    for (const auto& row : d["data"]) EXPECT_EQ(row["unit"]["id"], kg_) << c.query;
  }

  // An empty limit is refused, while a limit of 0 is accepted and replaced by the default.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"?page=abc", "Invalid page parameter"},
      {"?limit=", "Invalid limit parameter"},
      {"?outlet_id=42", "Invalid outlet ID"},
  };
  ExpectQueryRefusals("/api/v1/ingredients", bad, "310", auth_);
}

TEST_F(IngredientTest, CashiersAreRefusedByTheGuard) {
  // The cashier belongs to the same organization and has an outlet, so the role alone accounts for
  // the 403.
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com", mine_.outlet_id);
  auto res = Client().Get("/api/v1/ingredients", Bearer(Login("cashier@example.com")));
  EXPECT_EQ(res.status, 403);
}

}  // namespace
}  // namespace pos::testing::api
