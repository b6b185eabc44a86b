// The stock ledger against the real database.
#include <gtest/gtest.h>

#include "internal/db/transaction.hpp"
#include "internal/repository/inventory_movement_repository.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using entities::InventoryMovement;
using repository::InventoryMovementFilter;
using repository::SoldQuery;
using util::UUID;

// Only the ids exist at first: a test that wants the product, outlet or organization to be found
// as a relation has to insert the row itself.
class MovementRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    repo = repository::NewInventoryMovementRepositoryImpl(pool);
  }

  // Builds a movement without storing it. The id and the time are left for Create to fill in, and
  // optional fields such as the order, the payment and the reference stay empty unless the test
  // sets them.
  InventoryMovement Movement(const UUID& item, std::string_view item_type, std::string_view type, double qty) const {
    InventoryMovement m;
    m.OrganizationID = org;
    m.OutletID = outlet;
    m.ItemID = item;
    m.ItemType = std::string(item_type);
    m.MovementType = std::string(type);
    m.Quantity = qty;
    m.UserID = user;
    return m;
  }
  // Works on a copy and returns it as Create left it, so the caller must keep the result to know
  // the id. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
  InventoryMovement Stored(InventoryMovement m) {
    auto st = repo->Create(ctx, m);
    // error() is read only when the call has failed.
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return m;
  }
  // Counts under a fresh context, outside any unit of work a test has opened, so only committed
  // rows are seen.
  static std::int64_t Rows() {
    auto pool = TestPool();
    return db::Run(appcontext::Context(), *pool, [](pqxx::transaction_base& tx) -> Result<std::int64_t> {
             return db::Exec(tx, "SELECT count(*) FROM inventory_movements")[0][0].as<std::int64_t>();
           })
        .value();
  }
  // Changes the stored row only. The movement in memory keeps its earlier time, which is why the
  // tests compare ids and not times.
  void SetCreatedAt(const InventoryMovement& m, std::string_view utc) const {
    ExecSql("UPDATE inventory_movements SET created_at = '" + std::string(utc) + "' WHERE id = '" +
            util::ToString(m.ID) + "'");
  }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::InventoryMovementRepositoryImpl> repo;
  UUID org = util::NewUUID(), outlet = util::NewUUID(), user = util::NewUUID();
  UUID product = util::NewUUID(), ingredient = util::NewUUID();
};

TEST(MovementRecord, LabelsAndSigns) {
  // The match is exact: "Sale" with a capital is unknown, and so is "ingredient", although
  // movements of that type are stored in the ledger.
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"sale", "Sale"},           {"void", "Void"},
      {"refund", "Refund"},       {"return", "Return"},
      {"damage", "Damage"},       {"expiry", "Expiry"},
      {"purchase", "Purchase"},   {"adjustment", "Manual Adjustment"},
      {"transfer_in", "Transfer In"}, {"transfer_out", "Transfer Out"},
      {"ingredient", "Unknown"},  {"Sale", "Unknown"},
      {"", "Unknown"},
  };
  for (const auto& [type, label] : labels) EXPECT_EQ(entities::GetMovementDescription(type), label) << type;

  InventoryMovement m;
  m.Quantity = -2.5;
  EXPECT_TRUE(m.IsNegativeMovement());
  EXPECT_FALSE(m.IsPositiveMovement());
  // Zero is neither incoming nor outgoing, so one test is not simply the negation of the other.
  m.Quantity = 0;
  EXPECT_FALSE(m.IsNegativeMovement());
  EXPECT_FALSE(m.IsPositiveMovement());
  m.Quantity = 1;
  EXPECT_TRUE(m.IsPositiveMovement());
}

TEST_F(MovementRepositoryTest, CreateStoresDefaultsAndReadsBack) {
  auto m = Movement(product, "PRODUCT", "sale", -2.5);
  m.Reason = "";
  // Create fills in the id, the time and the metadata on the object it is given, so m can be
  // checked before the row is read back.
  ASSERT_TRUE(repo->Create(ctx, m));
  EXPECT_EQ(m.ID.version(), boost::uuids::uuid::version_random_number_based);
  EXPECT_NE(m.CreatedAt, Time{});
  EXPECT_EQ(m.Metadata.value, db::Json::object());  // the column default
  auto got = repo->GetByID(ctx, m.ID);
  ASSERT_TRUE(got);
  // -2.5 is exact in binary, so it can be compared without a tolerance.
  EXPECT_EQ(got->Quantity, -2.5);
  EXPECT_EQ(got->UnitCost, 0.0);
  ASSERT_TRUE(got->Reason.has_value());  // empty text, not NULL
  EXPECT_EQ(*got->Reason, "");
  EXPECT_FALSE(got->OrderID.has_value());
  EXPECT_FALSE(got->Product.has_value());  // no relations by id

  auto missing = repo->GetByID(ctx, util::NewUUID());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "record not found");
}

