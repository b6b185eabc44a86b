// The product-recipe routes end to end, with another organization's rows beside.
#include "internal/repository/product_recipe_repository.hpp"
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

// The form in which the API shows the seeded time 2024-05-01 02:03:04.5.
constexpr const char* kStamp = "2024-05-01T02:03:04.5Z";

// Seeds a product with a variant and two ingredients for the caller, and a product, variant and
// ingredient for the other organization. The foreign rows really exist, so a test that uses them
// shows whether the organization is checked, not merely whether the id is known.
class ProductRecipeTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // Creates both tenants, whose ids the inserts below need.
    TwoTenantsTest::SetUp();
    const std::string& a = mine_.organization_id;
    const std::string& b = other_.organization_id;
    const auto category = Insert("INSERT INTO categories (organization_id, name) VALUES ('" + a + "', 'Drinks') RETURNING id");
    // The stamps are fixed here, and for the variant and the milk, because the create test
    // compares these rows in full.
    product_ = Insert(
        "INSERT INTO products (organization_id, category_id, name, price, cost, created_at, updated_at) VALUES ('" + a +
        "', '" + category + "', 'Latte', 25000, 9000.5, '2024-05-01 02:03:04.5', '2024-05-01 02:03:04.5') RETURNING id");
    variant_ = Insert(
        "INSERT INTO product_variants (product_id, name, price_modifier, cost, created_at, updated_at) VALUES ('" +
        product_ + "', 'Large', 5000, 2000, '2024-05-01 02:03:04.5', '2024-05-01 02:03:04.5') RETURNING id");
    const auto their_category =
        Insert("INSERT INTO categories (organization_id, name) VALUES ('" + b + "', 'Theirs') RETURNING id");
    their_product_ = Insert("INSERT INTO products (organization_id, category_id, name, price) VALUES ('" + b + "', '" +
                            their_category + "', 'Foreign', 1) RETURNING id");
    their_variant_ = Insert("INSERT INTO product_variants (product_id, name) VALUES ('" + their_product_ +
                            "', 'Theirs') RETURNING id");
    const auto unit = Insert("INSERT INTO units (organization_id, name) VALUES ('" + a + "', 'ml') RETURNING id");
    unit_ = unit;
    milk_ = Insert(
        "INSERT INTO ingredients (organization_id, outlet_id, name, unit_id, cost, stock, created_at, updated_at) "
        "VALUES ('" + a + "', '" + mine_.outlet_id + "', 'Milk', '" + unit +
        "', 15.5, 1000, '2024-05-01 02:03:04.5', '2024-05-01 02:03:04.5') RETURNING id");
    // Unlike the milk, the beans have no outlet, so ingredients with and without one are both used
    // in recipes.
    beans_ = Insert("INSERT INTO ingredients (organization_id, name, unit_id, created_at, updated_at) VALUES ('" + a +
                    "', 'Beans', '" + unit + "', now(), now()) RETURNING id");
    // Shares the caller's unit, so the organization is what makes this ingredient foreign.
    their_ingredient_ = Insert("INSERT INTO ingredients (organization_id, name, unit_id) VALUES ('" + b +
                               "', 'Foreign', '" + unit + "') RETURNING id");
  }

  // Works because each statement ends in RETURNING id and so yields a single value.
  static std::string Insert(const std::string& sql) { return Scalar(sql); }
  // Counts over both organizations, so a recipe stored under the wrong one is noticed too.
  static std::int64_t Recipes() { return Count("SELECT count(*) FROM product_recipes"); }

  // The smallest valid body; tests add outlet_id or variant_id where they matter.
  Json Line(const std::string& product, const std::string& ingredient, double quantity) const {
    return Json{{"product_id", product}, {"ingredient_id", ingredient}, {"quantity", quantity}};
  }
  HttpResponse Create(const Json& body) { return PostJson("/api/v1/product-recipes", body, auth_); }
  std::string CreatedID(const Json& body) {
    auto res = Create(body);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(res.status, 200) << res.body;
    return res.Json()["data"]["id"].get<std::string>();
  }

  std::string product_, variant_, their_product_, their_variant_, unit_, milk_, beans_, their_ingredient_;
};

