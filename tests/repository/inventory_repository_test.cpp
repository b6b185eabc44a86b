// Stock rows against the real database: the zero floor, the row of a pair,
// concurrent changes, and the bulk operations inside and outside units of work.
#include "internal/repository/inventory_repository.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using appcontext::Context;
using entities::Inventory;
using repository::InventoryFilter;

// Each test starts from emptied tables with a new outlet and product, so rows left by an earlier
// test cannot change a count. A quantity of 666 is the value these tests use to make a write fail
// on purpose; ordinary fixtures must stay clear of it.
class InventoryRepositoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallStockFault(); }
  void SetUp() override {
    TruncateAll();
    outlet = util::NewUUID();
    product = util::NewUUID();
  }

  // Goes through the repository, so the returned copy carries the stored ID that later steps use.
  // The check is EXPECT and not ASSERT because a fatal assertion needs a function that returns
  // void.
  Inventory Row(const util::UUID& p, int quantity, int reorder = 0) {
    Inventory r;
    r.OutletID = outlet;
    r.ProductID = p;
    r.Quantity = quantity;
    r.ReorderLevel = reorder;
    auto st = repo->Create(ctx, r);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return r;
  }
  // Reads the table directly, past the repository, and joins the quantities of a product in ID
  // order. Two rows give a text such as "7,50", one row gives "12", and no row gives an empty
  // string, which differs from "0".
  std::string Quantity(const util::UUID& p) {
    return Scalar("SELECT string_agg(quantity::text, ',' ORDER BY id) FROM inventory WHERE product_id = '" +
                  util::ToString(p) + "'");
  }

  // Members are initialised in the order they are declared, so pool must stay above repo and tm,
  // which are both built from it.
  Context ctx;
  std::shared_ptr<db::Pool> pool = TestPool();
  std::shared_ptr<repository::InventoryRepositoryImpl> repo = repository::NewInventoryRepositoryImpl(pool);
  db::TxManager tm{pool};
  util::UUID outlet, product;
};

TEST_F(InventoryRepositoryTest, AdjustAndSetNeverGoBelowZeroAndCreateMissingRows) {
  Row(product, 3, 7);
  // 3 - 5 would be -2, so the stored value stops at 0. The reorder level of 7 must survive, since
  // an adjustment changes the quantity alone.
  auto r = repo->AdjustQuantity(ctx, product, outlet, -5);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->Quantity, 0);
  EXPECT_EQ(r->ReorderLevel, 7);

  const auto fresh = util::NewUUID();
  // With no row for the pair the change itself becomes the starting quantity: 0 + 4 = 4, with a
  // reorder level of 0.
  r = repo->AdjustQuantity(ctx, fresh, outlet, 4);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ID.is_nil());
  EXPECT_EQ(r->Quantity, 4);
  EXPECT_EQ(r->ReorderLevel, 0);
  EXPECT_NE(r->UpdatedAt, Time{});

  const auto negative = util::NewUUID();
  // The floor also holds on the path that creates the row: -2 is stored as 0, and a row does exist
  // afterwards.
  ASSERT_TRUE(repo->AdjustQuantity(ctx, negative, outlet, -2));
  EXPECT_EQ(Quantity(negative), "0");

  const auto set = util::NewUUID();
  // The first call creates the row and lifts -3 to 0; the second finds that row and replaces its
  // value. A single "12" shows that no second row was added.
  r = repo->SetQuantity(ctx, set, outlet, -3);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Quantity, 0);
  r = repo->SetQuantity(ctx, set, outlet, 12);
  ASSERT_TRUE(r);
  EXPECT_EQ(Quantity(set), "12");
}

