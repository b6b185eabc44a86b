// Variant operations over the real database, through the service envelope.
#include "internal/service/product_variant_service.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <thread>

#include "internal/validator/product_variant_validator.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using contract::Json;

// Gives each test empty tables, one organization held in ctx, two products of its own and one
// product of a stranger. Variants are normally created through the service, and the repositories
// are used directly where a test must go around its rules.
class ProductVariantServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftover rows would upset the tests that count, such as the one that counts variants by name
    // over the whole table.
    TruncateAll();
    org = util::NewUUID();
    // The organization is given to the service through ctx as text, so it is set before the first
    // call that uses ctx.
    ctx.Set(appcontext::kOrganizationID, util::ToString(org));
    latte = Product(org, "Latte");
    mocha = Product(org, "Mocha");
    // The random owner isn't kept: it just has to differ from org.
    foreign = Product(util::NewUUID(), "Elsewhere");
  }

  // Returns the ID that Create left in the entity. EXPECT is used because ASSERT can't appear in a
  // function that returns a value.
  util::UUID Product(const util::UUID& organization, const std::string& name) {
    entities::Product p;
    p.OrganizationID = organization;
    p.CategoryID = util::NewUUID();
    p.Name = name;
    p.Price = 20;
    EXPECT_TRUE(products->Create(ctx, p));
    return p.ID;
  }
  // Returns the whole envelope without checking it, so that the same helper serves expected
  // successes and expected refusals.
  Json Create(const util::UUID& product, const std::string& name, Json metadata = nullptr) {
    contract::CreateProductVariantRequest req;
    req.product_id = product;
    req.name = name;
    req.price_modifier = 2.5;
    req.cost = -1;  // not examined
    req.metadata.value = metadata;
    return service->CreateProductVariant(ctx, {}, req).ToJson();
  }
  // Builds the complete refusal envelope. Comparing against all of it also proves that data is
  // null and that there is exactly one error.
  static Json Failure(const std::string& cause) {
    return Json{
        {"success", false},
        {"data", nullptr},
        {"errors", Json::array({Json{{"code", "900"}, {"entity", "product_variant_service"}, {"cause", cause}}})}};
  }

  appcontext::Context ctx;
  util::UUID org, latte, mocha, foreign;
  // Members are initialized in the order they are declared, so the pool has to stay above the
  // repositories and the transaction manager, and those above the service built from them.
  std::shared_ptr<db::Pool> pool = TestPool();
  std::shared_ptr<repository::ProductRepositoryImpl> products = repository::NewProductRepositoryImpl(pool);
  std::shared_ptr<repository::ProductVariantRepositoryImpl> variants =
      repository::NewProductVariantRepositoryImpl(pool);
  std::shared_ptr<db::TxManager> tx = std::make_shared<db::TxManager>(pool);
  std::shared_ptr<service::ProductVariantServiceImpl> service =
      service::NewProductVariantService(processor::NewProductVariantProcessorImpl(variants, products, tx));
};

TEST_F(ProductVariantServiceTest, NamesAreUniqueWithinTheirProduct) {
  Json large = Create(latte, "Large", Json{{"size", "L"}});
  ASSERT_TRUE(large["success"]) << large.dump();
  const Json& d = large["data"];
  EXPECT_EQ(d["product_id"], util::ToString(latte));
  EXPECT_EQ(d["name"], "Large");
  EXPECT_EQ(d["price_modifier"], 2.5);
  EXPECT_EQ(d["cost"], -1);
  // The extra parentheses keep the preprocessor from splitting the braced value at its comma.
  EXPECT_EQ(d["metadata"], (Json{{"size", "L"}}));
  EXPECT_EQ(Create(latte, "Large"), Failure("variant with name 'Large' already exists for this product"));
  // The same name under another product of the organization is allowed.
  EXPECT_TRUE(Create(mocha, "Large")["success"]);
  // A product of another organization is reported as not found, which doesn't reveal that it
  // exists.
  EXPECT_EQ(Create(foreign, "Large"), Failure("invalid product: record not found"));

  // Without metadata the row holds an empty map.
  EXPECT_EQ(Create(latte, "Small")["data"]["metadata"], Json::object());
}