// The whole answer is compared, so a field added, renamed or dropped in any of the three nested
// objects fails the test. Product and variant use names such as OrganizationID, while the recipe
// and the ingredient use names such as organization_id.
TEST_F(ProductRecipeTest, CreateAnswersTheRecipeWithItsRelations) {
  Json body = Line(product_, milk_, 0.25);
  body["outlet_id"] = mine_.outlet_id;
  body["variant_id"] = variant_;
  auto res = Create(body);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json got = res.Json();
  const Json data = got["data"];
  const std::string id = data["id"].get<std::string>();
  // The id and the stamp are not known beforehand, so they are taken from the answer. Using one
  // stamp for both times below also requires created_at and updated_at to be equal on a new
  // recipe.
  const std::string stamp = data["created_at"].get<std::string>();
  // The column keeps three decimals, so 0.25 reads back as 0.250.
  EXPECT_EQ(Scalar("SELECT quantity FROM product_recipes WHERE id = '" + id + "'"), "0.250");
  // BusinessType and PrinterType are not set by the fixture, so restaurant and kitchen are
  // defaults.
  EXPECT_EQ(got, (Json{{"success", true},
                       {"data",
                        {{"id", id},
                         {"organization_id", mine_.organization_id},
                         {"outlet_id", mine_.outlet_id},
                         {"product_id", product_},
                         {"variant_id", variant_},
                         {"ingredient_id", milk_},
                         {"quantity", 0.25},
                         {"created_at", stamp},
                         {"updated_at", stamp},
                         {"product",
                          {{"ID", product_},
                           {"OrganizationID", mine_.organization_id},
                           {"CategoryID", Scalar("SELECT category_id FROM products WHERE id = '" + product_ + "'")},
                           {"SKU", nullptr},
                           {"Name", "Latte"},
                           {"Description", nullptr},
                           {"Price", 25000},
                           {"Cost", 9000.5},
                           {"BusinessType", "restaurant"},
                           {"ImageURL", nullptr},
                           {"PrinterType", "kitchen"},
                           {"UnitID", nullptr},
                           {"HasIngredients", false},
                           {"Metadata", Json::object()},
                           {"IsActive", true},
                           {"CreatedAt", kStamp},
                           {"UpdatedAt", kStamp}}},
                         {"product_variant",
                          {{"ID", variant_},
                           {"ProductID", product_},
                           {"Name", "Large"},
                           {"PriceModifier", 5000},
                           {"Cost", 2000},
                           {"Metadata", Json::object()},
                           {"CreatedAt", kStamp},
                           {"UpdatedAt", kStamp}}},
                         {"ingredient",
                          {{"id", milk_},
                           {"organization_id", mine_.organization_id},
                           {"outlet_id", mine_.outlet_id},
                           {"name", "Milk"},
                           {"unit_id", unit_},
                           {"cost", 15.5},
                           {"stock", 1000},
                           {"is_semi_finished", false},
                           {"is_active", true},
                           {"metadata", Json::object()},
                           {"created_at", kStamp},
                           {"updated_at", kStamp}}}}},
                       {"errors", nullptr}}));

  // A variant that names no row, or another organization's, is stored and shown without it.
  for (const auto& v : {std::string("8a5e2c1d-0f3b-4c6a-9e7d-112233445566"), their_variant_}) {
    Json line = Line(product_, beans_, 1);
    line["variant_id"] = v;
    auto r = Create(line);
    ASSERT_EQ(r.status, 200) << r.body;
    // The given id comes back unchanged even though no variant could be attached, and the
    // product_variant key is left out altogether instead of being null.
    EXPECT_EQ(r.Json()["data"]["variant_id"], v);
    EXPECT_FALSE(r.Json()["data"].contains("product_variant"));
    EXPECT_EQ(r.Json()["data"]["outlet_id"], nullptr);
  }
}

