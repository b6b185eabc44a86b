// The product routes through the real server and database.
#include "tests/api/catalog_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Each test starts with one category per tenant. The foreign one is a real row that belongs to the
// other organization, so a refusal shows that the server checks ownership and not just existence.
class ProductTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because the two seeds below read the organization ids in
    // mine_ and other_.
    TwoTenantsTest::SetUp();
    category_ = SeedCategory(mine_.organization_id);
    foreign_category_ = SeedCategory(other_.organization_id);
  }

  // Posts as the first tenant and leaves checking the status to the caller. The body is taken by
  // value, so the category added here does not show up in the caller's object.
  HttpResponse Create(Json body) {
    // Filled in only when absent, which lets a test pass foreign_category_ and still go through
    // this helper.
    if (!body.contains("category_id")) body["category_id"] = category_;
    return PostJson("/api/v1/products", body, auth_);
  }
  // Builds the complete error body for a refusal by the product service, so tests compare the
  // whole answer and not just the message.
  static Json ServiceFailure(const std::string& cause) { return Failure("900", "product_service", cause); }

  std::string category_, foreign_category_;
};

// The odd inputs each pin one rule: the price 25000.456 is rounded to 25000.46, empty business and
// printer types fall back to "restaurant" and "kitchen", a missing cost becomes 0, and is_active
// false is ignored on creation.
TEST_F(ProductTest, CreateStoresDefaultsVariantsAndStockRows) {
  // Seeded before the product, so that stock creation has to cover more than one outlet.
  const std::string second_outlet = SeedOutlet(mine_.organization_id, "Branch");
  auto res = Create(Json{
      {"name", "Latte"},
      {"sku", "LAT-1"},
      {"description", "Milk coffee"},
      {"price", 25000.456},
      {"business_type", ""},
      {"printer_type", ""},
      {"is_active", false},
      {"metadata", {{"hot", true}}},
      {"variants", Json::array({Json{{"name", "Large"}, {"price_modifier", 5000}, {"cost", -1}},
                                Json{{"name", "Oat"}, {"price_modifier", 2500.5}, {"metadata", {{"milk", "oat"}}}}})},
      {"create_inventory", true},
      {"initial_stock", 5}});
  // Stops here on failure, since an error body has no id to read below.
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  const std::string id = d["id"];
  // The id, timestamps and variants are copied from the answer because they can't be known
  // beforehand. The rest is spelled out, so an added or missing member fails the comparison as
  // well.
  Json want{{"id", id},
            {"organization_id", mine_.organization_id},
            {"category_id", category_},
            {"sku", "LAT-1"},
            {"name", "Latte"},
            {"description", "Milk coffee"},
            {"price", 25000.46},
            {"cost", 0},
            {"business_type", "restaurant"},
            {"image_url", nullptr},
            {"printer_type", "kitchen"},
            {"metadata", {{"hot", true}}},
            {"is_active", true},
            {"created_at", d["created_at"]},
            {"updated_at", d["updated_at"]},
            {"variants", d["variants"]}};
  EXPECT_EQ(d, want);
  ASSERT_EQ(d["variants"].size(), 2u);
  // Indexed by name so the checks don't depend on the order in which variants are returned. A
  // missing variant would appear as a null value and fail the checks below.
  std::map<std::string, Json> variants;
  for (const auto& v : d["variants"]) variants[v["name"]] = v;
  EXPECT_EQ(Keys(variants["Large"]), (std::vector<std::string>{"id", "product_id", "name", "price_modifier", "cost",
                                                               "metadata", "created_at", "updated_at"}));
  EXPECT_EQ(variants["Large"]["product_id"], id);
  EXPECT_EQ(variants["Large"]["price_modifier"], 5000);
  // A variant may carry a negative cost, whereas a negative cost on the product itself is refused
  // with 400 in RequestChecksAnswer400.
  EXPECT_EQ(variants["Large"]["cost"], -1);
  // Omitted metadata comes back as an empty object, not null.
  EXPECT_EQ(variants["Large"]["metadata"], Json::object());
  EXPECT_EQ(variants["Oat"]["price_modifier"], 2500.5);
  EXPECT_EQ(variants["Oat"]["metadata"], (Json{{"milk", "oat"}}));

  // One stock row per outlet: the initial stock and reorder level 0.
  EXPECT_EQ(Scalar("SELECT string_agg(quantity || '/' || reorder_level, ',') FROM inventory WHERE product_id = '" + id +
                   "' AND outlet_id IN ('" + mine_.outlet_id + "', '" + second_outlet + "')"),
            "5/0,5/0");

  // Without a variant list the answer has no variants member; a given business type is kept.
  res = Create(Json{{"name", "Tea"}, {"price", 10}, {"business_type", "club"}});
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_FALSE(res.Json()["data"].contains("variants"));
  EXPECT_EQ(res.Json()["data"]["business_type"], "club");
}

