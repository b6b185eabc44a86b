// Order rows, items and the per-outlet monthly numbering against the real database.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "internal/db/transaction.hpp"
#include "internal/repository/order_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using entities::Order;
using entities::OrderItem;

// The orders and items made here use random organization, outlet, user and product IDs with no
// matching rows, so tests stay independent and need no further seeding.
class OrderRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    orders = repository::NewOrderRepositoryImpl(pool);
    items = repository::NewOrderItemRepositoryImpl(pool);
  }

  // Amounts are consistent, 20 + 2 = 22. An empty number is allowed and makes Create choose one,
  // so pass a text wherever the number matters.
  Order MakeOrder(const util::UUID& org, const util::UUID& outlet, std::string number) {
    Order o;
    o.OrganizationID = org;
    o.OutletID = outlet;
    o.UserID = util::NewUUID();
    o.OrderNumber = std::move(number);
    o.OrderType = "dine_in";
    o.Subtotal = 20;
    o.TaxAmount = 2;
    o.TotalAmount = 22;
    auto st = orders->Create(ctx, o);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return o;
  }

  // The line total comes from quantity times price, and the cost is fixed at 4 a unit: 5 units at
  // 10 give a price of 50 and a cost of 20. The void test relies on these figures.
  OrderItem MakeItem(const util::UUID& order, std::int64_t qty, double price) {
    OrderItem it;
    it.OrderID = order;
    it.ProductID = util::NewUUID();
    it.Quantity = qty;
    it.UnitPrice = price;
    it.CalculateTotalPrice();
    it.UnitCost = 4;
    it.TotalCost = 4.0 * static_cast<double>(qty);
    auto st = items->Create(ctx, it);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return it;
  }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::OrderRepositoryImpl> orders;
  std::shared_ptr<repository::OrderItemRepositoryImpl> items;
};

// Formats a number with sequence 0 and keeps the first 11 characters: 4 for "ORD/", 6 for year and
// month, 1 for the slash. The month is the local one, as a UTC month could differ near a month's
// end.
std::string ThisMonthPrefix() {
  const auto p = LocalYearMonth(Now());
  return entities::FormatOrderNumber(p.year, p.month, 0).substr(0, 11);  // "ORD/YYYYMM/"
}

TEST_F(OrderRepositoryTest, NumbersCountPerOutletAndMonth) {
  const auto org = util::NewUUID(), a = util::NewUUID(), b = util::NewUUID();
  const auto prefix = ThisMonthPrefix();
  // Last month's row does not carry over.
  const auto now = LocalYearMonth(Now());
  // In January the previous month is December of the year before, so both parts have to change
  // together.
  const int last_year = now.month == 1 ? now.year - 1 : now.year, last_month = now.month == 1 ? 12 : now.month - 1;
  // Had the old counter carried over, the first number below would end in 000042 and not 000001.
  ExecSql("INSERT INTO order_sequences (organization_id, outlet_id, year, month, sequence_number) VALUES ('" +
          util::ToString(org) + "', '" + util::ToString(a) + "', " + std::to_string(last_year) + ", " +
          std::to_string(last_month) + ", 41)");

  auto first = orders->GetNextOrderNumber(ctx, org, a);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(*first, prefix + "000001");
  EXPECT_EQ(*orders->GetNextOrderNumber(ctx, org, a), prefix + "000002");
  // Outlet b starts at 1 although a has reached 2 in the same organization.
  EXPECT_EQ(*orders->GetNextOrderNumber(ctx, org, b), prefix + "000001");

  // Both outlets may hold the same text; within one outlet it is unique.
  MakeOrder(org, a, *first);
  MakeOrder(org, b, *first);
  // The user and order type differ from the first order, so the repeated outlet and number are
  // what cause the rejection.
  Order dup;
  dup.OrganizationID = org;
  dup.OutletID = a;
  dup.UserID = util::NewUUID();
  dup.OrderNumber = *first;
  dup.OrderType = "takeout";
  auto st = orders->Create(ctx, dup);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().is(ErrorKind::UniqueViolation));
}