// Bodies are kept as text so that broken JSON can stand in the same table. Products, ingredients
// and outlets are looked up within the caller's organization and refused with 500, while a bad
// quantity is refused with 400.
TEST_F(ProductRecipeTest, CreateRefusalsStoreNothing) {
  const std::string missing = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  Json foreign_outlet = Line(product_, milk_, 1);
  foreign_outlet["outlet_id"] = other_.outlet_id;
  struct Case {
    std::string name;
    std::string body;
    int status;
    Json answer;
  };
  // A missing quantity is answered like 0. The last case has a null answer, which means that only
  // its status is checked.
  const std::vector<Case> cases = {
      {"foreign product", Line(their_product_, milk_, 1).dump(), 500,
       Failure("900", "request", "invalid product: record not found")},
      {"missing product", Line(missing, milk_, 1).dump(), 500,
       Failure("900", "request", "invalid product: record not found")},
      {"foreign ingredient", Line(product_, their_ingredient_, 1).dump(), 500,
       Failure("900", "request", "invalid ingredient: record not found")},
      {"foreign outlet", foreign_outlet.dump(), 500, Failure("900", "request", "outlet not found: record not found")},
      {"zero", Line(product_, milk_, 0).dump(), 400, Failure("310", "request", "quantity must be greater than 0")},
      {"negative", Line(product_, milk_, -0.5).dump(), 400,
       Failure("310", "request", "quantity must be greater than 0")},
      {"absent", Json{{"product_id", product_}, {"ingredient_id", milk_}}.dump(), 400,
       Failure("310", "request", "quantity must be greater than 0")},
      {"not json", "{", 400, Json()},
  };
  // Has to exist before the requests, so that it catches what they log.
  LogCapture logs;
  for (const auto& c : cases) {
    auto res = Client().Post("/api/v1/product-recipes", c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.name << " " << res.body;
    if (!c.answer.is_null()) {
      EXPECT_EQ(res.Json(), c.answer) << c.name;
    }
  }
  EXPECT_EQ(Recipes(), 0);
  // The four are the cases answered with 500. The quantity refusals are not logged under this
  // message, and the broken JSON is counted separately below.
  EXPECT_EQ(logs.Matching("ProductRecipeHandler::Create -> Failed to create product recipe").size(), 4u);
  EXPECT_EQ(logs.Matching("ProductRecipeHandler::Create -> request binding failed").size(), 1u);
}

// First a good request, then requests that fail at different points, each after at least one good
// line. The good lines must not stay behind.
TEST_F(ProductRecipeTest, BulkCreateStoresAllLinesOrNone) {
  auto res = PostJson("/api/v1/product-recipes/bulk",
                      Json{{"recipes", {Line(product_, milk_, 0.2), Line(product_, beans_, 18), Line(product_, milk_, 1)}}},
                      auth_);
  // The bulk route answers 201, while a single create answers 200.
  ASSERT_EQ(res.status, 201) << res.body;
  const Json got = res.Json();
  EXPECT_EQ(got["success"], true);
  EXPECT_EQ(got["errors"], nullptr);
  ASSERT_EQ(got["data"].size(), 3u);
  EXPECT_EQ(got["data"][0]["quantity"], 0.2);
  EXPECT_EQ(got["data"][1]["ingredient_id"], beans_);
  EXPECT_EQ(got["data"][2]["quantity"], 1);
  EXPECT_EQ(got["data"][1]["product"]["Name"], "Latte");
  EXPECT_EQ(Recipes(), 3);
  // Starts the refusals from an empty table, so a count of 0 means that nothing was left.
  ExecSql("DELETE FROM product_recipes");

  const std::string missing = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  struct Case {
    std::string name;
    Json lines;
    int status;
    Json answer;  // null: only the cause's start is checked
    std::string cause_start;
  };
  // The cause names the product and ingredient of the failing line, which tells the caller which
  // of many lines to correct. The first case fails when the product is looked up, the second only
  // when the row is inserted, and the third already on its quantity.
  const std::vector<Case> cases = {
      {"refused line",
       Json::array({Line(product_, milk_, 1), Line(missing, beans_, 2), Line(product_, beans_, 3)}),
       500,
       Failure("900", "request",
               "failed to create recipe for product " + missing + " and ingredient " + beans_ +
                   ": invalid product: record not found"),
       ""},
      {"refused insert",  // too large for the column: the database refuses the third line
       Json::array({Line(product_, milk_, 1), Line(product_, beans_, 2), Line(product_, milk_, 1e12)}),
       500,
       Json(),
       "failed to create recipe for product " + product_ + " and ingredient " + milk_ + ": failed to create product recipe: "},
      {"zero quantity", Json::array({Line(product_, milk_, 1), Line(product_, beans_, 0)}), 400,
       Failure("310", "request", "quantity must be greater than 0"), ""},
  };
  for (const auto& c : cases) {
    auto r = PostJson("/api/v1/product-recipes/bulk", Json{{"recipes", c.lines}}, auth_);
    EXPECT_EQ(r.status, c.status) << c.name << " " << r.body;
    if (!c.answer.is_null()) {
      EXPECT_EQ(r.Json(), c.answer) << c.name;
    } else {
      // The text after this prefix comes from the database, so it is not compared; rfind from
      // position 0 tests that the cause starts with the prefix.
      const std::string cause = r.Json()["errors"][0]["cause"].get<std::string>();
      EXPECT_EQ(cause.rfind(c.cause_start, 0), 0u) << c.name << ": " << cause;
    }
    // Checked inside the loop, so the failure names the case that left rows.
    EXPECT_EQ(Recipes(), 0) << c.name;
  }

  // An empty list and a missing one are both accepted: nothing is stored, and data is an empty
  // array, not null.
  for (const auto& body : {Json{{"recipes", Json::array()}}, Json::object()}) {
    auto r = PostJson("/api/v1/product-recipes/bulk", body, auth_);
    EXPECT_EQ(r.status, 201) << r.body;
    EXPECT_EQ(r.Json(), (Json{{"success", true}, {"data", Json::array()}, {"errors", nullptr}}));
  }
  // A body with no bytes is a reading error, unlike the empty object above, which is valid.
  auto bad = Client().Post("/api/v1/product-recipes/bulk", "", auth_);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.Json(), Failure("303", "request", "EOF"));
}