TEST_F(MovementRepositoryTest, BatchesKeepOrderAndEmptyListRunsNoStatement) {
  // A context whose transaction is gone fails any statement: success proves none ran.
  db::TxManager tm(pool);
  appcontext::Context dead;
  ASSERT_TRUE(tm.WithTransaction(ctx, [&](const appcontext::Context& c) -> Status {
    dead = c;
    return Ok();
  }));
  std::vector<InventoryMovement> none;
  EXPECT_TRUE(repo->CreateInBatches(dead, none, 100));
  std::vector<InventoryMovement> one{Movement(product, "PRODUCT", "sale", -1)};
  // The counterpart to the empty list: with one movement the same context must fail, otherwise the
  // success above would prove nothing.
  EXPECT_FALSE(repo->CreateInBatches(dead, one, 100));

  // Statements on the ledger, counted by the database itself.
  ExecSql(
      "CREATE TABLE IF NOT EXISTS movement_statements (n int);"
      "CREATE OR REPLACE FUNCTION count_movement_statement() RETURNS trigger AS $$"
      " BEGIN INSERT INTO movement_statements VALUES (1); RETURN NULL; END $$ LANGUAGE plpgsql;"
      "DROP TRIGGER IF EXISTS movement_statement ON inventory_movements;"
      "CREATE TRIGGER movement_statement AFTER INSERT ON inventory_movements"
      " FOR EACH STATEMENT EXECUTE FUNCTION count_movement_statement();");
  // The trigger fires once for each INSERT statement however many rows it carries, so the helper
  // table counts batches and not rows.
  std::vector<InventoryMovement> ms;
  // Each movement has a quantity of its own, from -1 to -250, so that every position can be
  // recognised afterwards.
  for (int i = 0; i < 250; ++i) ms.push_back(Movement(product, "PRODUCT", "sale", -(i + 1)));
  ASSERT_TRUE(repo->CreateInBatches(ctx, ms, 100));
  // The trigger goes before its table does, since an insert into the ledger would fail if the
  // trigger wrote to a table that no longer exists.
  ExecSql("DROP TRIGGER movement_statement ON inventory_movements");
  auto statements = db::Run(ctx, *pool, [](pqxx::transaction_base& tx) -> Result<std::int64_t> {
    return db::Exec(tx, "SELECT count(*) FROM movement_statements")[0][0].as<std::int64_t>();
  });
  ExecSql("DROP TABLE movement_statements");
  EXPECT_EQ(statements.value(), 3);  // 100, 100, 50
  EXPECT_EQ(Rows(), 250);
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(ms[i].Quantity, -(i + 1));
    EXPECT_FALSE(ms[i].ID.is_nil());
    EXPECT_NE(ms[i].CreatedAt, Time{});
  }
  // The id written back to the last element must lead to the row of that element, so ids may not
  // be mixed up across batches.
  EXPECT_EQ(repo->GetByID(ctx, ms[249].ID)->Quantity, -250);
}

TEST_F(MovementRepositoryTest, FailingLastBatchLeavesNoRow) {
  std::vector<InventoryMovement> ms;
  for (int i = 0; i < 250; ++i) ms.push_back(Movement(product, "PRODUCT", "sale", -1));
  // Element 240 falls into the third batch, 200 to 249, so two full batches have already gone in
  // when the insert fails. No row may remain, which means that all batches of one call share a
  // transaction.
  ms[240].ItemType = std::string(30, 'X');  // longer than the column allows
  auto st = repo->CreateInBatches(ctx, ms, 100);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message().find("value too long"), std::string::npos) << st.error().message();
  EXPECT_EQ(Rows(), 0);
}