TEST_F(OrderRepositoryTest, ParallelNumberingNeverRepeats) {
  const auto org = util::NewUUID(), outlet = util::NewUUID();
  constexpr int kThreads = 8, kEach = 10;
  // One slot for each thread, sized before the threads start, so that they never write to the same
  // vector and need no lock.
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; ++t) {
    ts.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto n = orders->GetNextOrderNumber(appcontext::Context(), org, outlet);
        // A failure is kept as text instead of being asserted in the thread. It sorts after
        // "ORD/", so it would show up as the last element below.
        got[t].push_back(n ? *n : "failed: " + n.error().message());
      }
    });
  }
  for (auto& t : ts) t.join();
  std::set<std::string> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*all.begin(), ThisMonthPrefix() + "000001");
  // Zero padding makes text order equal number order. With 80 distinct values from 000001 to
  // 000080, there are neither repeats nor gaps.
  EXPECT_EQ(*all.rbegin(), ThisMonthPrefix() + "000080");
}

TEST_F(OrderRepositoryTest, NumberingInsideAUnitOfWorkRollsBackWithIt) {
  const auto org = util::NewUUID(), outlet = util::NewUUID();
  db::TxManager tm(pool);
  // The number taken here must be drawn with tx; with the outer ctx the counter would move outside
  // the unit of work and keep its step.
  auto st = tm.WithTransaction(ctx, [&](const appcontext::Context& tx) -> Status {
    auto n = orders->GetNextOrderNumber(tx, org, outlet);
    if (!n) return Fail(n.error());
    return Fail("later step failed");
  });
  ASSERT_FALSE(st);
  // The counter went back with the failed work, so 000001 is handed out again and no gap remains.
  EXPECT_EQ(*orders->GetNextOrderNumber(ctx, org, outlet), ThisMonthPrefix() + "000001");
}

TEST_F(OrderRepositoryTest, CreationDefaultsAndFallbackNumber) {
  // Cut down to whole seconds, because the fallback number holds whole seconds and would otherwise
  // compare as earlier than the start.
  const auto before = std::chrono::floor<std::chrono::seconds>(Now()).time_since_epoch().count();
  auto o = MakeOrder(util::NewUUID(), util::NewUUID(), "");
  EXPECT_EQ(o.ID.version(), boost::uuids::uuid::version_random_number_based);
  ASSERT_TRUE(o.OrderNumber.starts_with("ORD/"));
  // What follows the four characters "ORD/" is a count of seconds since the epoch, not a month and
  // a sequence. The upper bound leaves 5 seconds for a slow database.
  const auto secs = std::stoll(o.OrderNumber.substr(4));
  EXPECT_GE(secs, before);
  EXPECT_LE(secs, before + 5);
  EXPECT_EQ(o.Status, "pending");
  EXPECT_EQ(o.PaymentStatus, "pending");
  EXPECT_FALSE(o.IsVoid);
  // Metadata defaults to an empty JSON object, not to a JSON null.
  EXPECT_EQ(o.Metadata.value, db::Json::object());
  EXPECT_TRUE(o.CanBeModified());
  EXPECT_TRUE(o.CanBeCancelled());

  auto it = MakeItem(o.ID, 2, 12.5);
  EXPECT_EQ(it.Status, "pending");
  EXPECT_TRUE(it.Modifiers.items.empty());
  EXPECT_EQ(it.TotalPrice, 25);

  // A NULL column must read back as an empty list, so callers can loop over the modifiers without
  // a separate check.
  ExecSql("UPDATE order_items SET modifiers = NULL WHERE id = '" + util::ToString(it.ID) + "'");
  auto back = items->GetByID(ctx, it.ID);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->Modifiers.items.empty());

  // Scan accepts JSON text but rejects an integer with an error value; the message is compared
  // word for word.
  auto other = entities::Modifiers::Scan(std::int64_t{3});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "type assertion to []byte failed");
  auto list = entities::Modifiers::Scan(std::string(R"([{"size":"L"},{"extra":["ice"]}])"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->items.size(), 2u);
  EXPECT_EQ(list->items[1]["extra"][0], "ice");
}