TEST_F(ProductVariantServiceTest, UpdateWritesTheGivenMembersAndMergesMetadata) {
  const std::string id = Create(latte, "Large", Json{{"size", "L"}, {"hot", true}})["data"]["id"];
  Create(latte, "Small");
  const auto vid = util::ParseUUIDOrNil(id);

  contract::UpdateProductVariantRequest req;
  // The uniqueness check has to leave out the variant being updated, or saving it under an
  // unchanged name would be refused.
  req.name = "Large";  // its own name passes the check
  req.cost = 4.25;
  // The merge works key by key: hot changes from true to false, shots is added, and size keeps "L"
  // because the request doesn't mention it.
  req.metadata.value = Json{{"hot", false}, {"shots", 2}};
  Json got = service->UpdateProductVariant(ctx, vid, req).ToJson();
  ASSERT_TRUE(got["success"]) << got.dump();
  EXPECT_EQ(got["data"]["cost"], 4.25);
  // The request left price_modifier unset, so the value given at creation stays.
  EXPECT_EQ(got["data"]["price_modifier"], 2.5);
  // Key order is the database's: compare as unordered objects.
  EXPECT_EQ(nlohmann::json::parse(got["data"]["metadata"].dump()),
            nlohmann::json::parse(R"({"hot": false, "shots": 2, "size": "L"})"));

  // Clears the cost and metadata from the first update, leaving the name as the sole change.
  req = {};
  req.name = "Small";
  EXPECT_EQ(service->UpdateProductVariant(ctx, vid, req).ToJson(),
            Failure("variant with name 'Small' already exists for this product"));
  // The name is taken here too, but the missing variant is what gets reported.
  EXPECT_EQ(service->UpdateProductVariant(ctx, util::NewUUID(), req).ToJson(),
            Failure("product variant not found: record not found"));
}

// Sixteen creations of one name (and then sixteen renames to one name),
// released together: one variant holds it, the others get the rule's refusal.
TEST_F(ProductVariantServiceTest, ConcurrentWritesOfOneNameStoreOne) {
  constexpr int kWriters = 16;
  std::vector<util::UUID> others;
  for (int i = 0; i < kWriters; ++i) {
    // The rename round needs a different row for each thread, all under the same product.
    others.push_back(util::ParseUUIDOrNil(Create(latte, "Other " + std::to_string(i))["data"]["id"].get<std::string>()));
  }
  // Both kinds of write take the thread's index. The creation ignores it, the rename uses it to
  // pick its own variant.
  const std::vector<std::pair<std::string, std::function<Json(int)>>> writes = {
      {"Racing", [&](int) { return Create(latte, "Racing"); }},
      {"Renamed",
       [&](int i) {
         contract::UpdateProductVariantRequest req;
         req.name = "Renamed";
         return service->UpdateProductVariant(ctx, others[i], req).ToJson();
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    std::vector<Json> answers(kWriters);
    // Opens when exactly kWriters threads have arrived, so it must match the number of threads
    // started below; with fewer, they would wait forever.
    std::barrier start(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
      // The index is copied because the loop variable moves on while the thread runs. The rest is
      // captured by reference, which holds because the threads are joined before those objects go
      // away.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        // Each thread writes its own element of a vector that already has its full size, so no
        // lock is needed.
        answers[i] = write(i);
      });
    }
    for (auto& t : threads) t.join();
    int stored = 0;
    for (const auto& a : answers) {
      if (a["success"] == true) {
        ++stored;
      } else {
        EXPECT_EQ(a, Failure("variant with name '" + name + "' already exists for this product"));
      }
    }
    EXPECT_EQ(stored, 1);
    // Counts the rows as well, in case the answers and the table disagree.
    EXPECT_EQ(Count("SELECT count(*) FROM product_variants WHERE name = '" + name + "'"), 1);
  }
}