TEST_F(InventoryRepositoryTest, TwoRowsForOnePairUseTheSmallestID) {
  const std::string p = util::ToString(product), o = util::ToString(outlet);
  // Written in plain SQL to fix the IDs. The larger ID goes in first, so a lookup that followed
  // insertion order would return the 50 row and fail the checks below.
  ExecSql(
      "INSERT INTO inventory (id, outlet_id, product_id, quantity) VALUES "
      "('ffffffff-0000-4000-8000-000000000000', '" +
      o + "', '" + p +
      "', 50), "
      "('00000000-0000-4000-8000-000000000000', '" +
      o + "', '" + p + "', 5)");
  auto got = repo->GetByProductAndOutlet(ctx, product, outlet);
  ASSERT_TRUE(got);
  EXPECT_EQ(util::ToString(got->ID), "00000000-0000-4000-8000-000000000000");
  // 5 + 2 = 7 on the row with the smaller ID, while 50 stays put. Reads, adjustments and sets must
  // agree on which row they pick, or stock would be split between the two.
  ASSERT_TRUE(repo->AdjustQuantity(ctx, product, outlet, 2));
  EXPECT_EQ(Quantity(product), "7,50");
  ASSERT_TRUE(repo->SetQuantity(ctx, product, outlet, 1));
  EXPECT_EQ(Quantity(product), "1,50");

  // An absent pair is an error for a read, unlike the adjust and set calls, which create the row.
  auto missing = repo->GetByProductAndOutlet(ctx, util::NewUUID(), outlet);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrRecordNotFound()));
  EXPECT_EQ(missing.error().message(), "record not found");
}

TEST_F(InventoryRepositoryTest, ConcurrentAdjustmentsAllCountOnOneRow) {
  // Each of the two products receives 12 * 15 = 180 increments of 1. A lost update or a second row
  // for the pair would make the final text differ from "180".
  constexpr int kThreads = 12, kEach = 15;
  Row(product, 0, 4);
  const auto fresh = util::NewUUID();  // no row yet: the first adjustments race to create it
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop variable moves on while the thread runs; the
    // rest is shared by reference and outlives the join.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (!repo->AdjustQuantity(ctx, fresh, outlet, 1)) ++failures;
        if (!repo->AdjustQuantity(ctx, product, outlet, 1)) ++failures;
        // A reorder-level change between the adjustments is never overwritten.
        if (t == 0 && i == kEach / 2) {
          // Runs once, in thread 0 at its eighth round (15 / 2 = 7), while the other threads may
          // still be adjusting the same row.
          auto row = repo->GetByProductAndOutlet(ctx, product, outlet);
          if (!row || !repo->UpdateReorderLevel(ctx, row->ID, 9)) ++failures;
        }
      }
    });
  }
  // The joins must come before the checks, so that the totals are read after the last adjustment.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Quantity(fresh), std::to_string(kThreads * kEach));
  EXPECT_EQ(Quantity(product), std::to_string(kThreads * kEach));
  EXPECT_EQ(Scalar("SELECT reorder_level FROM inventory WHERE product_id = '" + util::ToString(product) + "'"), "9");
}

TEST_F(InventoryRepositoryTest, BulkUpdateIsAllOrNothing) {
  // An empty list is a success, not an error.
  std::vector<Inventory> none;
  EXPECT_TRUE(repo->BulkUpdate(ctx, none));

  auto a = Row(util::NewUUID(), 10), b = Row(util::NewUUID(), 10), c = Row(util::NewUUID(), 10);
  a.Quantity = 4;
  b.Quantity = 5;
  // The failing row is last, so a and b come before it in the list and their changes have to be
  // undone.
  c.Quantity = 666;
  std::vector<Inventory> rows{a, b, c};
  auto st = repo->BulkUpdate(ctx, rows);
  ASSERT_FALSE(st);
  // rfind with position 0 can match at the start only, so this is a prefix test. The message names
  // the product that failed and then gives the underlying cause, whose wording is left open.
  EXPECT_EQ(
      st.error().message().rfind("failed to update inventory for product " + util::ToString(c.ProductID) + ": ", 0), 0u)
      << st.error().message();
  EXPECT_EQ(Quantity(a.ProductID), "10");
  EXPECT_EQ(Quantity(b.ProductID), "10");

  // A row built for a pair without one is inserted; the others get their quantity only.
  ExecSql("UPDATE inventory SET reorder_level = 3 WHERE id = '" + util::ToString(a.ID) + "'");
  Inventory fresh;
  fresh.OutletID = outlet;
  fresh.ProductID = util::NewUUID();
  fresh.Quantity = 2;
  // In memory, a still holds reorder level 0 from its creation, while the table now says 3.
  // Finding 3 afterwards shows that the stale value was not written back.
  rows = {a, fresh};
  ASSERT_TRUE(repo->BulkUpdate(ctx, rows));
  EXPECT_EQ(Quantity(a.ProductID), "4");
  EXPECT_EQ(Scalar("SELECT reorder_level FROM inventory WHERE id = '" + util::ToString(a.ID) + "'"), "3");
  EXPECT_EQ(Quantity(fresh.ProductID), "2");
  // The vector holds a copy of fresh, so the new ID appears in rows[1] and not in fresh.
  EXPECT_FALSE(rows[1].ID.is_nil());
}