TEST_F(OrderRepositoryTest, RefundsAddUpAndVoidsSplitTheLine) {
  auto o = MakeOrder(util::NewUUID(), util::NewUUID(), "R1");
  const auto user = util::NewUUID();

  auto three = MakeItem(o.ID, 3, 10);
  // One of 3 units is refunded, so the line is partly refunded.
  ASSERT_TRUE(items->RefundOrderItem(ctx, three.ID, 1, 10, "first", user));
  auto after1 = items->GetByID(ctx, three.ID);
  EXPECT_TRUE(after1->IsPartiallyRefunded);
  EXPECT_FALSE(after1->IsFullyRefunded);
  // Refunds accumulate: 1 + 2 = 3 units and 10 + 20 = 30 in money. Reaching the line's quantity
  // swaps the partial mark for the full one; both are never set together here.
  ASSERT_TRUE(items->RefundOrderItem(ctx, three.ID, 2, 20, "second", user));
  auto after2 = items->GetByID(ctx, three.ID);
  EXPECT_EQ(after2->RefundQuantity, 3);
  EXPECT_EQ(after2->RefundAmount, 30);
  EXPECT_FALSE(after2->IsPartiallyRefunded);
  EXPECT_TRUE(after2->IsFullyRefunded);
  // The reason is replaced, not joined, and a refund leaves the status alone, unlike a void.
  EXPECT_EQ(after2->RefundReason, "second");
  EXPECT_EQ(after2->Status, "pending");
  EXPECT_TRUE(items->RefundOrderItem(ctx, util::NewUUID(), 1, 1, "x", user).error().is(ErrRecordNotFound()));

  auto five = MakeItem(o.ID, 5, 10);
  // Voiding 2 of 5 units splits the line: the original row keeps 3, and a new row takes the 2
  // voided ones.
  ASSERT_TRUE(items->VoidOrderItem(ctx, five.ID, 2, "spilled", user));
  auto rows = items->GetByOrderID(ctx, o.ID);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  const OrderItem* kept = nullptr;
  const OrderItem* voided = nullptr;
  // The split-off row has a new ID, so it is found by ruling out the two known ones. The pointers
  // refer into rows, which must not change while they are used.
  for (const auto& r : *rows) {
    if (r.ID == five.ID) kept = &r;
    if (r.ID != five.ID && r.ID != three.ID) voided = &r;
  }
  ASSERT_TRUE(kept && voided);
  EXPECT_EQ(kept->Quantity, 3);
  EXPECT_EQ(kept->TotalPrice, 30);
  // Price and cost are both worked out again for the 3 units left: 3 * 10 = 30 and 3 * 4 = 12.
  EXPECT_EQ(kept->TotalCost, 12);
  EXPECT_EQ(kept->Status, "pending");
  EXPECT_EQ(voided->Quantity, 2);
  EXPECT_EQ(voided->RefundQuantity, 2);
  EXPECT_EQ(voided->RefundAmount, 20);
  EXPECT_TRUE(voided->IsFullyRefunded);
  EXPECT_EQ(voided->Status, "cancelled");

  // Voiding the whole remaining quantity needs no split: the row itself is cancelled, keeps its
  // quantity of 3, and the order still has three lines.
  ASSERT_TRUE(items->VoidOrderItem(ctx, five.ID, 3, "all", user));
  auto whole = items->GetByID(ctx, five.ID);
  EXPECT_EQ(whole->Status, "cancelled");
  EXPECT_EQ(whole->RefundQuantity, 3);
  EXPECT_EQ(whole->Quantity, 3);
  EXPECT_EQ(items->GetByOrderID(ctx, o.ID)->size(), 3u);
}

