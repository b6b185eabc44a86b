// The stock change that recipes and payments rely on: one statement per call,
// so concurrent calls all count, confined to the organization given.
#include <gtest/gtest.h>

#include <thread>

#include "internal/repository/ingredient_repository.hpp"
#include "internal/repository/unit_repository.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

class IngredientRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    ingredients = repository::NewIngredientRepositoryImpl(pool);
    units = repository::NewUnitRepositoryImpl(pool);
    // The unit is created first, because the ingredient refers to it by id.
    entities::Unit u;
    u.ID = util::NewUUID();
    u.OrganizationID = org;
    u.Name = "Kilogram";
    ASSERT_TRUE(units->Create(ctx, u));
    flour.ID = util::NewUUID();
    flour.OrganizationID = org;
    flour.Name = "Flour";
    flour.UnitID = u.ID;
    flour.Stock = 100;
    ASSERT_TRUE(ingredients->Create(ctx, flour));
  }

  // Dereferences the result unchecked, so the ingredient must exist in org.
  double Stock() { return ingredients->GetByID(ctx, flour.ID, org)->Stock; }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::IngredientRepositoryImpl> ingredients;
  std::shared_ptr<repository::UnitRepositoryImpl> units;
  util::UUID org = util::NewUUID();
  entities::Ingredient flour;
};

TEST_F(IngredientRepositoryTest, ConcurrentStockChangesAllCount) {
  constexpr int kThreads = 8, kCalls = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    // Everything else outlives the joins below and may be shared by reference.
    threads.emplace_back([&, t] {
      const double amount = t % 2 == 0 ? 1.5 : -0.25;  // sales lower it, restocks raise it
      for (int i = 0; i < kCalls; ++i) {
        if (!ingredients->UpdateStock(ctx, flour.ID, amount, org)) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Four threads add 1.5 and four take 0.25, each 25 times: 100 + 150 - 25 = 225. A single lost
  // update would change the sum, and all these amounts are exact in binary.
  EXPECT_DOUBLE_EQ(Stock(), 100 + 4 * kCalls * 1.5 - 4 * kCalls * 0.25);
}

TEST_F(IngredientRepositoryTest, StockOfAnotherOrganizationIsNotTouched) {
  // First the right ingredient with a foreign organization, then the reverse. An update that
  // matches no row must come back as an error and not pass as success.
  auto st = ingredients->UpdateStock(ctx, flour.ID, -10, util::NewUUID());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "no rows affected");
  st = ingredients->UpdateStock(ctx, util::NewUUID(), -10, org);
  ASSERT_FALSE(st);
  EXPECT_DOUBLE_EQ(Stock(), 100);
  EXPECT_TRUE(ingredients->GetByID(ctx, flour.ID, util::NewUUID()).error().is(ErrRecordNotFound()));
}

}  // namespace
}  // namespace pos::testing
