/*
 * Exercises the category routes over HTTP as users of two organizations, and uses direct SQL both
 * to set up states the routes cannot produce and to read what was really stored. The distinction
 * matters because answers show a fixed business type and empty metadata whatever the row holds.
 * Most tests act for one organization and use the other's rows to show that nothing crosses over.
 * Refusals are checked by status, code and cause, often with a count of the log lines, which tells
 * at what stage a request was stopped.
 */
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

// The base class supplies the two organizations: auth_ signs requests for mine_, and other_ is the
// neighbour whose rows must stay out of reach.
class CategoryTest : public TwoTenantsTest {
 protected:
  // Creates a category through the route; returns its answer's data.
  Json Create(const Json& body, const Headers& h) {
    // An EXPECT, because gtest's ASSERT macros work only in functions that return void. A failed
    // create is reported here, and the caller goes on with whatever "data" holds.
    auto res = PostJson("/api/v1/categories", body, h);
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"];
  }
  Json Create(const std::string& name) { return Create(Json{{"name", name}}, auth_); }

  std::string OtherCategory() {
    // Signs in as the other organization's admin, since the organization of a new category follows
    // from the token.
    return Create(Json{{"name", "Theirs"}}, Bearer(Login(other_.admin_email)))["id"].get<std::string>();
  }

  static void SeedCategories(const std::string& organization_id, int n) {
    // A single statement, and now() is fixed for a transaction, so all n rows share one creation
    // time. Names run from "Seeded 1" to "Seeded n". The ID is pasted into the SQL text, so pass
    // only IDs that came from the database.
    ExecSql("INSERT INTO categories (organization_id, name, created_at, updated_at) SELECT '" + organization_id +
            "', 'Seeded ' || i, now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC' FROM generate_series(1, " +
            std::to_string(n) + ") AS i");
  }
  static void SeedProduct(const std::string& organization_id, const std::string& category_id) {
    ExecSql("INSERT INTO products (organization_id, category_id, name, price) VALUES ('" + organization_id + "', '" +
            category_id + "', 'Espresso', 20000)");
  }
  static std::string Row(const std::string& id) {
    // concat_ws skips NULL arguments, which would shift the fields, so NULL is written out: "-"
    // for the description and "NULL" for the metadata. A stored JSON null prints in lower case as
    // "null" and can thus be told from an SQL NULL.
    return Scalar("SELECT concat_ws('|', name, coalesce(description, '-'), business_type, coalesce(metadata::text, "
                  "'NULL')) FROM categories WHERE id = '" + id + "'");
  }
};

TEST_F(CategoryTest, CreateAnswersTheFixedShape) {
  // Sends a business type and metadata that are valid but differ from the fixed values, so that
  // the checks below can tell ignoring them from storing them.
  auto res = PostJson("/api/v1/categories",
                      Json{{"name", "Coffee"},
                           {"description", "Hot drinks"},
                           {"business_type", "bar"},
                           {"metadata", {{"color", "brown"}}}},
                      auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json body = res.Json();
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"success", "data", "errors"}));
  const Json d = body["data"];
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"id", "organization_id", "name", "description", "business_type",
                                               "metadata", "created_at", "updated_at"}));
  EXPECT_EQ(d["organization_id"], mine_.organization_id);
  EXPECT_EQ(d["name"], "Coffee");
  EXPECT_EQ(d["description"], "Hot drinks");
  EXPECT_EQ(d["business_type"], "restaurant");
  EXPECT_EQ(d["metadata"], Json::object());
  EXPECT_EQ(d["created_at"], d["updated_at"]);
  // Neither the business type nor the metadata of the request is stored.
  const std::string id = d["id"];
  // The row holds a sort_order although the answer showed empty metadata. The blank after the
  // colon is how PostgreSQL prints jsonb.
  EXPECT_EQ(Row(id), R"(Coffee|Hot drinks|restaurant|{"sort_order": 0})");

  auto got = Client().Get("/api/v1/categories/" + id, auth_);
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.Json(), body);

  // Without a description the answer carries null.
  EXPECT_TRUE(Create("Tea")["description"].is_null());
}