TEST_F(OrderRepositoryTest, ListFiltersAndLoadsItems) {
  const auto org = util::NewUUID(), other = util::NewUUID(), outlet = util::NewUUID();
  auto a = MakeOrder(org, outlet, "ORD/202503/000001");
  auto b = MakeOrder(org, outlet, "ORD/202503/000002");
  // Same number in another organization, so a list that ignored the organization filter would
  // return one order too many.
  MakeOrder(other, util::NewUUID(), "ORD/202503/000001");
  MakeItem(a.ID, 1, 5);
  MakeItem(a.ID, 2, 5);
  // Ages and voids the first order, which lets one pair of rows serve the sorting, void and date
  // cases.
  ExecSql("UPDATE orders SET created_at = '2025-03-01 10:00:00', is_void = true WHERE id = '" +
          util::ToString(a.ID) + "'");

  // Expected IDs are listed in order, so sorting is tested too. In the last case the underscore
  // stands for any one character, as in SQL LIKE: "0_2" matches "002" at the end of the second
  // number.
  struct Case {
    std::string name;
    repository::OrderFilters filters;
    std::vector<util::UUID> want;
  } cases[] = {
      {"organization, newest first", {{"organization_id", db::ToParam(org)}}, {b.ID, a.ID}},
      {"void mark", {{"organization_id", db::ToParam(org)}, {"is_void", db::ToParam(false)}}, {b.ID}},
      {"date bounds", {{"organization_id", db::ToParam(org)}, {"date_to", db::ToParam(Now() - std::chrono::hours(24))}},
       {a.ID}},
      {"search is a pattern", {{"organization_id", db::ToParam(org)}, {"search", db::ToParam("0_2")}}, {b.ID}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto page = orders->List(ctx, k.filters, 10, 0);
    ASSERT_TRUE(page) << page.error().message();
    EXPECT_EQ(page->total, static_cast<std::int64_t>(k.want.size()));
    ASSERT_EQ(page->rows.size(), k.want.size());
    for (std::size_t i = 0; i < k.want.size(); ++i) EXPECT_EQ(page->rows[i].ID, k.want[i]);
  }
  // Skipping the newest order leaves the older one, which must arrive with its two items loaded,
  // while the total still says 2.
  auto page = orders->List(ctx, {{"organization_id", db::ToParam(org)}}, 1, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->total, 2);
  ASSERT_EQ(page->rows.size(), 1u);
  EXPECT_EQ(page->rows[0].OrderItems.size(), 2u);
  // Filter keys name columns, so a key that is not a known one makes List fail instead of being
  // ignored.
  EXPECT_FALSE(orders->List(ctx, {{"1=1) OR (true", db::ToParam("x")}}, 10, 0));
}

TEST_F(OrderRepositoryTest, LockNeedsAUnitOfWorkAndHoldsTheRow) {
  auto o = MakeOrder(util::NewUUID(), util::NewUUID(), "L1");
  // A row lock lasts until its transaction ends, so outside a unit of work the call is refused.
  EXPECT_FALSE(orders->LockByID(ctx, o.ID));
  db::TxManager tm(pool);
  std::atomic<bool> second_done{false};
  // Declared outside the callback because the thread has to outlive it: the thread waits for the
  // lock, and joining it before the commit would block forever.
  std::thread other;
  auto st = tm.WithTransaction(ctx, [&](const appcontext::Context& tx) -> Status {
    auto locked = orders->LockByID(tx, o.ID);
    if (!locked) return Fail(locked.error());
    // A fresh context puts this update outside the unit of work. With tx it would run in the
    // transaction that holds the lock and would not wait.
    other = std::thread([&] {
      (void)orders->UpdateColumns(appcontext::Context(), o.ID, {{"discount_amount", db::ToParam(1.0)}});
      second_done = true;
    });
    // Gives the other thread time to reach the locked row; a shorter pause could pass without
    // proving that it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(second_done.load());  // waits for the lock
    return orders->UpdateColumns(tx, o.ID, {{"subtotal", db::ToParam(30.0)}});
  });
  // The commit has released the lock, so the second update can finish. It must be finished before
  // the row is read.
  other.join();
  ASSERT_TRUE(st) << st.error().message();
  auto got = orders->GetByID(ctx, o.ID);
  // Each update writes just the columns it names, so the later discount does not put the old
  // subtotal of 20 back.
  EXPECT_EQ(got->Subtotal, 30);
  EXPECT_EQ(got->DiscountAmount, 1);
  // The ID is unknown, yet the error is about the unit of work: that check comes before the
  // lookup.
  EXPECT_TRUE(orders->LockByID(ctx, util::NewUUID()).error().message() == "locking an order needs a unit of work");
}

TEST_F(OrderRepositoryTest, OutletLookupWithItsOrders) {
  auto outlets = repository::NewOutletRepositoryImpl(pool);
  entities::Outlet outlet;
  outlet.OrganizationID = util::NewUUID();
  outlet.Name = "Main";
  ASSERT_TRUE(outlets->Create(ctx, outlet));
  MakeOrder(outlet.OrganizationID, outlet.ID, "O1");
  MakeOrder(outlet.OrganizationID, outlet.ID, "O2");
  // Belongs to another outlet of the same organization, so the count of 2 shows that orders are
  // matched by outlet.
  MakeOrder(outlet.OrganizationID, util::NewUUID(), "O3");
  auto got = outlets->GetWithOrders(ctx, outlet.ID);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->Orders.size(), 2u);
  EXPECT_TRUE(outlets->GetWithOrders(ctx, util::NewUUID()).error().is(ErrRecordNotFound()));
}

}  // namespace
}  // namespace pos::testing
