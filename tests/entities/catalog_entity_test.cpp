// Catalog rows: the metadata column's three states, ids before insert, and the
// product pricing helpers.
#include <gtest/gtest.h>

#include <chrono>

#include "internal/db/table.hpp"
#include "internal/db/transaction.hpp"
#include "internal/entities/category_entity.hpp"
#include "internal/entities/product_entity.hpp"
#include "internal/models/product_model.hpp"
#include "tests/support/test_env.hpp"

namespace pos::entities {
namespace {

using appcontext::Context;
using testing::ExecSql;

// One pool serves the whole suite, while the tables are emptied before each test, so a test sees
// only rows it made itself.
class CatalogEntityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pool_ = testing::TestPool(); }
  static void TearDownTestSuite() { pool_.reset(); }
  void SetUp() override { testing::TruncateAll(); }

  // Takes the row by value and returns the copy that db::Insert worked on. Callers use the
  // returned row, since the id and the column defaults are expected there and not in their own
  // variable.
  static Category Insert(Category c) {
    Status st =
        db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, Category::Table(), c); });
    // The message is built only when the check fails, so error() is not called on a success.
    EXPECT_TRUE(st.has_value()) << st.error().message();
    return c;
  }
  static Result<Category> Load(const UUID& id) {
    return db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) {
      return db::First(
          db::Exec(tx, "SELECT " + Category::Table().ColumnList() + " FROM categories WHERE id = $1", db::P(id)),
          Category::Table());
    });
  }
  static inline std::shared_ptr<db::Pool> pool_;
};

TEST_F(CatalogEntityTest, MetadataRoundTrips) {
  Category c;
  c.OrganizationID = util::NewUUID();
  c.Name = "Drinks";
  c = Insert(c);  // absent map: the column default applies
  EXPECT_EQ(c.Metadata.value, db::Json::object());
  EXPECT_EQ(c.BusinessType, "restaurant");
  EXPECT_FALSE(c.ID.is_nil());

  // db::Json() is null and differs from db::Json::object(), so the first two rows prove that SQL
  // NULL and JSON null stay apart after a read.
  struct Case {
    std::string name, sql;
    db::Json want;
  } cases[] = {
      {"SQL NULL reads as an empty object", "NULL", db::Json::object()},
      {"JSON null reads as the absent map", "'null'", db::Json()},
      {"an object", R"('{"b": 1, "a": [true, "x"]}')", db::Json{{"a", {true, "x"}}, {"b", 1}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Written with plain SQL, past the entity code, so each stored state is exactly the one named.
    ExecSql("UPDATE categories SET metadata = " + k.sql + " WHERE id = '" + util::ToString(c.ID) + "'");
    auto got = Load(c.ID);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->Metadata.value, k.want);
  }
  ExecSql("UPDATE categories SET metadata = '[1]' WHERE id = '" + util::ToString(c.ID) + "'");
  EXPECT_FALSE(Load(c.ID));  // not an object: the read fails

  // Scan is handed an integer, a type the column never yields as JSON, to reach its error branch.
  auto other = db::JsonMap::Scan(std::int64_t{42});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "type assertion to []byte failed");
  EXPECT_EQ(*db::ToParam(db::JsonMap{db::Json{{"z", 1}, {"a", 2}}}), R"({"a":2,"z":1})");  // keys sorted
  EXPECT_FALSE(db::ToParam(db::JsonMap{}).has_value());                                   // absent: SQL NULL
}

// Stored maps are read in time linear in their size: a request may store an
// object of as many keys as its body holds, and every later read parses it.
// Depth is bounded only where requests are read.
TEST_F(CatalogEntityTest, LargeAndDeepMetadataIsRead) {
  Category c;
  c.OrganizationID = util::NewUUID();
  c.Name = "Keys";
  c = Insert(c);
  const std::string where = " WHERE id = '" + util::ToString(c.ID) + "'";
  // The database builds the object itself, with the distinct keys k1 to k200000, so only the read
  // is timed below.
  ExecSql("UPDATE categories SET metadata = (SELECT jsonb_object_agg('k' || i, i) FROM generate_series(1, 200000) i)" +
          where);
  const auto start = std::chrono::steady_clock::now();
  auto got = Load(c.ID);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Metadata.value.size(), 200000u);
  EXPECT_EQ(got->Metadata.value["k123456"], 123456);
  // Scanning the keys before each new one took tens of seconds here.
  EXPECT_LT(took, std::chrono::seconds(5));

  std::string deep = "1";
  // Each round wraps the text once more, giving 100 levels and 100 * 6 + 1 = 601 characters. It
  // has no blanks, so it can be compared with the compact form that dump() gives.
  for (int i = 0; i < 100; ++i) deep = "{\"a\":" + deep + "}";
  ExecSql("UPDATE categories SET metadata = '" + deep + "'" + where);
  got = Load(c.ID);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Metadata.value.dump(), deep);
}

TEST_F(CatalogEntityTest, GivenIdsAreKept) {
  Category c;
  c.ID = util::NewUUID();
  c.OrganizationID = util::NewUUID();
  c.Name = "Kept";
  // Remembered before the insert, so the check does not depend on what Insert does to the row.
  const UUID want = c.ID;
  EXPECT_EQ(Insert(c).ID, want);
}

TEST(ProductModel, PricingHelpers) {
  models::Product p;
  p.Price = 0;
  // A price of 0 must give 0 and not a division by zero.
  EXPECT_EQ(p.GetProfitMargin(), 0);
  p.Price = 20;
  p.Cost = 5;
  // 75 is the percentage (20 - 5) / 20 * 100.
  EXPECT_DOUBLE_EQ(p.GetProfitMargin(), 75);
  models::ProductVariant v;
  v.PriceModifier = 2.5;
  EXPECT_DOUBLE_EQ(p.GetFinalPrice(&v), 22.5);
  EXPECT_DOUBLE_EQ(p.GetFinalPrice(), 20);
  struct Case {
    double price, cost;
    bool valid;
  } cases[] = {{10, 5, true}, {10, 10, false}, {0, 0, false}, {10, -1, false}, {10, 0, true}};
  for (const auto& c : cases) {
    p.Price = c.price;
    p.Cost = c.cost;
    EXPECT_EQ(p.IsValidPrice(), c.valid) << c.price << "/" << c.cost;
  }
}

}  // namespace
}  // namespace pos::entities
