// Movements recorded one at a time, against the real database.
#include <gtest/gtest.h>

#include "internal/repository/ingredient_repository.hpp"
#include "internal/service/inventory_movement_service.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using util::UUID;

// Each test starts from emptied tables holding one ingredient, stock 3 at cost 2, so the tests can
// expect absolute quantities. The repositories share one pool with the service, which lets a test
// read back what the service wrote.
class MovementServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    movements = repository::NewInventoryMovementRepositoryImpl(pool);
    ingredients = repository::NewIngredientRepositoryImpl(pool);
    service = service::NewInventoryMovementService(movements, ingredients);
    ingredient.OrganizationID = org;
    ingredient.Name = "Milk";
    ingredient.UnitID = util::NewUUID();
    ingredient.Stock = 3;
    ingredient.Cost = 2;
    // A fatal failure in SetUp keeps the test body from running, so no test works on an ingredient
    // that was not stored.
    ASSERT_TRUE(ingredients->Create(ctx, ingredient));
  }
  // Only the quantity varies. The unit cost stays 2, so a row's expected total cost is twice the
  // quantity.
  service::MovementInput Input(double qty) const {
    return {.OrganizationID = org, .OutletID = outlet, .UserID = user, .MovementType = "adjustment",
            .Quantity = qty, .UnitCost = 2, .Reason = ""};
  }
  std::vector<entities::InventoryMovement> All() { return movements->List(ctx, {}, 100, 0).value().rows; }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::InventoryMovementRepositoryImpl> movements;
  std::shared_ptr<repository::IngredientRepositoryImpl> ingredients;
  std::shared_ptr<service::InventoryMovementServiceImpl> service;
  UUID org = util::NewUUID(), outlet = util::NewUUID(), user = util::NewUUID();
  entities::Ingredient ingredient;
};

TEST_F(MovementServiceTest, IngredientMovementRecordsAndMovesTheStock) {
  // Stock 3 moved by -0.5 gives 2.5, and -0.5 at unit cost 2 gives -1. These values are exact in
  // binary, so plain equality works.
  ASSERT_TRUE(service->CreateIngredientMovement(ctx, ingredient.ID, Input(-0.5)));
  auto rows = All();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ItemType, "INGREDIENT");
  EXPECT_EQ(rows[0].PreviousQuantity, 3);
  EXPECT_EQ(rows[0].NewQuantity, 2.5);
  EXPECT_EQ(rows[0].TotalCost, -1);
  // An empty reason is stored as an empty string, not as null.
  ASSERT_TRUE(rows[0].Reason.has_value());
  EXPECT_EQ(*rows[0].Reason, "");
  EXPECT_EQ(ingredients->GetByID(ctx, ingredient.ID, org)->Stock, 2.5);

  // The ingredient exists, but under another organization. The refusal must leave both the
  // movement list and the stock as they were.
  auto foreign = Input(-1);
  foreign.OrganizationID = util::NewUUID();
  auto st = service->CreateIngredientMovement(ctx, ingredient.ID, foreign);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "record not found");
  EXPECT_EQ(All().size(), 1u);
  EXPECT_EQ(ingredients->GetByID(ctx, ingredient.ID, org)->Stock, 2.5);
}

TEST_F(MovementServiceTest, ProductMovementLeavesStockColumnsAtZero) {
  const UUID product = util::NewUUID();
  // No product row was created for this id, and the movement is still accepted. The total is 4 * 2
  // = 8.
  ASSERT_TRUE(service->CreateProductMovement(ctx, product, Input(4)));
  auto rows = All();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ItemType, "PRODUCT");
  EXPECT_EQ(rows[0].ItemID, product);
  EXPECT_EQ(rows[0].PreviousQuantity, 0);
  EXPECT_EQ(rows[0].NewQuantity, 0);
  EXPECT_EQ(rows[0].TotalCost, 8);
}

}  // namespace
}  // namespace pos::testing