TEST_F(InventoryRepositoryTest, BulkOperationsComposeWithTheCallersUnitOfWork) {
  const auto p1 = util::NewUUID(), p2 = util::NewUUID(), p3 = util::NewUUID();
  Row(p1, 10);

  // The unit of work fails after the bulk change: the change goes with it.
  auto st = tm.WithTransaction(ctx, [&](const Context& tx) -> Status {
    // Inside the unit of work p1 goes from 10 to 7 and p2 gets a new row with 5.
    if (auto s = repo->BulkAdjustQuantity(tx, {{p1, -3}, {p2, 5}}, outlet); !s) return s;
    std::vector<Inventory> rows{*repo->GetByProductAndOutletForUpdate(tx, p1, outlet)};
    rows[0].Quantity = 1;
    if (auto s = repo->BulkUpdate(tx, rows); !s) return s;
    // Returning a failure is what makes WithTransaction roll back. Without it p1 would end at 1.
    return Fail("payment refused");
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(Quantity(p1), "10");
  // Empty, not "0": the row created for p2 is gone as well.
  EXPECT_EQ(Quantity(p2), "");

  // The bulk change fails inside a unit of work that goes on: only the bulk
  // change is undone, the work before and after it commits.
  st = tm.WithTransaction(ctx, [&](const Context& tx) -> Status {
    if (auto s = repo->AdjustQuantity(tx, p1, outlet, 1); !s) return Fail(s.error());
    // The p3 entry fails, so the 5 for p2 must vanish too. The callback carries on because it does
    // not return this failure.
    auto bulk = repo->BulkAdjustQuantity(tx, {{p2, 5}, {p3, 666}}, outlet);
    EXPECT_FALSE(bulk);
    std::vector<Inventory> big(2);
    for (auto& r : big) {
      r.OutletID = outlet;
      r.ProductID = p3;
      r.Quantity = 666;
    }
    EXPECT_FALSE(repo->BulkCreate(tx, big));
    // After a failed statement PostgreSQL refuses further work in the transaction until a
    // rollback, at least to a savepoint. This write can succeed only if the bulk calls have
    // already restored the transaction.
    if (auto s = repo->SetQuantity(tx, p3, outlet, 8); !s) return Fail(s.error());
    return Ok();
  });
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(Quantity(p1), "11");
  EXPECT_EQ(Quantity(p2), "");
  EXPECT_EQ(Quantity(p3), "8");
}

TEST_F(InventoryRepositoryTest, BulkCreateInsertsInBatchesAndUndoesThemAll) {
  std::vector<Inventory> rows(250);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].OutletID = outlet;
    rows[i].ProductID = util::NewUUID();
    // Quantities run from 0 to 6, so no row but the chosen one triggers the failure.
    rows[i].Quantity = static_cast<int>(i % 7);
  }
  rows[240].Quantity = 666;  // in the third batch
  EXPECT_FALSE(repo->BulkCreate(ctx, rows));
  // Zero rows means that the two batches before the failing one were undone as well.
  EXPECT_EQ(Scalar("SELECT count(*) FROM inventory"), "0");

  rows[240].Quantity = 1;
  ASSERT_TRUE(repo->BulkCreate(ctx, rows));
  EXPECT_EQ(Scalar("SELECT count(*) FROM inventory"), "250");
  EXPECT_FALSE(rows[0].ID.is_nil());
  // Row 0 has 0 % 7 = 0, so a real zero must come back unchanged after the insert.
  EXPECT_EQ(rows[0].Quantity, 0);
  EXPECT_EQ(rows[0].ReorderLevel, 0);
}