TEST_F(CategoryTest, AnswersIgnoreWhatTheRowHolds) {
  const std::string id = Create("Coffee")["id"];
  // Puts values into the row by SQL that the create route would not store, so a handler that
  // copied them from the row would be noticed.
  ExecSql("UPDATE categories SET business_type = 'cafe', metadata = '{\"x\": 1}' WHERE id = '" + id + "'");
  auto res = Client().Get("/api/v1/categories/" + id, auth_);
  EXPECT_EQ(res.Json()["data"]["business_type"], "restaurant");
  EXPECT_EQ(res.Json()["data"]["metadata"], Json::object());
}

std::string NestedArrays(int levels) {
  // Opens and closes the given number of levels: 3 gives "[[[]]]". The count must not be negative,
  // as the cast would turn it into a huge size.
  return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

TEST_F(CategoryTest, CreateRefusesBadBodies) {
  // One past the limit of 255. The wide name below has only 128 characters but 256 bytes, and it
  // is refused too, so the limit counts bytes although the message speaks of characters.
  const std::string long_name(256, 'n');
  std::string wide;  // 128 characters, 256 bytes
  for (int i = 0; i < 128; ++i) wide += "é";
  struct Case {
    std::string body, code, cause;
  };
  // The order of the checks shows in the row with an empty name and a bad business type: the name
  // is reported. A no-break space counts as blank, so that name is missing and gets 303, not a
  // length error. In the last row the outer brackets add one level to the 64, which makes 65.
  const std::vector<Case> cases = {
      {"", "303", "EOF"},
      {R"({"name": 5})", "303", "json: cannot unmarshal number into field CreateCategoryRequest.name of type string"},
      {R"({"name": "A", "metadata": "x"})", "303",
       "json: cannot unmarshal string into field CreateCategoryRequest.metadata of type object"},
      {R"({})", "303", "name is required"},
      {R"({"name": " \t\u00a0"})", "303", "name is required"},
      {R"({"name": ")" + long_name + R"("})", "310", "name must be between 1 and 255 characters"},
      {R"({"name": ")" + wide + R"("})", "310", "name must be between 1 and 255 characters"},
      {R"({"name": "A", "description": ")" + std::string(1001, 'd') + R"("})", "310",
       "description cannot exceed 1000 characters"},
      {R"({"name": "A", "business_type": "club"})", "310", "invalid business_type"},
      {R"({"name": "A", "business_type": " bar"})", "310", "invalid business_type"},
      {R"({"name": "", "business_type": "club"})", "303", "name is required"},
      {R"({"name": "nul\u0000x"})", "303", "invalid JSON: NUL character in text"},
      {"[" + NestedArrays(64) + "]", "303", "invalid JSON: exceeded max depth"},
  };
  LogCapture logs;
  for (const auto& c : cases) {
    // Posts the raw text, since several bodies are not valid JSON and could not be built as a Json
    // value.
    auto res = Client().Post("/api/v1/categories", c.body, auth_);
    EXPECT_EQ(res.status, 400) << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
  }
  // Five of the thirteen bodies fail while being read: the empty one, the two with a wrong type,
  // the NUL and the deep nesting. The other eight parse and are stopped by validation, which does
  // not log this line.
  EXPECT_EQ(logs.Matching("CategoryHandler::CreateCategory -> request binding failed").size(), 5u);
  EXPECT_EQ(Count("SELECT count(*) FROM categories"), 0);

  // Blanks alone pass as a business type; 1000 bytes of description pass.
  auto ok = PostJson("/api/v1/categories",
                     Json{{"name", "A"}, {"business_type", "  "}, {"description", std::string(1000, 'd')}}, auth_);
  EXPECT_EQ(ok.status, 200) << ok.body;
}

TEST_F(CategoryTest, NamesAreUniqueWithinTheOrganization) {
  // Has to exist before the next line creates the same name here: that create succeeds only if
  // uniqueness is limited to one organization.
  OtherCategory();  // "Theirs" in the other organization
  Create("Theirs");
  auto res = PostJson("/api/v1/categories", Json{{"name", "Theirs"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            Failure("900", "category_service", "category with name 'Theirs' already exists for this organization"));
  Create("Theirs ");  // names compare exactly
  // Two rows: "Theirs" and the one with a trailing blank. The refused duplicate added nothing.
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE organization_id = '" + mine_.organization_id + "'"), 2);
}

TEST_F(CategoryTest, UpdateWritesOnlyWhatItChanges) {
  const std::string id = Create(Json{{"name", "Coffee"}, {"description", "Hot"}}, auth_)["id"];
  Create("Tea");
  const std::string path = "/api/v1/categories/" + id;
  // Columns the request does not name keep what someone else wrote meanwhile.
  ExecSql("UPDATE categories SET metadata = '{\"sort_order\": 4}' WHERE id = '" + id + "'");

  auto res = PutJson(path, Json{{"name", "Coffee"}}, auth_);  // its own name: no clash
  ASSERT_EQ(res.status, 200) << res.body;
  const std::string created = res.Json()["data"]["created_at"];
  // The name was the same as before, yet the update still moves updated_at.
  EXPECT_NE(res.Json()["data"]["updated_at"], created);

  res = PutJson(path, Json{{"description", "Espresso based"}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["name"], "Coffee");
  EXPECT_EQ(res.Json()["data"]["description"], "Espresso based");
  EXPECT_EQ(Row(id), R"(Coffee|Espresso based|restaurant|{"sort_order": 4})");

  // Each of these fields is enough to make the request valid, but neither is stored: the row text
  // stays the same and only updated_at moves. The old time is read again for each body, so both
  // must move it.
  for (const Json& body : {Json{{"business_type", "bar"}}, Json{{"metadata", {{"k", 1}}}}}) {
    const std::string before = Scalar("SELECT updated_at FROM categories WHERE id = '" + id + "'");
    res = PutJson(path, body, auth_);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(Row(id), R"(Coffee|Espresso based|restaurant|{"sort_order": 4})") << body;
    EXPECT_NE(Scalar("SELECT updated_at FROM categories WHERE id = '" + id + "'"), before) << body;
  }

  // A stored JSON null becomes an empty map.
  ExecSql("UPDATE categories SET metadata = 'null' WHERE id = '" + id + "'");
  ASSERT_EQ(PutJson(path, Json{{"name", "Kopi"}}, auth_).status, 200);
  EXPECT_EQ(Row(id), "Kopi|Espresso based|restaurant|{}");

  res = PutJson(path, Json{{"name", "Tea"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            Failure("900", "category_service", "category with name 'Tea' already exists for this organization"));
  // The refused rename leaves the row as the last good update wrote it.
  EXPECT_EQ(Row(id), "Kopi|Espresso based|restaurant|{}");
}

TEST_F(CategoryTest, UpdateRefusesBadRequests) {
  const std::string id = Create("Coffee")["id"];
  const std::string path = "/api/v1/categories/" + id;
  struct Case {
    std::string body, code, cause;
  };
  // A null field counts as not given, so a body of nulls gets the same answer as an empty object.
  // A blank name differs from create: there it is a missing name with 303, here an empty value
  // with 310.
  const std::vector<Case> cases = {
      {"not json", "303", "Invalid request body"},
      {"", "303", "Invalid request body"},
      {R"({"metadata": [1]})", "303", "Invalid request body"},
      {R"({})", "303", "at least one field must be provided for update"},
      {R"({"name": null, "metadata": null})", "303", "at least one field must be provided for update"},
      {R"({"name": "  "})", "310", "name cannot be empty"},
      {R"({"name": ")" + std::string(256, 'n') + R"("})", "310", "name must be between 1 and 255 characters"},
      {R"({"description": ")" + std::string(1001, 'd') + R"("})", "310", "description cannot exceed 1000 characters"},
      {R"({"business_type": "Cafe"})", "310", "invalid business_type"},
  };
  LogCapture logs;
  for (const auto& c : cases) {
    auto res = Client().Put(path, c.body, auth_);
    EXPECT_EQ(res.status, 400) << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.body;
  }
  // Only the first three bodies fail to bind; the rest are read and then refused by validation.
  EXPECT_EQ(logs.Matching("CategoryHandler::UpdateCategory -> request binding failed").size(), 3u);
  EXPECT_EQ(Row(id), R"(Coffee|-|restaurant|{"sort_order": 0})");

  // Both the ID and the body are bad, and the answer names the ID, so the path is checked before
  // the body is read.
  auto res = Client().Put("/api/v1/categories/12", "not json", auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid category ID"));
  EXPECT_EQ(logs.Matching("CategoryHandler::UpdateCategory -> Invalid category ID").size(), 1u);
}

TEST_F(CategoryTest, DeleteRefusesCategoriesWithProducts) {
  const std::string id = Create("Coffee")["id"];
  // Two products, so that the number in the message below is seen to be a real count.
  SeedProduct(mine_.organization_id, id);
  SeedProduct(mine_.organization_id, id);
  const std::string path = "/api/v1/categories/" + id;
  auto res = Client().Delete(path, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            Failure("900", "category_service", "cannot delete category: it has 2 products associated with it"));
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE id = '" + id + "'"), 1);

  // Removes what blocked the deletion, so the same request now succeeds and shows that the
  // products were the only obstacle.
  ExecSql("DELETE FROM products");
  res = Client().Delete(path, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), (Json{{"success", true},
                              {"data", {{"message", "Category deleted successfully"}}},
                              {"errors", nullptr}}));
  EXPECT_EQ(Count("SELECT count(*) FROM categories WHERE id = '" + id + "'"), 0);
  res = Client().Get(path, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "category_service", "category not found: record not found"));
}

TEST_F(CategoryTest, AnotherOrganizationsCategoryIsMissing) {
  const std::string theirs = OtherCategory();
  const std::string path = "/api/v1/categories/" + theirs;
  // The same text that a deleted category gives, so the answer does not reveal that the ID exists
  // in another organization.
  const Json missing = Failure("900", "category_service", "category not found: record not found");
  LogCapture logs;
  auto res = Client().Get(path, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), missing);
  res = PutJson(path, Json{{"name", "Taken"}}, auth_);
  EXPECT_EQ(res.Json(), missing);
  res = Client().Delete(path, auth_);
  EXPECT_EQ(res.Json(), missing);
  // Read by SQL, because the other routes could not show whether the refused update or delete had
  // touched the row.
  EXPECT_EQ(Row(theirs), R"(Theirs|-|restaurant|{"sort_order": 0})");
  EXPECT_EQ(logs.Matching("CategoryHandler::GetCategory -> Failed to get category from service").size(), 1u);
  EXPECT_EQ(logs.Matching("CategoryHandler::UpdateCategory -> Failed to update category from service").size(), 1u);
  EXPECT_EQ(logs.Matching("CategoryHandler::DeleteCategory -> Failed to delete category from service").size(), 1u);

  // An ID that is no UUID is refused with 400 before any lookup, unlike a well-formed ID that
  // finds nothing, which ends in 500.
  for (const char* method : {"GET", "DELETE"}) {
    res = Client().Do(method, "/api/v1/categories/not-a-uuid", {}, auth_);
    EXPECT_EQ(res.status, 400) << method;
    EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid category ID")) << method;
  }
}

TEST_F(CategoryTest, ListPagesFiltersAndSearches) {
  // 21 rows fill two pages of ten and leave one for the third. The other organization's three
  // would raise each total to 24 if they leaked in.
  SeedCategories(mine_.organization_id, 21);
  SeedCategories(other_.organization_id, 3);
  // The doubled quote stands for one quote, so the description becomes x' OR 1=1 --. Both
  // organizations have a "Seeded 7" and both get it, yet the search below must find one row: its
  // text is data, not SQL.
  ExecSql("UPDATE categories SET description = 'x'' OR 1=1 --' WHERE name = 'Seeded 7'");
  struct Case {
    std::string query;
    std::int64_t total, page, limit, pages;
    std::size_t rows;
  };
  // The numbers are total, page, limit, pages and rows returned. Pages round up, so 21 rows at 10
  // give 3, and 0 rows give 0. A page of 3000000000 does not fit in 32 bits and must come back
  // unchanged with no rows. Naming the other organization yields nothing instead of its rows, and
  // a malformed organization ID is ignored.
  const std::vector<Case> cases = {
      {"", 21, 1, 10, 3, 10},
      {"?page=3", 21, 3, 10, 3, 1},
      {"?page=x&limit=", 21, 1, 10, 3, 10},  // not whole numbers: the defaults
      {"?page=2abc&limit=5x", 21, 1, 10, 3, 10},
      {"?limit=100&page=1", 21, 1, 100, 1, 21},
      {"?page=3000000000", 21, 3000000000, 10, 3, 0},
      {"?business_type=cafe", 0, 1, 10, 0, 0},
      {"?business_type=restaurant", 21, 1, 10, 3, 10},
      {"?search=seeded%201", 11, 1, 10, 2, 10},  // Seeded 1, 10..19
      {"?search=SEEDED_2_", 2, 1, 10, 1, 2},     // "_" stays a wildcard: Seeded 20 and 21
      {"?search=x'%20OR%201=1%20--", 1, 1, 10, 1, 1},
      {"?search=%25", 21, 1, 10, 3, 10},
      {"?organization_id=" + other_.organization_id, 0, 1, 10, 0, 0},
      {"?organization_id=" + mine_.organization_id, 21, 1, 10, 3, 10},
      {"?organization_id=nope", 21, 1, 10, 3, 10},
  };
  for (const auto& c : cases) {
    auto res = Client().Get("/api/v1/categories" + c.query, auth_);
    ASSERT_EQ(res.status, 200) << c.query << res.body;
    const Json d = res.Json()["data"];
    ExpectPage(d, "categories", c.total, c.page, c.limit, c.pages, c.query);
    ASSERT_EQ(d["categories"].size(), c.rows) << c.query;
    for (const auto& cat : d["categories"]) EXPECT_EQ(cat["organization_id"], mine_.organization_id) << c.query;
  }
}

TEST_F(CategoryTest, PagesMeetEveryRowOnceInCreationThenIdOrder) {
  SeedCategories(mine_.organization_id, 25);  // one statement: one creation time
  // Collects the IDs in the order the pages deliver them: 10, 10 and 5. With one creation time for
  // all rows, only the ID can decide their order, and without it a row could appear on two pages
  // or on none.
  std::vector<std::string> walked;
  for (int page = 1; page <= 3; ++page) {
    auto d = Client().Get("/api/v1/categories?limit=10&page=" + std::to_string(page), auth_).Json()["data"];
    for (const auto& c : d["categories"]) walked.push_back(c["id"]);
  }
  // The database's own ordering is joined into one string and compared with the walked IDs, so a
  // missing, repeated or misplaced row shows up as a difference. The lambda is called on the spot
  // to build that second string.
  EXPECT_EQ(Scalar("SELECT string_agg(id::text, ',' ORDER BY created_at, id) FROM categories"), [&] {
    std::string all;
    for (const auto& id : walked) all += (all.empty() ? "" : ",") + id;
    return all;
  }());
  EXPECT_EQ(walked.size(), 25u);
}

TEST_F(CategoryTest, ListRefusesBadQueries) {
  // Whole numbers out of range are refused, while text that is no number falls back to the
  // defaults in the listing test. When page and limit are both wrong, page is named, so it is
  // checked first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"?page=0", "page must be at least 1"},
      {"?page=-3000000000", "page must be at least 1"},
      {"?limit=0", "limit must be between 1 and 100"},
      {"?limit=101", "limit must be between 1 and 100"},
      {"?page=0&limit=101", "page must be at least 1"},
      {"?business_type=club", "invalid business_type"},
      {"?business_type=%20bar", "invalid business_type"},
  };
  LogCapture logs;
  ExpectQueryRefusals("/api/v1/categories", cases, "310", auth_);
  // Each refused query leaves exactly one such line, hence the count equals the number of cases.
  EXPECT_EQ(logs.Matching("CategoryHandler::ListCategories -> request validation failed").size(), cases.size());
}

TEST_F(CategoryTest, CashiersAreRefusedByTheGuard) {
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com", mine_.outlet_id);
  // The cashier signs in successfully and is turned away with 403 for the role. The request below
  // without any token gets 401 instead.
  auto res = Client().Get("/api/v1/categories", Bearer(Login("cashier@example.com")));
  EXPECT_EQ(res.status, 403);
  EXPECT_EQ(res.Json()["message"], "Insufficient permissions");
  EXPECT_EQ(Client().Get("/api/v1/categories").status, 401);
}

}  // namespace
}  // namespace pos::testing::api