// Creation is all or nothing: whichever step fails, the row count must return to its starting
// value.
TEST_F(ProductTest, CreateFailuresLeaveNothingBehind) {
  InstallStockFault();
  // Taken after seeding and used for each case, so rows left behind by one case would also make
  // the later ones fail.
  const std::int64_t before = CatalogRows();
  struct Case {
    Json body;
    std::string cause;
  };
  // The causes are a duplicate variant name within one request, a failing stock insert and a
  // category of the other tenant. The last one is reported as not found, which doesn't reveal that
  // it exists elsewhere.
  const std::vector<Case> cases = {
      {Json{{"name", "Latte"}, {"price", 1}, {"variants", Json::array({Json{{"name", "L"}}, Json{{"name", "L"}}})}},
       "variant with name 'L' already exists for this product"},
      {Json{{"name", "Latte"},
            {"price", 1},
            {"create_inventory", true},
            {"initial_stock", 666},
            {"variants", Json::array({Json{{"name", "L"}}})}},
       "failed to create inventory records: failed to bulk create inventory records: "},
      {Json{{"name", "Latte"}, {"price", 1}, {"category_id", foreign_category_}}, "invalid category: record not found"},
  };
  for (const auto& c : cases) {
    auto res = Create(c.body);
    EXPECT_EQ(res.status, 500) << c.body;
    auto got = res.Json();
    const std::string cause = got["errors"][0]["cause"];
    // Only the start is compared, because the stock failure's expected text ends in a colon and
    // whatever follows it is left open. A cause that is too short still fails.
    EXPECT_EQ(cause.substr(0, c.cause.size()), c.cause) << cause;
    EXPECT_EQ(CatalogRows(), before) << c.body;
  }

  // An organization without outlets: "no outlets found", and the product is gone too.
  ExecSql("DELETE FROM outlets WHERE organization_id = '" + mine_.organization_id + "'");
  auto res = Create(Json{{"name", "Latte"}, {"price", 1}, {"create_inventory", true}});
  EXPECT_EQ(res.Json(), ServiceFailure("failed to create inventory records: no outlets found for organization"));
  EXPECT_EQ(CatalogRows(), before);
}

TEST_F(ProductTest, NamesAndSKUsAreUniquePerOrganization) {
  // This product holds both the name and the SKU that the later requests collide with.
  ASSERT_EQ(Create(Json{{"name", "Latte"}, {"price", 1}, {"sku", "A"}}).status, 200);
  // Two empty SKUs and one omitted SKU must coexist: uniqueness applies to real SKUs, not to
  // blanks.
  ASSERT_EQ(Create(Json{{"name", "Blank 1"}, {"price", 1}, {"sku", ""}}).status, 200);
  ASSERT_EQ(Create(Json{{"name", "Blank 2"}, {"price", 1}, {"sku", ""}}).status, 200);
  ASSERT_EQ(Create(Json{{"name", "None"}, {"price", 1}}).status, 200);
  // A new name with a used SKU, then a used name without a SKU, so each refusal has one possible
  // reason.
  EXPECT_EQ(Create(Json{{"name", "Other"}, {"price", 1}, {"sku", "A"}}).Json(),
            ServiceFailure("product with SKU 'A' already exists for this organization"));
  EXPECT_EQ(Create(Json{{"name", "Latte"}, {"price", 1}}).Json(),
            ServiceFailure("product with name 'Latte' already exists for this organization"));
  // Another organization may use both.
  auto res = PostJson("/api/v1/products",
                      Json{{"name", "Latte"}, {"price", 1}, {"sku", "A"}, {"category_id", foreign_category_}},
                      Bearer(Login(other_.admin_email)));
  EXPECT_EQ(res.status, 200) << res.body;
}