TEST_F(InventoryRepositoryTest, ListsAndStockConditions) {
  const std::string org = util::ToString(util::NewUUID()), cat = util::ToString(util::NewUUID());
  auto product_row = [&](const std::string& name, const std::string& sku, const std::string& category) {
    return util::ParseUUIDOrNil(
        Scalar("INSERT INTO products (organization_id, category_id, sku, name, price) VALUES ('" + org + "', '" +
               category + "', '" + sku + "', '" + name + "', 1) RETURNING id"));
  };
  // Tea shares the word "Latte" with the first product but has its own category and SKU, so a
  // search by name and a filter by category give different results.
  const auto latte = product_row("Latte", "L-1", cat), mocha = product_row("Mocha", "M-1", cat),
             tea = product_row("Latte tea", "T-1", util::ToString(util::NewUUID()));
  // Low stock means a quantity at or below the reorder level: 0 against 0 and 2 against 5 count, 9
  // against 1 does not.
  Row(latte, 0, 0);
  Row(mocha, 2, 5);
  Row(tea, 9, 1);

  // Compares by product name without regard to order. A row whose product was not loaded shows up
  // as "?" and breaks the comparison.
  auto ids = [](const std::vector<Inventory>& rows) {
    std::set<std::string> out;
    for (const auto& r : rows) out.insert(r.Product ? r.Product->Name : "?");
    return out;
  };
  auto low = repo->GetLowStock(ctx, outlet);
  ASSERT_TRUE(low);
  EXPECT_EQ(ids(*low), (std::set<std::string>{"Latte", "Mocha"}));
  auto zero = repo->GetZeroStock(ctx, outlet);
  ASSERT_TRUE(zero);
  EXPECT_EQ(ids(*zero), (std::set<std::string>{"Latte"}));
  EXPECT_TRUE((*zero)[0].IsLowStock());

  auto filter = [&](std::optional<util::UUID> category, std::string search, bool low, bool zero) {
    InventoryFilter f;
    f.outlet_id = outlet;
    f.category_id = category;
    f.search = std::move(search);
    f.low_stock = low;
    f.zero_stock = zero;
    return f;
  };
  InventoryFilter elsewhere;
  elsewhere.outlet_id = util::NewUUID();
  struct Case {
    InventoryFilter filter;
    std::set<std::string> names;
  };
  // Searches ignore case and cover name and SKU: "latte" finds two products until the category
  // narrows it to one, and "t-1" finds the tea by its SKU. An outlet without stock gives an empty
  // page, not an error.
  const std::vector<Case> cases = {
      {filter(std::nullopt, "", false, false), {"Latte", "Mocha", "Latte tea"}},
      {filter(util::ParseUUIDOrNil(cat), "latte", false, false), {"Latte"}},
      {filter(std::nullopt, "", true, false), {"Latte", "Mocha"}},
      {filter(std::nullopt, "", false, true), {"Latte"}},
      {filter(std::nullopt, "t-1", false, false), {"Latte tea"}},
      {elsewhere, {}},
  };
  for (const auto& c : cases) {
    auto page = repo->List(ctx, c.filter, 10, 0);
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_EQ(ids(page->rows), c.names);
    EXPECT_EQ(page->total, static_cast<std::int64_t>(c.names.size()));
    for (const auto& r : page->rows) {
      EXPECT_TRUE(r.Outlet.has_value() == false);  // no outlet row was seeded
      ASSERT_TRUE(r.Product);
    }
    // Count and the total of List must agree for the same filter.
    auto n = repo->Count(ctx, c.filter);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, static_cast<std::int64_t>(c.names.size()));
  }
  // Skipping 2 of 3 rows leaves one on the page, while the total still counts the whole match.
  auto page = repo->List(ctx, filter(std::nullopt, "", false, false), 2, 2);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->total, 3);
}

}  // namespace
}  // namespace pos::testing
