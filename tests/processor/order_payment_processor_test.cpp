// Recipe consumption of a settling payment over the real repositories: each
// recipe line lowers its ingredient (unclamped) and writes one ingredient
// movement; a failure while preparing any item leaves nothing behind.
#include <gtest/gtest.h>

#include <map>

#include "internal/processor/order_processor.hpp"
#include "internal/util/uuid.hpp"
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing {
namespace {

using util::UUID;

// Gives the id as a quoted SQL literal, for splicing into the statements below.
std::string Q(const UUID& id) { return "'" + util::ToString(id) + "'"; }

// The ids are made anew for each test because the fixture object is. SetUp stores the shop, one
// pending order without items and the recipes; a test then adds items and calls Pay.
class OrderPaymentProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    auto pool = TestPool();
    processor = Processor(pool, repository::NewPaymentRepositoryImpl(pool));

    ExecSql("INSERT INTO outlets (id, organization_id, name) VALUES (" + Q(outlet) + ", " + Q(org) + ", 'Main')");
    ExecSql("INSERT INTO payment_methods (id, organization_id, name, type) VALUES (" + Q(method) + ", " + Q(org) +
            ", 'Cash', 'cash')");
    // The category is a random id with no row behind it; the tests do not need one.
    ExecSql("INSERT INTO products (id, organization_id, category_id, name, price) VALUES (" + Q(latte) + ", " + Q(org) +
            ", gen_random_uuid(), 'Latte', 10)");
    ExecSql("INSERT INTO product_variants (id, product_id, name) VALUES (" + Q(oat) + ", " + Q(latte) + ", 'Oat')");
    ExecSql("INSERT INTO product_variants (id, product_id, name) VALUES (" + Q(plain) + ", " + Q(latte) + ", 'Plain')");
    // Cost, then stock: milk costs 2 with 1 in stock, beans cost 8 with 10, oat milk costs 3 with
    // 5. The amounts checked in the tests follow from these numbers.
    for (const auto& [id, cost, stock] : {std::tuple{milk, 2.0, 1.0}, {beans, 8.0, 10.0}, {oatmilk, 3.0, 5.0}}) {
      ExecSql("INSERT INTO ingredients (id, organization_id, name, unit_id, cost, stock) VALUES (" + Q(id) + ", " +
              Q(org) + ", 'i', gen_random_uuid(), " + std::to_string(cost) + ", " + std::to_string(stock) + ")");
    }
    ExecSql("INSERT INTO orders (id, organization_id, outlet_id, user_id, order_number, order_type, status, "
            "payment_status, subtotal, tax_amount, total_amount) VALUES (" + Q(order) + ", " + Q(org) + ", " +
            Q(outlet) + ", " + Q(user) + ", 'ORD/1', 'dine_in', 'pending', 'pending', 50, 0, 50)");
    // The base product uses 0.25 milk and 0.02 beans per piece, the oat variant only 0.3 oat milk.
    // The plain variant gets no line on purpose.
    Recipe(std::nullopt, milk, 0.25);
    Recipe(std::nullopt, beans, 0.02);
    Recipe(oat, oatmilk, 0.3);
  }

  // The payment repository is a parameter so that a test can put its own in front of the real one.
  // The other repositories and the transaction manager share the given pool, which lets a test
  // limit the connections of the whole processor.
  static std::shared_ptr<processor::OrderProcessorImpl> Processor(
      const std::shared_ptr<db::Pool>& pool, std::shared_ptr<const repository::PaymentRepository> payments) {
    return processor::NewOrderProcessorImpl({
        .orders = repository::NewOrderRepositoryImpl(pool),
        .items = repository::NewOrderItemRepositoryImpl(pool),
        .outlets = repository::NewOutletRepositoryImpl(pool),
        .products = repository::NewProductRepositoryImpl(pool),
        .variants = repository::NewProductVariantRepositoryImpl(pool),
        .payments = std::move(payments),
        .customers = nullptr,
        .tx = std::make_shared<db::TxManager>(pool),
        .paymentItems = repository::NewPaymentOrderItemRepositoryImpl(pool),
        .paymentMethods = repository::NewPaymentMethodRepositoryImpl(pool),
        .inventory = repository::NewInventoryRepositoryImpl(pool),
        .movements = repository::NewInventoryMovementRepositoryImpl(pool),
        .recipes = repository::NewProductRecipeRepositoryImpl(pool),
        .ingredients = repository::NewIngredientRepositoryImpl(pool),
    });
  }

  // Without a variant the column is NULL, which marks a line of the base product.
  void Recipe(std::optional<UUID> variant, const UUID& ingredient, double quantity) {
    ExecSql("INSERT INTO product_recipes (organization_id, product_id, variant_id, ingredient_id, quantity, "
            "created_at) VALUES (" + Q(org) + ", " + Q(latte) + ", " + (variant ? Q(*variant) : "NULL") + ", " +
            Q(ingredient) + ", " + std::to_string(quantity) + ", now())");
  }
  // The prices stay at 10 whatever the quantity; only the quantity matters here, as the factor for
  // the recipe lines. The order's total is fixed at 50 in SetUp and does not follow the items.
  UUID AddItem(int qty, std::optional<UUID> variant) {
    const UUID id = util::NewUUID();
    ExecSql("INSERT INTO order_items (id, order_id, product_id, product_variant_id, quantity, unit_price, total_price, "
            "status, created_at) VALUES (" + Q(id) + ", " + Q(order) + ", " + Q(latte) + ", " +
            (variant ? Q(*variant) : "NULL") + ", " + std::to_string(qty) + ", 10, 10, 'pending', now() + interval '" +
            std::to_string(qty) + " ms')");
    return id;
  }
  Result<models::PaymentResponse> Pay() {
    models::CreatePaymentRequest req;
    req.order_id = order;
    req.payment_method_id = method;
    // Equal to the order's total_amount, so this one payment settles the order.
    req.amount = 50;
    // The context is a fresh one that carries no transaction, so the processor has to open the
    // unit of work itself.
    return processor->CreatePayment(appcontext::Context{}, req, org);
  }
  static double Stock(const UUID& ingredient) { return std::stod(Scalar("SELECT stock FROM ingredients WHERE id = " + Q(ingredient))); }

  std::shared_ptr<processor::OrderProcessorImpl> processor;
  UUID org = util::NewUUID(), outlet = util::NewUUID(), method = util::NewUUID(), user = util::NewUUID();
  UUID order = util::NewUUID(), latte = util::NewUUID(), oat = util::NewUUID(), plain = util::NewUUID();
  UUID milk = util::NewUUID(), beans = util::NewUUID(), oatmilk = util::NewUUID();
};

