// Split bills end to end: by amount and by items, the balance and statuses,
// whole-cent settling, the same-kind rule, refunded splits in the balance and
// concurrent splits of one order.
#include <map>
#include <random>

#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Requests are built as plain Json, so a test can add or replace one member, such as customer_id
// or payment_method_id, before Split sends it.
class SplitBillTest : public PaymentApiTest {
 protected:
  Json ByAmount(const Json& order, double amount) const {
    return Json{{"order_id", order["id"]}, {"payment_method_id", cash_}, {"type", "AMOUNT"}, {"amount", amount}};
  }
  Json ByItems(const Json& order, Json items) const {
    return Json{{"order_id", order["id"]}, {"payment_method_id", cash_}, {"type", "ITEM"}, {"items", std::move(items)}};
  }
  static Json Units(const Json& item, int qty) { return Json{{"order_item_id", item["id"]}, {"quantity", qty}}; }
  HttpResponse Split(const Json& body) { return Post("/api/v1/orders/split-bill", body, auth_); }
  // For calls that must be refused: it expects status 500 and hands back the first error's cause
  // for the test to compare.
  std::string Cause(const HttpResponse& res) {
    EXPECT_EQ(res.status, 500) << res.body;
    return res.Json()["errors"][0]["cause"].get<std::string>();
  }
  // What the order's payments hold, net of refunds, is within its total.
  void ExpectWithinTotal(const Json& order, const std::string& step) {
    const std::string id = order["id"].get<std::string>();
    // COALESCE turns the sum of an order without payments into 0; otherwise the comparison would
    // be NULL and not true. Without a text cast a true boolean reads as "t".
    EXPECT_EQ(Scalar("SELECT (SELECT COALESCE(sum(amount - refund_amount), 0) FROM payments WHERE order_id = '" + id +
                     "') <= total_amount FROM orders WHERE id = '" + id + "'"),
              "t")
        << step;
  }

  // A split by amount, or a refund of the split made at step `split`; an
  // empty refusal means it is accepted.
  struct Step {
    // The split member is an index into the same list of steps and is read only for refunds:
    // {true, 5000, 1, ""} refunds 5000 of the split made by step 1. Splits leave it at 0.
    bool refund;
    double amount;
    std::size_t split;
    std::string refusal;
  };
  void Run(const Json& order, const std::vector<Step>& steps) {
    // Only accepted splits are kept, under their step index, so a refund that points at a refused
    // or later step makes at() throw.
    std::map<std::size_t, std::string> splits;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto& s = steps[i];
      const std::string step = "step " + std::to_string(i);
      auto res = s.refund ? RefundPayment(splits.at(s.split), s.amount) : Split(ByAmount(order, s.amount));
      if (s.refusal.empty()) {
        const Json d = Data(res);
        if (!s.refund) splits[i] = d["payment_id"].get<std::string>();
      } else {
        EXPECT_EQ(Cause(res), s.refusal) << step;
      }
      // Checked after refused steps too, since a refusal must not leave money behind.
      ExpectWithinTotal(order, step);
    }
  }
};

TEST_F(SplitBillTest, ByAmountUntilSettled) {
  SeedStock(coffee_, 10);
  auto order = NewOrder(Json::array({Item(coffee_, 2)}));  // 22.00 with tax
  auto first = Data(Split(ByAmount(order, 10)));
  EXPECT_EQ(Keys(first), (std::vector<std::string>{"payment_id", "order_id", "customer_id", "type", "amount", "message"}));
  // With no customer named, the answer carries the nil UUID and the message has an empty place
  // where the name would be.
  EXPECT_EQ(first["customer_id"], "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(first["message"], "Successfully split payment by amount 10.00 for customer . Remaining balance: 12.00");
  auto mid = Order(order);
  EXPECT_EQ(mid["payment_status"], "partial");
  EXPECT_EQ(mid["status"], "pending");
  EXPECT_EQ(mid["remaining_amount"], 12);
  EXPECT_EQ(mid["metadata"]["last_split_type"], "AMOUNT");
  EXPECT_EQ(mid["metadata"]["last_split_payment_id"], first["payment_id"]);

  // One cent above the balance is refused, and exactly the balance is accepted next.
  EXPECT_EQ(Cause(Split(ByAmount(order, 12.01))),
            "failed to split bill: split amount 12.01 cannot exceed remaining balance 12.00");
  Data(Split(ByAmount(order, 12)));
  auto done = Order(order);
  EXPECT_EQ(done["payment_status"], "completed");
  EXPECT_EQ(done["status"], "completed");
  EXPECT_EQ(done["remaining_amount"], 0);
  // Each row's total is one more than its own number, and this holds for the settling split as
  // well: 1/2, then 2/3.
  EXPECT_EQ(Scalar("SELECT string_agg(split_number || '/' || split_total || ' ' || split_type, ',' ORDER BY "
                   "split_number) FROM payments"),
            "1/2 AMOUNT,2/3 AMOUNT");
  // The balance is 0, so an amount of 1 would exceed it as well; the fully paid refusal is the one
  // that must be given.
  EXPECT_EQ(Cause(Split(ByAmount(order, 1))), "failed to split bill: cannot split fully paid order");
  // Splits leave stock and the ledger alone.
  EXPECT_EQ(Stock(coffee_), 10);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 0);
}