TEST_F(MovementRepositoryTest, FailingBatchesInsideAUnitOfWorkRollBackToTheirSavepoint) {
  db::TxManager tm(pool);
  std::vector<InventoryMovement> ms;
  for (int i = 0; i < 150; ++i) ms.push_back(Movement(product, "PRODUCT", "sale", -1));
  // The last element puts the failure into the second batch, after the 100 rows of the first have
  // been inserted.
  ms[149].ItemType = std::string(30, 'X');
  auto kept = Movement(product, "PRODUCT", "sale", -7);
  // Held outside the lambda, because the unit itself ends with Ok and would otherwise hide how the
  // batch went.
  Status batch_result;
  ASSERT_TRUE(tm.WithTransaction(ctx, [&](const appcontext::Context& c) -> Status {
    if (auto st = repo->Create(c, kept); !st) return st;
    batch_result = repo->CreateInBatches(c, ms, 100);
    return Ok();  // the unit goes on without the batch
  }));
  EXPECT_FALSE(batch_result);
  // The 100 rows of the first batch are undone while the movement written before them stays.
  // PostgreSQL refuses further work in a transaction after an error until it is rolled back to a
  // savepoint, so without one the kept row would be lost too.
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(repo->GetByID(ctx, kept.ID)->Quantity, -7);

  // A failing single batch inside a unit of work fails the whole unit.
  std::vector<InventoryMovement> bad{Movement(product, std::string(30, 'X'), "sale", -1)};
  // The lambda hands the error of the batch on, so the unit rolls back and the -3 movement goes
  // with it. The one row still counted is the one kept in the first part.
  auto st = tm.WithTransaction(ctx, [&](const appcontext::Context& c) -> Status {
    auto m = Movement(product, "PRODUCT", "sale", -3);
    if (auto s = repo->Create(c, m); !s) return s;
    return repo->CreateInBatches(c, bad, 100);
  });
  EXPECT_FALSE(st);
  EXPECT_EQ(Rows(), 1);
}

TEST_F(MovementRepositoryTest, ListFiltersPagesAndSearchesProductsOnly) {
  // The name must be in the table because the search looks at it: neither product movement has
  // "kopi" in its reason.
  ExecSql("INSERT INTO products (id, organization_id, category_id, name, price) VALUES ('" + util::ToString(product) +
          "', '" + util::ToString(org) + "', '" + util::ToString(util::NewUUID()) + "', 'Kopi Susu', 20000)");
  // The three movements lie one day apart, sale, adjustment and ingredient, so that newest first
  // has a single right answer.
  auto sale = Movement(product, "PRODUCT", "sale", -2);
  sale.Reason = "Sale from order payment";
  sale = Stored(sale);
  SetCreatedAt(sale, "2024-05-01 10:00:00");
  auto adj = Movement(product, "PRODUCT", "adjustment", 5);
  adj.Reason = "count";
  adj = Stored(adj);
  SetCreatedAt(adj, "2024-05-02 10:00:00");
  auto ing = Movement(ingredient, "INGREDIENT", "ingredient", -0.75);
  ing.Reason = "Kopi Susu consumption";  // matches the search text, yet is no product movement
  ing.ReferenceType = "payment";
  ing = Stored(ing);
  SetCreatedAt(ing, "2024-05-03 10:00:00");

  struct Case {
    std::string name;
    InventoryMovementFilter filter;
    std::vector<UUID> ids;  // newest first
  };
  // The search ignores case and covers both the product name and the reason, yet never returns the
  // ingredient movement, even where its reason matches. The upper date is inclusive: the "to" case
  // ends at the very time of the adjustment and still finds it. Several conditions in one filter
  // must all hold, as the search limited to 1 May shows by leaving only the sale.
  const std::vector<Case> cases = {
      {"all", {}, {ing.ID, adj.ID, sale.ID}},
      {"search name", {.Search = "kopi"}, {adj.ID, sale.ID}},
      {"search reason", {.Search = "CONSUMPTION"}, {}},
      {"search reason of product", {.Search = "order pay"}, {sale.ID}},
      {"type", {.MovementType = "adjustment"}, {adj.ID}},
      {"reference", {.ReferenceType = "payment"}, {ing.ID}},
      {"from", {.DateFrom = *ParseRFC3339("2024-05-02T00:00:00Z")}, {ing.ID, adj.ID}},
      {"to", {.DateTo = *ParseRFC3339("2024-05-02T10:00:00Z")}, {adj.ID, sale.ID}},
      {"search and dates",
       {.Search = "kopi", .DateFrom = *ParseRFC3339("2024-05-01T00:00:00Z"),
        .DateTo = *ParseRFC3339("2024-05-01T23:00:00Z")},
       {sale.ID}},
      {"column", {.Columns = {{"item_type", "INGREDIENT"}}}, {ing.ID}},
      {"column with search", {.Search = "kopi", .Columns = {{"organization_id", db::ToParam(org)}}}, {adj.ID, sale.ID}},
  };
  for (const auto& c : cases) {
    auto page = repo->List(ctx, c.filter, 10, 0);
    ASSERT_TRUE(page) << c.name << ": " << page.error().message();
    // The page size of 10 is larger than any expected result, so the total and the number of rows
    // must agree.
    EXPECT_EQ(page->total, static_cast<std::int64_t>(c.ids.size())) << c.name;
    std::vector<UUID> got;
    for (const auto& m : page->rows) got.push_back(m.ID);
    EXPECT_EQ(got, c.ids) << c.name;
    // Count must read a filter the way List does, or totals and pages would drift apart.
    EXPECT_EQ(repo->Count(ctx, c.filter).value(), static_cast<std::int64_t>(c.ids.size())) << c.name;
  }

  // A page of one row that skips one row gives the second newest, the adjustment, while the total
  // still counts all three.
  auto page = repo->List(ctx, {}, 1, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 3);
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].ID, adj.ID);
  ASSERT_TRUE(page->rows[0].Product.has_value());
  EXPECT_EQ(page->rows[0].Product->Name, "Kopi Susu");

  // A column name becomes part of the SQL text and cannot be bound as a parameter the way its
  // value can, so a name the table does not have must be refused with an error.
  auto refused = repo->List(ctx, {.Columns = {{"1=1 OR outlet_id", "x"}}}, 10, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unknown column \"1=1 OR outlet_id\" for inventory_movements");
}