// Here 303 goes with bodies that can't be read or lack something required, and 310 with values
// that are present but not acceptable.
TEST_F(ProductTest, RequestChecksAnswer400) {
  struct Case {
    // The body is raw text and not Json, so that empty and malformed bodies can be sent too.
    std::string method, path, body, code, cause;
  };
  // One character over the limit of 1000. The strings of 101, 51 and 501 characters below exceed
  // their limits by one in the same way.
  const std::string long_text(1001, 'x');
  // The PUT cases use a category id as product id: well formed, but no product has it. Getting the
  // field errors and not "product not found" shows that the body is checked before the lookup. A
  // reorder_level alone doesn't count as a field to update.
  const std::vector<Case> cases = {
      {"POST", "/api/v1/products", "", "303", "EOF"},
      {"POST", "/api/v1/products", R"({"name": "x", "price": 1})", "303", "category_id is required"},
      {"POST", "/api/v1/products", R"({"category_id": ")" + category_ + R"(", "name": "  "})", "303",
       "name is required"},
      {"POST", "/api/v1/products", R"({"category_id": ")" + category_ + R"(", "name": "x", "price": -1})", "310",
       "price must be non-negative"},
      {"POST", "/api/v1/products", R"({"category_id": ")" + category_ + R"(", "name": "x", "cost": -0.5})", "310",
       "cost must be non-negative"},
      {"POST", "/api/v1/products",
       R"({"category_id": ")" + category_ + R"(", "name": "x", "sku": ")" + std::string(101, 's') + R"("})", "310",
       "sku cannot exceed 100 characters"},
      {"POST", "/api/v1/products",
       R"({"category_id": ")" + category_ + R"(", "name": "x", "description": ")" + long_text + R"("})", "310",
       "description cannot exceed 1000 characters"},
      {"POST", "/api/v1/products",
       R"({"category_id": ")" + category_ + R"(", "name": "x", "printer_type": ")" + std::string(51, 'p') + R"("})",
       "310", "printer_type cannot exceed 50 characters"},
      {"PUT", "/api/v1/products/42", "{}", "310", "Invalid product ID"},
      {"PUT", "/api/v1/products/" + category_, "nope", "303", "Invalid request body"},
      {"PUT", "/api/v1/products/" + category_, "{}", "303", "at least one field must be provided for update"},
      {"PUT", "/api/v1/products/" + category_, R"({"reorder_level": 3})", "303",
       "at least one field must be provided for update"},
      {"PUT", "/api/v1/products/" + category_, R"({"name": ""})", "310", "name cannot be empty"},
      {"PUT", "/api/v1/products/" + category_, R"({"image_url": ")" + std::string(501, 'u') + R"("})", "310",
       "image_url cannot exceed 500 characters"},
      {"GET", "/api/v1/products?page=0", "", "310", "page must be at least 1"},
      {"GET", "/api/v1/products?limit=101", "", "310", "limit must be between 1 and 100"},
      {"GET", "/api/v1/products?min_price=-1", "", "310", "min_price must be non-negative"},
      {"GET", "/api/v1/products?max_price=-1", "", "310", "max_price must be non-negative"},
      {"GET", "/api/v1/products?min_price=10&max_price=5", "", "310", "min_price cannot be greater than max_price"},
      {"GET", "/api/v1/products/xyz", "", "310", "Invalid product ID"},
      {"DELETE", "/api/v1/products/xyz", "", "310", "Invalid product ID"},
  };
  for (const auto& c : cases) {
    auto res = Client().Do(c.method, c.path, c.body, auth_);
    // The body is cut to 60 characters to keep the over-long inputs from flooding the failure
    // message.
    EXPECT_EQ(res.status, 400) << c.method << " " << c.path << " " << c.body.substr(0, 60);
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.method << " " << c.path;
  }
}