TEST_F(SplitBillTest, AnExactLastSplitSettlesToTheCent) {
  ExecSql("UPDATE outlets SET tax_rate = 0 WHERE id = '" + mine_.outlet_id + "'");
  auto order = NewOrder(Json::array({Item(tea_, 2)}));
  // Sets the total directly, and without a WHERE because this is the only order. 3.33 + 6.69 is
  // 10.02, but none of these has an exact binary form, so a subtraction in doubles may leave a
  // tiny remainder that must not keep the order open.
  ExecSql("UPDATE orders SET total_amount = 10.02, remaining_amount = 10.02");
  Data(Split(ByAmount(order, 3.33)));
  Data(Split(ByAmount(order, 6.69)));
  EXPECT_EQ(Order(order)["payment_status"], "completed");
}

TEST_F(SplitBillTest, ByItemsPaysUnitsAndSettlesWithTax) {
  // Must come before the order is made, so that the line takes the price of 25.
  ExecSql("UPDATE products SET price = 25 WHERE id = '" + coffee_ + "'");
  auto order = NewOrder(Json::array({Item(coffee_, 1), Item(tea_, 3)}));  // (25 + 15) * 1.1 = 44
  const auto& coffee = order["order_items"][0];
  const auto& tea = order["order_items"][1];
  // Two teas at 5.00 with 10% tax: 2 * 5 * 1.1 = 11.
  auto first = Data(Split(ByItems(order, Json::array({Units(tea, 2)}))));
  EXPECT_EQ(first["amount"], 11);
  EXPECT_EQ(first["items"], (Json::array({Json{{"order_item_id", tea["id"]}, {"amount", 11}}})));
  EXPECT_EQ(Cause(Split(ByItems(order, Json::array({Units(tea, 2)})))),
            "failed to split bill: requested quantity 2 for order item " + tea["id"].get<std::string>() +
                " exceeds available quantity 1 (total: 3, already paid: 2)");
  // An amount of 1 would fit the balance of 33; it is refused only because the order was already
  // split by items.
  EXPECT_EQ(Cause(Split(ByAmount(order, 1))),
            "failed to split bill: order already has ITEM split payments. Subsequent payments must use the same "
            "split type");
  // One item twice in one request is refused.
  EXPECT_EQ(Cause(Split(ByItems(order, Json::array({Units(tea, 1), Units(tea, 1)})))),
            "failed to split bill: order item " + tea["id"].get<std::string>() + " is listed more than once");

  // All units of a 25.00 item at 10% tax, plus the last tea: exactly the rest.
  auto last = Data(Split(ByItems(order, Json::array({Units(coffee, 1), Units(tea, 1)}))));
  // (25 + 5) * 1.1 is 33, which is also 44 - 11. The comparison allows for rounding, as 1.1 is not
  // exact in a double.
  EXPECT_NEAR(last["amount"].get<double>(), 33, 1e-9);
  auto done = Order(order);
  EXPECT_EQ(done["payment_status"], "completed");
  EXPECT_EQ(done["remaining_amount"], 0);
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'paid'"), 2);
  // Two teas in the first split, then one coffee and one tea; the refused requests add no units.
  EXPECT_EQ(Count("SELECT sum(quantity) FROM payment_order_items"), 4);
  // The quantities in the metadata are priced before tax, so the coffee stands at 25 although the
  // payment took 27.50 for it.
  EXPECT_EQ(done["metadata"]["last_split_quantities"][coffee["id"].get<std::string>()],
            (Json{{"quantity", 1}, {"unit_price", 25}, {"total_amount", 25}}));
}