// Creates three recipes in the order base, v1, v2: base is milk without a variant, v1 is beans and
// v2 is milk, both for the variant. The expected lists follow from this, with the newest first.
TEST_F(ProductRecipeTest, ReadsByProductVariantAndIngredient) {
  const auto base = CreatedID(Line(product_, milk_, 1));
  Json of_variant = Line(product_, beans_, 2);
  of_variant["variant_id"] = variant_;
  const auto v1 = CreatedID(of_variant);
  of_variant["ingredient_id"] = milk_;
  const auto v2 = CreatedID(of_variant);

  // Reduces a list to its ids in the order received, so the comparisons check sorting as well as
  // content.
  auto ids = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r["id"].get<std::string>());
    return out;
  };
  auto res = Client().Get("/api/v1/product-recipes/product/" + product_, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  // Without variant_id the route returns the base line and the variant's lines together.
  EXPECT_EQ(ids(res.Json()["data"]), (std::vector<std::string>{v2, v1, base}));
  res = Client().Get("/api/v1/product-recipes/product/" + product_ + "?variant_id=" + variant_, auth_);
  // With variant_id the base line is left out and not merged in.
  EXPECT_EQ(ids(res.Json()["data"]), (std::vector<std::string>{v2, v1}));
  res = Client().Get("/api/v1/product-recipes/ingredient/" + milk_, auth_);
  EXPECT_EQ(ids(res.Json()["data"]), (std::vector<std::string>{v2, base}));
  res = Client().Get("/api/v1/product-recipes/product/" + their_product_, auth_);
  // Another organization's product gives an empty list with success, not an error.
  EXPECT_EQ(res.Json(), (Json{{"success", true}, {"data", Json::array()}, {"errors", nullptr}}));

  // The payment flow's reads: base lines alone, or one variant's lines alone.
  auto repo = repository::NewProductRecipeRepositoryImpl(TestPool());
  const auto org = *util::ParseUUID(mine_.organization_id);
  const auto product = *util::ParseUUID(product_);
  // Here nullopt means lines that have no variant, so only base comes back. The product route
  // without variant_id is different: it returned all three.
  auto lines = repo->GetByProductAndVariantID(appcontext::Context(), product, std::nullopt, org);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(util::ToString((*lines)[0].ID), base);
  EXPECT_EQ((*lines)[0].Quantity, 1);
  lines = repo->GetByProductAndVariantID(appcontext::Context(), product, util::ParseUUID(variant_), org);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 2u);
  // A foreign organization is no error for this read either; it succeeds with no lines.
  lines = repo->GetByProductAndVariantID(appcontext::Context(), product, std::nullopt, *util::ParseUUID(other_.organization_id));
  ASSERT_TRUE(lines);
  EXPECT_TRUE(lines->empty());

  res = Client().Get("/api/v1/product-recipes/" + base, auth_);
  ASSERT_EQ(res.status, 200);
  EXPECT_EQ(res.Json()["data"]["id"], base);
  struct Case {
    std::string path;
    int status;
    Json answer;
  };
  // The first entry supplies a path alone. It is asked with the other organization's login, and
  // the loop therefore starts at 1.
  const std::vector<Case> cases = {
      {"/api/v1/product-recipes/" + base, 404, Json()},  // asked by the other organization below
      {"/api/v1/product-recipes/42", 400, Failure("310", "request", "Invalid recipe ID")},
      {"/api/v1/product-recipes/product/42", 400, Failure("310", "request", "Invalid product ID")},
      {"/api/v1/product-recipes/product/" + product_ + "?variant_id=x", 400,
       Failure("310", "request", "Invalid variant ID")},
      {"/api/v1/product-recipes/ingredient/x", 400, Failure("310", "request", "Invalid ingredient ID")},
  };
  // The recipe exists, and its owner has just read it, but the other organization gets the same
  // 404 as for a recipe that is not there.
  const auto theirs = Bearer(Login(other_.admin_email));
  res = Client().Get(cases[0].path, theirs);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.Json(), Failure("404", "request", "Product recipe not found"));
  for (std::size_t i = 1; i < cases.size(); ++i) {
    res = Client().Get(cases[i].path, auth_);
    EXPECT_EQ(res.status, cases[i].status) << cases[i].path;
    EXPECT_EQ(res.Json(), cases[i].answer) << cases[i].path;
  }
}