TEST_F(MovementRepositoryTest, ReadsByOrderPaymentProductAndRelations) {
  // The category, product, organization and outlet get real rows here so that they can be found as
  // relations. The payment and the user stay bare ids.
  const UUID category = util::NewUUID();
  ExecSql("INSERT INTO categories (id, organization_id, name) VALUES ('" + util::ToString(category) + "', '" +
          util::ToString(org) + "', 'Drinks')");
  ExecSql("INSERT INTO products (id, organization_id, category_id, name, price) VALUES ('" + util::ToString(product) +
          "', '" + util::ToString(org) + "', '" + util::ToString(category) + "', 'Teh', 8000)");
  ExecSql("INSERT INTO organizations (id, name, plan_type) VALUES ('" + util::ToString(org) + "', 'Org', 'basic')");
  ExecSql("INSERT INTO outlets (id, organization_id, name) VALUES ('" + util::ToString(outlet) + "', '" +
          util::ToString(org) + "', 'Main')");
  const UUID order = util::NewUUID(), payment = util::NewUUID();
  auto first = Movement(product, "PRODUCT", "sale", -1);
  first.OrderID = order;
  first.PaymentID = payment;
  first.ReferenceType = "payment";
  first.ReferenceID = payment;
  first = Stored(first);
  SetCreatedAt(first, "2024-05-01 10:00:00");
  // Copied from the stored movement, so it has the same order, payment and reference. The id is
  // reset to nil so that Create gives it a new one; with the old id it would clash with the first
  // row.
  auto second = first;
  second.ID = {};
  second.ItemID = ingredient;
  second.ItemType = "INGREDIENT";
  second.MovementType = "ingredient";
  second = Stored(second);
  SetCreatedAt(second, "2024-05-01 11:00:00");
  Stored(Movement(product, "PRODUCT", "adjustment", 3));  // another order's, or none

  // Both movements carry the same order, payment and reference, so all three reads must give the
  // same two rows. The adjustment carries none of these and must not appear.
  for (auto rows : {repo->GetByOrderID(ctx, order), repo->GetByPaymentID(ctx, payment),
                    repo->GetByReference(ctx, "payment", payment)}) {
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].ID, second.ID);  // newest first
    EXPECT_FALSE((*rows)[0].Product.has_value());  // an ingredient movement has no product
    ASSERT_TRUE((*rows)[1].Product.has_value());
    EXPECT_EQ((*rows)[1].Product->Name, "Teh");
    ASSERT_TRUE((*rows)[1].Product->Category.has_value());
    EXPECT_EQ((*rows)[1].Product->Category->Name, "Drinks");
  }

  // The product has two movements in this outlet, the sale and the adjustment; the second movement
  // above is for another item. A limit of 1 cuts the rows but not the total.
  auto page = repo->GetByProductAndOutlet(ctx, product, outlet, 1, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 2);
  ASSERT_EQ(page->rows.size(), 1u);

  auto full = repo->GetWithRelations(ctx, first.ID);
  ASSERT_TRUE(full);
  ASSERT_TRUE(full->Organization.has_value());
  EXPECT_EQ(full->Organization->Name, "Org");
  ASSERT_TRUE(full->Outlet.has_value());
  EXPECT_EQ(full->Outlet->Name, "Main");
  EXPECT_TRUE(full->Product.has_value());
  EXPECT_FALSE(full->Payment.has_value());  // no such payment row
  // There is no user row either. A related row that does not exist leaves its field empty and does
  // not make the read fail.
  EXPECT_FALSE(full->User.has_value());
  EXPECT_EQ(repo->GetWithRelations(ctx, util::NewUUID()).error().message(), "record not found");
}