TEST_F(SplitBillTest, CancelledLinesAndOtherOrganizationsAreRefused) {
  auto order = NewOrder(Json::array({Item(tea_, 2), Item(coffee_, 1)}));
  const auto& tea = order["order_items"][0];
  // Cancelled directly in the table, which leaves the coffee line payable and the order open.
  ExecSql("UPDATE order_items SET status = 'cancelled' WHERE id = '" + tea["id"].get<std::string>() + "'");
  EXPECT_EQ(Cause(Split(ByItems(order, Json::array({Units(tea, 1)})))),
            "failed to split bill: order item " + tea["id"].get<std::string>() + " is cancelled and cannot be paid");
  // Each request from here on changes one member of a split that would otherwise fit, so the
  // refusal can be put down to that member.
  Json foreign_method = ByAmount(order, 1);
  foreign_method["payment_method_id"] = theirCash_;
  EXPECT_EQ(Cause(Split(foreign_method)), "failed to split bill: payment method not found: record not found");
  Json foreign_customer = ByAmount(order, 1);
  foreign_customer["customer_id"] =
      Scalar("INSERT INTO customers (organization_id, name, created_at, updated_at) VALUES ('" +
             other_.organization_id + "', 'Them', now(), now()) RETURNING id");
  // Only the beginning is compared, because the text after the colon is left open.
  EXPECT_EQ(Cause(Split(foreign_customer)).rfind(
                "failed to split bill: customer not found or does not belong to the organization: ", 0),
            0u);
  Json foreign_order = ByAmount(order, 1);
  foreign_order["order_id"] = ForeignOrder("pending", "pending");
  EXPECT_EQ(Cause(Split(foreign_order)), "failed to split bill: order not found: record not found");
  // None of the refusals may leave a payment behind, including those found after the order was
  // read.
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 0);
}

TEST_F(SplitBillTest, NamedCustomerAppearsInTheSplit) {
  auto order = NewOrder(Json::array({Item(tea_, 2)}));
  const std::string budi = Scalar("INSERT INTO customers (organization_id, name, created_at, updated_at) VALUES ('" +
                                  mine_.organization_id + "', 'Budi', now(), now()) RETURNING id");
  // One of two teas: 5.50 paid and 5.50 left of 11.00.
  Json body = ByItems(order, Json::array({Units(order["order_items"][0], 1)}));
  body["customer_id"] = budi;
  auto res = Data(Split(body));
  EXPECT_EQ(res["customer_id"], budi);
  EXPECT_EQ(res["message"], "Successfully split payment by items (5.50) for customer Budi. Remaining balance: 5.50");
  EXPECT_EQ(Scalar("SELECT split_description FROM payments"), "Split payment by items for customer: Budi");
}

TEST_F(SplitBillTest, ARefundedSplitStillCountsWhatItKept) {
  const std::string over = "failed to split bill: split amount ";
  const std::string refunded = "failed to refund payment: payment is not completed, cannot refund";
  {
    auto order = BigOrder();
    // The order totals 60000. Of the first split 29000 is kept after the refund, so 31000 is left:
    // 60000 and 31000.01 are refused, and 31000 settles it.
    Run(order, {{false, 30000, 0, ""},
                {true, 1000, 0, ""},
                {false, 60000, 0, over + "60000.00 cannot exceed remaining balance 31000.00"},
                {false, 31000.01, 0, over + "31000.01 cannot exceed remaining balance 31000.00"},
                {false, 31000, 0, ""}});
    auto done = Order(order);
    EXPECT_EQ(done["payment_status"], "completed");
    EXPECT_EQ(done["remaining_amount"], 0);
  }
  {
    auto order = BigOrder();
    // The first split is refunded in full and keeps nothing, so a further refund of 1 is refused.
    // The second keeps 15000, which leaves 45000; paying 40000 of that leaves 5000.
    Run(order, {{false, 20000, 0, ""},
                {false, 20000, 0, ""},
                {true, 20000, 0, ""},
                {true, 1, 0, refunded},
                {true, 5000, 1, ""},
                {false, 45000.01, 0, over + "45000.01 cannot exceed remaining balance 45000.00"},
                {false, 40000, 0, ""}});
    auto partial = Order(order);
    EXPECT_EQ(partial["payment_status"], "partial");
    EXPECT_EQ(partial["remaining_amount"], 5000);
  }
}