TEST_F(ProductTest, UpdateMergesMetadataAndSetsReorderLevels) {
  auto created = Create(Json{{"name", "Latte"},
                             {"price", 10},
                             {"sku", "L"},
                             {"metadata", {{"a", 1}, {"b", 2}}},
                             {"create_inventory", true},
                             {"initial_stock", 4}})
                     .Json()["data"];
  const std::string id = created["id"], path = "/api/v1/products/" + id;
  ASSERT_EQ(Create(Json{{"name", "Mocha"}, {"price", 10}, {"sku", "M"}}).status, 200);
  // The row's id is remembered so that the later check proves this same row was updated, not
  // replaced.
  const std::string stock = Scalar("SELECT id FROM inventory WHERE product_id = '" + id + "'");

  auto res = PutJson(
      path,
      Json{
          {"metadata", {{"b", 3}, {"c", 4}}}, {"price", 12.5}, {"reorder_level", 6}, {"sku", ""}, {"is_active", false}},
      auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json d = res.Json()["data"];
  // Stored {a:1, b:2} merged with {b:3, c:4} keeps a, overwrites b and adds c. Json keeps member
  // order, so both sides are parsed again as nlohmann::json, which sorts keys and makes the order
  // irrelevant.
  EXPECT_EQ(nlohmann::json::parse(d["metadata"].dump()), nlohmann::json::parse(R"({"a":1,"b":3,"c":4})"));
  EXPECT_EQ(d["price"], 12.5);
  EXPECT_EQ(d["sku"], "");
  // Unlike creation, an update does honour is_active false.
  EXPECT_EQ(d["is_active"], false);
  EXPECT_EQ(d["name"], "Latte");
  // The quantity stays at the initial 4 while the reorder level goes from 0 to 6.
  EXPECT_EQ(Scalar("SELECT quantity || '/' || reorder_level FROM inventory WHERE id = '" + stock + "'"), "4/6");

  // business_type alone passes and changes nothing else.
  res = PutJson(path, Json{{"business_type", "bar"}}, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json again = res.Json()["data"];
  EXPECT_NE(again["updated_at"], d["updated_at"]);
  // The timestamp is the one permitted difference. Once it is levelled, the whole objects must
  // match, so the "bar" that was sent is accepted but not stored.
  again["updated_at"] = d["updated_at"];
  EXPECT_EQ(nlohmann::json::parse(again.dump()), nlohmann::json::parse(d.dump()));

  // Mocha already holds this SKU and the name tried next, so both updates collide with a different
  // product of the same organization.
  EXPECT_EQ(PutJson(path, Json{{"sku", "M"}}, auth_).Json(),
            ServiceFailure("product with SKU 'M' already exists for this organization"));
  EXPECT_EQ(PutJson(path, Json{{"name", "Mocha"}}, auth_).Json(),
            ServiceFailure("product with name 'Mocha' already exists for this organization"));
  EXPECT_EQ(PutJson(path, Json{{"category_id", foreign_category_}}, auth_).Json(),
            ServiceFailure("invalid category: record not found"));
  EXPECT_EQ(PutJson(path, Json{{"name", "Latte"}, {"sku", ""}}, auth_).status, 200);  // its own values pass

  const std::string theirs = SeedProduct(other_.organization_id, foreign_category_, "Theirs");
  EXPECT_EQ(PutJson("/api/v1/products/" + theirs, Json{{"name", "Mine now"}}, auth_).Json(),
            ServiceFailure("product not found: record not found"));
  // Read straight from the table, because the error answer alone wouldn't prove that the other
  // tenant's row was left untouched.
  EXPECT_EQ(Scalar("SELECT name FROM products WHERE id = '" + theirs + "'"), "Theirs");
}

// Each product has a single obstacle, or none, so each answer can be traced to one rule.
TEST_F(ProductTest, DeleteIsRefusedWhileStockOrOrderItemsReferToIt) {
  const std::string stocked = SeedProduct(mine_.organization_id, category_, "Stocked");
  SeedStock(mine_.outlet_id, stocked, 1);
  const std::string ordered = SeedProduct(mine_.organization_id, category_, "Ordered");
  // No order is created for this item: the random order_id refers to nothing, and the insert would
  // fail if the test schema enforced that reference.
  ExecSql(
      "INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price) VALUES "
      "(gen_random_uuid(), '" +
      ordered + "', 1, 1, 1)");
  const std::string free = SeedProduct(mine_.organization_id, category_, "Free");
  const std::string theirs = SeedProduct(other_.organization_id, foreign_category_, "Theirs");

  EXPECT_EQ(Client().Delete("/api/v1/products/" + stocked, auth_).Json(),
            ServiceFailure("cannot delete product: it has inventory records associated with it"));
  EXPECT_EQ(Client().Delete("/api/v1/products/" + ordered, auth_).Json(),
            ServiceFailure("cannot delete product: it has order items associated with it"));
  EXPECT_EQ(Client().Delete("/api/v1/products/" + theirs, auth_).Json(),
            ServiceFailure("product not found: record not found"));
  auto res = Client().Delete("/api/v1/products/" + free, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"], (Json{{"message", "Product deleted successfully"}}));
  // Four products were seeded across both tenants and one was deleted. The three left show that
  // the refused deletions removed nothing.
  EXPECT_EQ(Count("SELECT count(*) FROM products"), 3);
}

TEST_F(ProductTest, GetAnswersTheProductWithItsVariants) {
  const std::string id =
      Create(Json{{"name", "Latte"}, {"price", 10}, {"variants", Json::array({Json{{"name", "L"}}})}})
          .Json()["data"]["id"];
  auto res = Client().Get("/api/v1/products/" + id, auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["variants"][0]["name"], "L");
  const std::string theirs = SeedProduct(other_.organization_id, foreign_category_, "Theirs");
  // A product of the other tenant is answered like one that doesn't exist, with status 500 and not
  // 404.
  res = Client().Get("/api/v1/products/" + theirs, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), ServiceFailure("product not found: record not found"));
}

TEST_F(ProductTest, ListFiltersSearchesAndPages) {
  const std::string food = SeedCategory(mine_.organization_id, "Food");
  // Prices of 25, 30, 15 and 5 place two products exactly on the bounds of the price filter below
  // and one on either side.
  SeedProduct(mine_.organization_id, category_, "Latte", 25, "LAT");
  SeedProduct(mine_.organization_id, category_, "Mocha", 30, "MOC");
  SeedProduct(mine_.organization_id, food, "Toast", 15, "TST");
  const std::string off = SeedProduct(mine_.organization_id, food, "Old pie", 5);
  ExecSql("UPDATE products SET is_active = false, description = 'with latte cream' WHERE id = '" + off + "'");
  // Matches the "latte" search and the price range, so a query that forgot the tenant would show
  // it.
  SeedProduct(other_.organization_id, foreign_category_, "Latte elsewhere", 25);

  // Returns the names as a set, so these checks say nothing about sort order or repeated entries.
  auto names = [&](const std::string& query) {
    auto res = Client().Get("/api/v1/products" + query, auth_);
    EXPECT_EQ(res.status, 200) << query << res.body;
    std::set<std::string> out;
    // Kept in a local because the loop refers into it; a temporary inside the range expression
    // could be gone before the first pass.
    const Json body = res.Json();
    for (const auto& p : body["data"]["products"]) out.insert(p["name"]);
    return out;
  };
  using S = std::set<std::string>;
  EXPECT_EQ(names(""), (S{"Latte", "Mocha", "Toast", "Old pie"}));
  EXPECT_EQ(names("?search=LATTE"), (S{"Latte", "Old pie"}));  // name or description
  EXPECT_EQ(names("?search=moc"), (S{"Mocha"}));               // SKU
  EXPECT_EQ(names("?category_id=" + food), (S{"Toast", "Old pie"}));
  EXPECT_EQ(names("?is_active=false"), (S{"Old pie"}));
  // A value that is not a boolean is ignored, giving the unfiltered list and not an error.
  EXPECT_EQ(names("?is_active=maybe"), (S{"Latte", "Mocha", "Toast", "Old pie"}));
  // Both bounds are inclusive: Toast at 15 and Latte at 25 are kept, Old pie at 5 and Mocha at 30
  // are not.
  EXPECT_EQ(names("?min_price=15&max_price=25"), (S{"Latte", "Toast"}));
  // Unreadable numbers and ids are dropped like this too, whereas readable but out-of-range ones
  // such as page=0 get 400.
  EXPECT_EQ(names("?min_price=abc&category_id=zzz&page=x"), (S{"Latte", "Mocha", "Toast", "Old pie"}));
  // Naming another organization yields nothing: neither its products nor the caller's own.
  EXPECT_EQ(names("?organization_id=" + other_.organization_id), S{});
  // Old pie has no "a" in its name and matches through "with latte cream" in its description.
  EXPECT_EQ(names("?business_type=restaurant&search=a"), (S{"Latte", "Mocha", "Toast", "Old pie"}));

  // Four products at three per page make two pages, with one product on the second. The total
  // count covers all matches, not just this page.
  auto res = Client().Get("/api/v1/products?limit=3&page=2", auth_);
  ASSERT_EQ(res.status, 200);
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["products"].size(), 1u);
  EXPECT_EQ(d["total_count"], 4);
  EXPECT_EQ(d["page"], 2);
  EXPECT_EQ(d["limit"], 3);
  EXPECT_EQ(d["total_pages"], 2);
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"products", "total_count", "page", "limit", "total_pages"}));

  res = Client().Get("/api/v1/products?organization_id=" + other_.organization_id, auth_);
  EXPECT_EQ(res.Json()["data"]["total_count"], 0);
  // No matches means zero pages, not one empty page.
  EXPECT_EQ(res.Json()["data"]["total_pages"], 0);
}

}  // namespace
}  // namespace pos::testing::api