TEST_F(ProductVariantServiceTest, ReadListAndDeleteStayInTheOrganization) {
  const auto large = util::ParseUUIDOrNil(Create(latte, "Large")["data"]["id"].get<std::string>());
  // Written through the repository, since the service refuses a product of another organization.
  entities::ProductVariant theirs;
  theirs.ProductID = foreign;
  theirs.Name = "Theirs";
  ASSERT_TRUE(variants->Create(ctx, theirs));

  EXPECT_EQ(service->GetProductVariantByID(ctx, large).ToJson()["data"]["name"], "Large");
  EXPECT_EQ(service->GetProductVariantByID(ctx, theirs.ID).ToJson(),
            Failure("product variant not found: record not found"));
  EXPECT_EQ(service->GetProductVariantsByProductID(ctx, latte).ToJson()["data"].size(), 1u);
  // A product without variants, a stranger's product and an unknown one all give the same empty
  // list, not an error.
  EXPECT_EQ(service->GetProductVariantsByProductID(ctx, mocha).ToJson()["data"], Json::array());
  EXPECT_EQ(service->GetProductVariantsByProductID(ctx, foreign).ToJson()["data"], Json::array());
  EXPECT_EQ(service->GetProductVariantsByProductID(ctx, util::NewUUID()).ToJson()["data"], Json::array());

  EXPECT_EQ(service->DeleteProductVariant(ctx, theirs.ID).ToJson(),
            Failure("product variant not found: record not found"));
  // The repository finds the row by ID whatever the organization in ctx, so this shows that the
  // refused deletion left it in place. The restriction is applied above this layer.
  EXPECT_TRUE(variants->GetByID(ctx, theirs.ID));
  EXPECT_EQ(service->DeleteProductVariant(ctx, large).ToJson()["data"],
            (Json{{"message", "Product variant deleted successfully"}}));
  EXPECT_FALSE(variants->GetByID(ctx, large));
}

TEST(ProductVariantValidatorTest, FirstFailingRuleAnswers) {
  validator::ProductVariantValidatorImpl v;
  contract::CreateProductVariantRequest create;
  // A null request is answered with a failure of its own before its members are looked at.
  EXPECT_EQ(v.ValidateCreateProductVariantRequest(nullptr)->message, "request body is required");
  EXPECT_EQ(v.ValidateCreateProductVariantRequest(&create)->message, "product_id is required");
  create.product_id = util::NewUUID();
  // Blanks and tabs alone count as a missing name, so the code is 303, the same as for other
  // missing values, and not 310.
  create.name = " \t";
  auto f = v.ValidateCreateProductVariantRequest(&create);
  EXPECT_EQ(f->message, "name is required");
  EXPECT_EQ(f->code, "303");
  // 256 characters is one too many; 255, tried next, is the longest accepted.
  create.name = std::string(256, 'x');
  f = v.ValidateCreateProductVariantRequest(&create);
  EXPECT_EQ(f->message, "name must be between 1 and 255 characters");
  EXPECT_EQ(f->code, "310");
  create.name = std::string(255, 'x');
  EXPECT_FALSE(v.ValidateCreateProductVariantRequest(&create));

  contract::UpdateProductVariantRequest update;
  update.cost = 1;  // cost alone does not count
  f = v.ValidateUpdateProductVariantRequest(&update);
  EXPECT_EQ(f->message, "at least one field must be provided for update");
  EXPECT_EQ(f->code, "303");
  // A name that is present but empty differs from one not given: it gets past the "at least one
  // field" rule and then fails on its content, with 310.
  update.name = "";
  f = v.ValidateUpdateProductVariantRequest(&update);
  EXPECT_EQ(f->message, "name cannot be empty");
  EXPECT_EQ(f->code, "310");
  update.name.reset();
  // An empty metadata object counts as a given field, although merging it would change nothing.
  update.metadata.value = Json::object();
  EXPECT_FALSE(v.ValidateUpdateProductVariantRequest(&update));
}

}  // namespace
}  // namespace pos::testing