TEST_F(SplitBillTest, AnySequenceOfSplitsAndRefundsStaysWithinTheTotal) {
  auto order = BigOrder();
  // The seed is fixed, and the draws use % instead of a library distribution, whose results may
  // differ between implementations, so the walk can be repeated.
  std::mt19937 random(30);
  std::vector<std::pair<std::string, double>> refundable;  // payment id, amount
  for (int i = 0; i < 24 && Order(order)["payment_status"] != "completed"; ++i) {
    const std::string step = "step " + std::to_string(i);
    // Splits when nothing can be refunded, and otherwise about two times in three.
    if (refundable.empty() || random() % 3 != 0) {
      // From 1000 to 25999, which may be more than the balance. Such a split may be refused, and
      // then it is not remembered for a refund.
      const double amount = static_cast<double>(1000 + random() % 25000);
      auto res = Split(ByAmount(order, amount));
      if (res.status == 200) refundable.emplace_back(res.Json()["data"]["payment_id"].get<std::string>(), amount);
    } else {
      const auto pick = random() % refundable.size();
      // Between 1 and the whole amount of the chosen payment, so the refund is neither zero nor
      // more than was paid.
      const double amount = static_cast<double>(1 + random() % static_cast<unsigned>(refundable[pick].second));
      Data(RefundPayment(refundable[pick].first, amount));
      // Each payment is refunded at most once in this walk, which is why the refund above is
      // expected to succeed.
      refundable.erase(refundable.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    ExpectWithinTotal(order, step);
  }
  // Whatever the walk left, a last split of exactly the balance settles the order.
  if (Order(order)["payment_status"] != "completed") {
    // The subtraction is done in SQL with exact decimals, and only its result becomes a double.
    const double left =
        std::stod(Scalar("SELECT 60000 - COALESCE(sum(amount - refund_amount), 0) FROM payments"));
    Data(Split(ByAmount(order, left)));
    EXPECT_EQ(Order(order)["payment_status"], "completed");
  }
  // Holds whether the walk settled the order itself or the last split did.
  EXPECT_EQ(Scalar("SELECT sum(amount - refund_amount) FROM payments"), "60000.00");
}

TEST_F(SplitBillTest, ARefundedItemSplitStillCountsWhatItKept) {
  auto order = BigOrder();
  // The discount brings the total to 50000 while the two items still cost 30000 each. Paying the
  // first and refunding 1000 keeps 29000, so 21000 is left, too little for the second item
  // although none of its units are paid.
  ExecSql("UPDATE orders SET discount_amount = 10000, total_amount = 50000, remaining_amount = 50000");
  const auto& a = order["order_items"][0];
  const auto& b = order["order_items"][1];
  const std::string paid = Data(Split(ByItems(order, Json::array({Units(a, 1)}))))["payment_id"].get<std::string>();
  Data(RefundPayment(paid, 1000));
  EXPECT_EQ(Cause(Split(ByItems(order, Json::array({Units(b, 1)})))),
            "failed to split bill: split amount 30000.00 cannot exceed remaining balance 21000.00");
  ExpectWithinTotal(order, "after the refused split");
}

TEST_F(SplitBillTest, AddedItemsKeepTheRefundedBalance) {
  auto order = BigOrder();
  const std::string paid = Data(Split(ByAmount(order, 30000)))["payment_id"].get<std::string>();
  Data(RefundPayment(paid, 1000));
  auto added = Data(Post("/api/v1/orders/" + order["id"].get<std::string>() + "/add-items",
                         Json{{"order_items", Json::array({Item(Scalar("SELECT product_id FROM order_items LIMIT 1"), 1)})}},
                         auth_));
  // The added unit costs 30000, so the total goes from 60000 to 90000. The payment still counts
  // for the 29000 it kept, which leaves 61000; counting the full 30000 would give 60000.
  EXPECT_EQ(added["updated_order"]["total_amount"], 90000);
  EXPECT_EQ(added["updated_order"]["remaining_amount"], 61000);
}

TEST_F(SplitBillTest, ParallelSplitsNeverTakeMoreThanTheTotal) {
  auto order = NewOrder(Json::array({Item(tea_, 4)}));  // 22.00
  // Eight splits of 5.00 compete for 22.00. Four fit and make 20.00; the 2.00 left is too little
  // for a fifth.
  std::vector<std::pair<std::string, Json>> requests(8, {"/api/v1/orders/split-bill", ByAmount(order, 5)});
  auto statuses = InParallel(requests);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 4);
  EXPECT_EQ(Scalar("SELECT sum(amount) FROM payments"), "20.00");
  // Four payments must have four different numbers, so no two parallel splits may take the same
  // one.
  EXPECT_EQ(Count("SELECT count(DISTINCT split_number) FROM payments"), 4);

  // The order is created once and its request copied six times, so all six compete for the same
  // three units.
  std::vector<std::pair<std::string, Json>> units(6, {"/api/v1/orders/split-bill",
                                                      ByItems(NewOrder(Json::array({Item(tea_, 3)})), Json::array())});
  // The items are filled in afterwards because the line's id exists only once the order is made. A
  // quantity of 3 picks out this line, as the first order's has 4.
  for (auto& u : units) u.second["items"] = Json::array({Json{{"order_item_id", Scalar("SELECT id FROM order_items "
                                                                                         "WHERE quantity = 3")},
                                                              {"quantity", 1}}});
  statuses = InParallel(units);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 3);
  // The first order was split by amount, so these units come from the second order alone.
  EXPECT_EQ(Count("SELECT sum(poi.quantity) FROM payment_order_items poi"), 3);
}

}  // namespace
}  // namespace pos::testing::api