// Steps through partial updates of one recipe and reads the columns back from the table, so a
// field that the answer shows but the row lacks would be noticed.
TEST_F(ProductRecipeTest, UpdateWritesOnlyWhatIsGiven) {
  Json line = Line(product_, milk_, 2);
  line["outlet_id"] = mine_.outlet_id;
  line["variant_id"] = variant_;
  const auto id = CreatedID(line);
  const std::string path = "/api/v1/product-recipes/" + id;
  // Returns the column as text, which is why quantities are compared with strings such as 3.500.
  auto stored = [&](const std::string& column) {
    return Scalar("SELECT " + column + " FROM product_recipes WHERE id = '" + id + "'");
  };

  auto res = PutJson(path, Json{{"quantity", 3.5}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["quantity"], 3.5);
  EXPECT_EQ(res.Json()["data"]["outlet_id"], mine_.outlet_id);
  EXPECT_EQ(res.Json()["data"]["variant_id"], variant_);
  // The stamps are compared as text, where the later time is also the greater string.
  EXPECT_GT(res.Json()["data"]["updated_at"].get<std::string>(), res.Json()["data"]["created_at"].get<std::string>());

  // On update, 0 and null mean not given, so this request succeeds and changes none of the three.
  // It follows that null cannot be used to detach a variant or an outlet. On create, by contrast,
  // a quantity of 0 is refused.
  res = PutJson(path, Json{{"quantity", 0}, {"variant_id", nullptr}, {"outlet_id", nullptr}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(stored("quantity"), "3.500");
  EXPECT_EQ(stored("variant_id"), variant_);

  const std::string new_variant = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  // As on create, a variant id that names no row is stored, and the answer leaves out
  // product_variant.
  res = PutJson(path, Json{{"variant_id", new_variant}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["variant_id"], new_variant);
  EXPECT_FALSE(res.Json()["data"].contains("product_variant"));

  struct Case {
    std::string path, body;
    int status;
    Json answer;
  };
  // A negative quantity is refused although 0 is ignored. The last case reuses new_variant as a
  // recipe id, since no recipe has it, and gets 500 where reading an unknown recipe gives 404.
  const std::vector<Case> cases = {
      {path, Json{{"quantity", -1}}.dump(), 400, Failure("310", "request", "quantity must be greater than 0")},
      {path, Json{{"outlet_id", other_.outlet_id}}.dump(), 500,
       Failure("900", "request", "outlet not found: record not found")},
      {"/api/v1/product-recipes/42", "{}", 400, Failure("310", "request", "Invalid recipe ID")},
      {path, "[", 400, Json()},
      {"/api/v1/product-recipes/" + new_variant, "{}", 500,
       Failure("900", "request", "product recipe not found: record not found")},
  };
  for (const auto& c : cases) {
    res = Client().Put(c.path, c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.body << " " << res.body;
    if (!c.answer.is_null()) {
      EXPECT_EQ(res.Json(), c.answer) << c.body;
    }
  }
  // Checked once after all the refusals: the quantity is still the 3.5 set at the start, and the
  // outlet is still the caller's.
  EXPECT_EQ(stored("quantity"), "3.500");
  EXPECT_EQ(stored("outlet_id"), mine_.outlet_id);

  // Another organization's caller changes nothing.
  res = Client().Put(path, Json{{"quantity", 9}}.dump(), Bearer(Login(other_.admin_email)));
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(stored("quantity"), "3.500");
}

// Follows one recipe and its ingredient through deletion: the recipe can be removed by its own
// organization, and the ingredient only after that.
TEST_F(ProductRecipeTest, DeleteAndTheIngredientItNames) {
  const auto id = CreatedID(Line(product_, milk_, 1));
  const std::string path = "/api/v1/product-recipes/" + id;

  // The other organization gets the same answer as the owner does further down for a recipe
  // already deleted, so nothing shows that this one exists.
  auto res = Client().Delete(path, Bearer(Login(other_.admin_email)));
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "request", "failed to delete product recipe: record not found"));
  EXPECT_EQ(Recipes(), 1);

  // An ingredient a recipe still names cannot go: every later payment of the product would fail.
  res = Client().Delete("/api/v1/ingredients/" + milk_, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json()["errors"][0]["cause"], "ingredient is used by recipes");
  // The refusal must come without side effects, so the row is looked up as well.
  EXPECT_EQ(Count("SELECT count(*) FROM ingredients WHERE id = '" + milk_ + "'"), 1);

  res = Client().Delete(path, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json(), (Json{{"success", true},
                              {"data", {{"message", "Product recipe deleted successfully"}}},
                              {"errors", nullptr}}));
  // Deleting twice is not silently accepted: the second call finds no row and answers 500, while a
  // read of the same path answers 404.
  res = Client().Delete(path, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "request", "failed to delete product recipe: record not found"));
  res = Client().Get(path, auth_);
  EXPECT_EQ(res.status, 404);

  // The same request that was refused above succeeds now, because no recipe names the milk any
  // more.
  res = Client().Delete("/api/v1/ingredients/" + milk_, auth_);
  EXPECT_EQ(res.status, 200) << res.body;
}

}  // namespace
}  // namespace pos::testing::api