TEST_F(OrderPaymentProcessorTest, RecipeLinesLowerIngredientsAndWriteOneMovementEach) {
  // The id is kept because the milk movement's metadata must name this item.
  const UUID base = AddItem(3, std::nullopt);
  AddItem(2, oat);
  AddItem(1, plain);  // a variant without lines consumes nothing, whatever the base has
  auto paid = Pay();
  ASSERT_TRUE(paid) << paid.error().message();

  EXPECT_DOUBLE_EQ(Stock(milk), 0.25);  // 1 - 0.75
  // 3 pieces * 0.02 = 0.06 taken from 10.
  EXPECT_DOUBLE_EQ(Stock(beans), 9.94);
  // 2 pieces * 0.3 = 0.6 taken from 5.
  EXPECT_DOUBLE_EQ(Stock(oatmilk), 4.4);
  // One product movement for each of the three items, with or without a recipe.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements WHERE item_type = 'PRODUCT'"), 3);
  // Milk and beans for the base item, oat milk for the oat item, nothing for the plain one.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements WHERE item_type = 'INGREDIENT'"), 3);

  // Read over a connection of its own, so only what the payment has committed is visible.
  pqxx::connection c(TestDatabase().DSN());
  pqxx::nontransaction tx(c);
  auto m = tx.exec("SELECT movement_type, quantity::float8, previous_quantity::float8, new_quantity::float8, "
                   "unit_cost::float8, total_cost::float8, reason, notes, metadata::text, user_id FROM "
                   "inventory_movements WHERE item_id = " + Q(milk));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0].as<std::string>(), "ingredient");
  // Consumption is written as a negative quantity: 3 * 0.25 = 0.75.
  EXPECT_DOUBLE_EQ(m[0][1].as<double>(), -0.75);
  EXPECT_DOUBLE_EQ(m[0][2].as<double>(), 0);
  EXPECT_DOUBLE_EQ(m[0][3].as<double>(), 0);
  EXPECT_DOUBLE_EQ(m[0][4].as<double>(), 2);
  // The cost stays positive although the quantity is negative: 0.75 * 2 = 1.5.
  EXPECT_DOUBLE_EQ(m[0][5].as<double>(), 1.5);
  EXPECT_EQ(m[0][6].as<std::string>(), "Ingredient consumption from order payment");
  EXPECT_EQ(m[0][7].as<std::string>(), "Order: ORD/1, Payment: " + util::ToString(paid->id) + ", Product: Latte");
  // jsonb keeps its own key order.
  EXPECT_EQ(nlohmann::json::parse(m[0][8].as<std::string>()),
            (nlohmann::json{{"order_item_id", util::ToString(base)}, {"product_id", util::ToString(latte)},
                      {"ingredient_id", util::ToString(milk)}, {"recipe_quantity", 0.25}, {"order_quantity", 3}}));
  // The request names no user; the id is the one stored on the order.
  EXPECT_EQ(m[0][9].as<std::string>(), util::ToString(user));

  // Ingredient stock is not clamped: the next sale takes milk below zero.
  ExecSql("UPDATE orders SET payment_status = 'pending' WHERE id = " + Q(order));
  // With the status set back to pending the same three items are consumed a second time, so milk
  // goes from 0.25 to 0.25 - 0.75 = -0.5.
  ASSERT_TRUE(Pay());
  EXPECT_DOUBLE_EQ(Stock(milk), -0.5);
}