TEST_F(MovementRepositoryTest, TotalSoldCountsOutgoingMovementsOfTheOutlet) {
  const UUID other_outlet = util::NewUUID();
  // Stores the copy first, because the update of the time needs the id that Create assigns.
  auto at = [&](InventoryMovement m, std::string_view utc) {
    m = Stored(m);
    SetCreatedAt(m, utc);
  };
  at(Movement(product, "PRODUCT", "sale", -3), "2024-05-01 10:00:00");
  at(Movement(product, "PRODUCT", "sale", -2), "2024-05-02 10:00:00");
  at(Movement(product, "PRODUCT", "sale", 4), "2024-05-02 10:00:00");         // incoming: not sold
  at(Movement(product, "PRODUCT", "adjustment", -5), "2024-05-02 10:00:00");  // not a sale
  at(Movement(util::NewUUID(), "PRODUCT", "sale", -7), "2024-05-02 10:00:00");
  at(Movement(ingredient, "INGREDIENT", "ingredient", -0.75), "2024-05-02 10:00:00");
  // This sale and the next differ from a counted one only in the outlet or only in the
  // organization. Their amounts of 100 and 1000 would stand out in the total if either were let
  // in.
  auto elsewhere = Movement(product, "PRODUCT", "sale", -100);
  elsewhere.OutletID = other_outlet;
  at(elsewhere, "2024-05-02 10:00:00");
  auto foreign = Movement(product, "PRODUCT", "sale", -1000);
  foreign.OrganizationID = util::NewUUID();
  at(foreign, "2024-05-02 10:00:00");

  struct Case {
    std::string name;
    SoldQuery q;
    double total;
  };
  const SoldQuery base{.OrganizationID = org, .OutletID = outlet, .ItemType = "PRODUCT", .MovementTypes = {"sale"}};
  // Copies the base query and changes only what the case is about, so each expected total can be
  // compared with the first one.
  auto with = [&](auto f) {
    SoldQuery q = base;
    f(q);
    return q;
  };
  // Totals come out positive although the movements are negative. All products give 3 + 2 + 7 =
  // 12, and the one product gives 5 without the 7 of the other item. From 2 May on it is 2 + 7 =
  // 9. The upper date is inclusive: ending at 10:00 on 1 May still counts the sale of 3 made at
  // that time.
  const std::vector<Case> cases = {
      {"all products", base, 12},
      {"one product", with([&](SoldQuery& q) { q.ItemID = product; }), 5},
      {"from", with([&](SoldQuery& q) { q.DateFrom = *ParseRFC3339("2024-05-02T00:00:00Z"); }), 9},
      {"to", with([&](SoldQuery& q) { q.DateTo = *ParseRFC3339("2024-05-01T10:00:00Z"); }), 3},
      {"ingredients", with([&](SoldQuery& q) {
         // The item type has to change along with the movement types: with PRODUCT the query would
         // again give 12, since no product movement has the type "ingredient".
         q.ItemType = "INGREDIENT";
         q.MovementTypes = {"sale", "ingredient"};
       }),
       0.75},
      {"none", with([&](SoldQuery& q) { q.OutletID = util::NewUUID(); }), 0},
  };
  // The last case matches no movement. A SQL sum over no rows is NULL, but the caller must get 0
  // and no error.
  for (const auto& c : cases) {
    auto total = repo->GetTotalSold(ctx, c.q);
    ASSERT_TRUE(total) << c.name << ": " << total.error().message();
    EXPECT_DOUBLE_EQ(*total, c.total) << c.name;
  }
}

}  // namespace
}  // namespace pos::testing