TEST_F(OrderPaymentProcessorTest, AFailureWhilePreparingAnItemLeavesNothing) {
  AddItem(3, std::nullopt);
  // The recipe line for beans stays and now points to a missing ingredient. Milk, the other line
  // of the same item, can still be read, so the failure comes with part of the work prepared.
  ExecSql("DELETE FROM ingredients WHERE id = " + Q(beans));  // the second recipe line cannot be read
  auto paid = Pay();
  ASSERT_FALSE(paid);
  // Each layer puts its own words before the cause, so the text also shows the path the error
  // took.
  EXPECT_EQ(paid.error().message(),
            "failed to process inventory adjustments: failed to prepare ingredient recipe data for product " +
                util::ToString(latte) + ": failed to prepare ingredient recipe item: failed to get ingredient: "
                "record not found");
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 0);
  // Still the stock from SetUp: the milk line that could be read was not applied either.
  EXPECT_DOUBLE_EQ(Stock(milk), 1);
  EXPECT_EQ(Scalar("SELECT payment_status FROM orders"), "pending");
}

// Payments as stored, except that a read outside a unit of work fails: what a
// read-back after the commit meets when no connection is to be had.
using appcontext::Context;

// Wraps the real repository and passes every call on unchanged, except that GetByID first asks for
// a transaction in the context. A processor that reads the payment back after its commit therefore
// gets an error, while one that reads it inside the unit of work does not notice the wrapper.
class ReadsOnlyInsideUnitsOfWork final : public repository::PaymentRepository {
 public:
  explicit ReadsOnlyInsideUnitsOfWork(std::shared_ptr<db::Pool> pool)
      : real_(repository::NewPaymentRepositoryImpl(std::move(pool))) {}
  Status Create(const Context& ctx, entities::Payment& p) const override { return real_->Create(ctx, p); }
  Result<entities::Payment> GetByID(const Context& ctx, const UUID& id) const override {
    // Tx() is empty outside a unit of work; the text is the one PostgreSQL gives when it has no
    // connection left.
    if (!ctx.Tx()) return Fail("sorry, too many clients already");
    return real_->GetByID(ctx, id);
  }
  Result<std::vector<entities::Payment>> GetByOrderID(const Context& ctx, const UUID& id) const override {
    return real_->GetByOrderID(ctx, id);
  }
  Result<double> GetTotalPaidByOrderID(const Context& ctx, const UUID& id) const override {
    return real_->GetTotalPaidByOrderID(ctx, id);
  }
  Result<double> GetNetPaidByOrderID(const Context& ctx, const UUID& id) const override {
    return real_->GetNetPaidByOrderID(ctx, id);
  }
  Result<double> GetTotalRefundedByOrderID(const Context& ctx, const UUID& id) const override {
    return real_->GetTotalRefundedByOrderID(ctx, id);
  }
  Status RefundPayment(const Context& ctx, const UUID& id, double amount, const std::string& reason,
                       const UUID& by) const override {
    return real_->RefundPayment(ctx, id, amount, reason, by);
  }
  Status Update(const Context& ctx, entities::Payment& p) const override { return real_->Update(ctx, p); }
  Status UpdateStatus(const Context& ctx, const UUID& id, std::string_view status) const override {
    return real_->UpdateStatus(ctx, id, status);
  }
  Status Delete(const Context& ctx, const UUID& id) const override { return real_->Delete(ctx, id); }

 private:
  std::shared_ptr<repository::PaymentRepositoryImpl> real_;
};

TEST_F(OrderPaymentProcessorTest, ACommittedPaymentIsAnsweredFromItsUnitOfWorkOnAPoolOfOneConnection) {
  AddItem(2, std::nullopt);
  // One connection, and a short wait for it: a step that needed a second one
  // while the unit of work holds the first would fail instead of hanging.
  auto cfg = TestDatabase();
  cfg.MaxIdleConnectionsInSecond = 1;
  cfg.MaxOpenConnectionsInSecond = 1;
  cfg.PoolWaitTimeoutInSecond = 1;
  auto one = db::NewPostgres(cfg);
  ASSERT_TRUE(one) << one.error().message();
  // Replaces the processor from SetUp. The wrapper is built on the same pool, so payment reads
  // compete for the single connection like all other steps.
  processor = Processor(*one, std::make_shared<ReadsOnlyInsideUnitsOfWork>(*one));
  auto paid = Pay();
  ASSERT_TRUE(paid) << paid.error().message();
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 1);
  // The answer must name the stored row, not just look like a successful payment.
  EXPECT_EQ(util::ToString(paid->id), Scalar("SELECT id FROM payments"));
  EXPECT_EQ(paid->status, "completed");
  EXPECT_DOUBLE_EQ(paid->amount, 50);
  EXPECT_EQ(paid->payment_method_name, "Cash");  // read back with its relations
}

}  // namespace
}  // namespace pos::testing
