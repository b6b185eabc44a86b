// Settling payments end to end: the payment, the order's statuses, stock never
// below zero, the ledger, one unit of work under the order lock; payment refunds.
#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

using PaymentTest = PaymentApiTest;

// Passed to Failure as its second argument: the handler name that the expected error body has to
// carry along with its code and cause.
constexpr const char* kPay = "OrderHandler::CreatePayment";
constexpr const char* kRefund = "OrderHandler::RefundPayment";

// One order runs through the whole settlement, with lines chosen for different stock cases: coffee
// with 3 on hand and 5 sold, tea with no stock row, and a second coffee line that finds the row
// already empty. The answer, the order, the stock and the movements are then checked in turn, so a
// failure shows which part of the settlement went wrong.
TEST_F(PaymentTest, PaymentSettlesTheOrderLowersStockAndWritesTheLedger) {
  SeedStock(coffee_, 3);
  auto order = NewOrder(Json::array({Item(coffee_, 5), Item(tea_, 2), Item(coffee_, 1, large_)}));
  // Taken before the payment, to compare with remaining_amount afterwards.
  const double total = order["total_amount"].get<double>();

  Json body = PaymentBody(order, 1);  // any amount above 0 settles the order
  body["transaction_id"] = "T-1";
  body["split_type"] = "ITEM";  // not carried: settling payments have none
  body["metadata"] = Json{{"till", 2}};
  auto res = Pay(body);
  auto p = Data(res);
  EXPECT_EQ(Keys(p), (std::vector<std::string>{"id", "order_id", "payment_method_id", "payment_method_name",
                                               "payment_method_type", "amount", "status", "transaction_id",
                                               "split_number", "split_total", "refund_amount", "metadata",
                                               "created_at", "updated_at"}));
  EXPECT_EQ(p["payment_method_name"], "Cash");
  EXPECT_EQ(p["payment_method_type"], "cash");
  EXPECT_EQ(p["amount"], 1);
  EXPECT_EQ(p["status"], "completed");
  EXPECT_EQ(p["split_number"], 1);
  EXPECT_EQ(p["split_total"], 1);
  EXPECT_EQ(p["metadata"], (Json{{"till", 2}}));

  // The order is read again because the JSON in order still shows it as it was created.
  auto after = Order(order);
  EXPECT_EQ(after["status"], "completed");
  EXPECT_EQ(after["payment_status"], "completed");
  EXPECT_EQ(after["remaining_amount"], total);  // left as it was

  // 3 on hand less 5 and 1 sold would be -3; the row stops at 0 and the payment still goes
  // through.
  EXPECT_EQ(Stock(coffee_), 0);
  EXPECT_EQ(Stock(tea_), 0);  // a row made for the pair
  EXPECT_EQ(Count("SELECT count(*) FROM inventory WHERE product_id = '" + tea_ + "'"), 1);

  const std::string pid = p["id"].get<std::string>();
  // A connection of the test's own, apart from the server's, so the query sees what the payment
  // has committed.
  pqxx::connection c(TestDatabase().DSN());
  pqxx::nontransaction tx(c);
  // The casts to float8 let the numeric columns be read as double. The order item's id sits in the
  // metadata and ties a movement to its line; the two coffee lines share a product, so item_id
  // could not tell them apart.
  auto moves = tx.exec(
      "SELECT item_id, item_type, movement_type, quantity::float8, previous_quantity::float8, new_quantity::float8, "
      "unit_cost::float8, total_cost::float8, reference_type, reference_id, order_id, payment_id, reason, notes, "
      "metadata->>'order_item_id' FROM inventory_movements ORDER BY created_at, quantity");
  // One movement for each order line, not for each product: coffee has two.
  ASSERT_EQ(moves.size(), 3u);
  std::map<std::string, std::vector<double>> by_item;  // order item -> quantity, previous, new
  for (const auto& m : moves) {
    EXPECT_EQ(m[1].as<std::string>(), "PRODUCT");
    EXPECT_EQ(m[2].as<std::string>(), "sale");
    EXPECT_EQ(m[8].as<std::string>(), "payment");
    EXPECT_EQ(m[9].as<std::string>(), pid);
    EXPECT_EQ(m[10].as<std::string>(), order["id"].get<std::string>());
    EXPECT_EQ(m[11].as<std::string>(), pid);
    EXPECT_EQ(m[12].as<std::string>(), "Sale from order payment");
    EXPECT_EQ(m[13].as<std::string>(), "Order: " + order["order_number"].get<std::string>() + ", Payment: " + pid);
    // The fourth number is column 7, the total cost. Keying by order item keeps the checks below
    // independent of the order in which the rows were written.
    by_item[m[14].as<std::string>()] = {m[3].as<double>(), m[4].as<double>(), m[5].as<double>(), m[7].as<double>()};
  }
  // The vectors read quantity, previous, new, total cost. The first line sold 5 while 3 were on
  // hand, so the movement records 5 as previous and 5 - 5 = 0 holds; its cost is 5 units at 4,
  // which makes 20.
  const auto& items = order["order_items"];
  // 5 of 3 in stock: empty, and the movement still adds up.
  EXPECT_EQ(by_item[items[0]["id"].get<std::string>()], (std::vector<double>{-5, 5, 0, 20}));
  // Tea had no row, which counts as 0 on hand, so previous is raised to the 2 sold.
  EXPECT_EQ(by_item[items[1]["id"].get<std::string>()], (std::vector<double>{-2, 2, 0, 2}));
  // The row is empty by this line, so previous is raised to the 1 sold.
  EXPECT_EQ(by_item[items[2]["id"].get<std::string>()], (std::vector<double>{-1, 1, 0, 4}));

  // The first payment was for 1, yet the order counts as fully paid. A second attempt is refused
  // and adds neither a payment nor a movement.
  EXPECT_EQ(Pay(PaymentBody(order, 1)).Json(),
            Failure("internal_error", kPay, "failed to create payment: order is already fully paid"));
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 3);
}

// The plain and the large coffee draw on one inventory row in turn: 10 - 2 = 8, then 8 - 3 = 5.
// The cancelled line of 4 is left out; had it been sold too, the stock would end at 1.
TEST_F(PaymentTest, TwoLinesOfOneProductShareItsRowAndCancelledLinesAreNotSold) {
  SeedStock(coffee_, 10);
  auto order = NewOrder(Json::array({Item(coffee_, 2), Item(coffee_, 3, large_), Item(coffee_, 4)}));
  // Cancelled straight in the table once the order exists, so the order still has three lines when
  // the payment reads them.
  ExecSql("UPDATE order_items SET status = 'cancelled' WHERE id = '" +
          order["order_items"][2]["id"].get<std::string>() + "'");
  Data(Pay(PaymentBody(order, 50)));
  EXPECT_EQ(Stock(coffee_), 5);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory WHERE product_id = '" + coffee_ + "'"), 1);
  // Sorting by previous_quantity gives a fixed string whatever the insert order. If both lines had
  // started from the stock of 10, it would read 10>8,10>7.
  EXPECT_EQ(Scalar("SELECT string_agg(previous_quantity::int || '>' || new_quantity::int, ',' ORDER BY "
                   "previous_quantity DESC) FROM inventory_movements"),
            "10>8,8>5");
}

// Deleting the lines leaves an order with nothing to sell. Settling it must still finish, and must
// not create the inventory row that a tea line would bring.
TEST_F(PaymentTest, OrderWithoutItemsIsSettledWithoutMovements) {
  auto order = NewOrder(Json::array({Item(tea_, 1)}));
  ExecSql("DELETE FROM order_items");
  Data(Pay(PaymentBody(order, 5)));
  EXPECT_EQ(Count("SELECT count(*) FROM inventory"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 0);
  EXPECT_EQ(Order(order)["payment_status"], "completed");
}

// The cases share one database and the counts come after the loop, so a single refused request
// that left something behind fails the test.
TEST_F(PaymentTest, RefusalsChangeNothing) {
  SeedStock(coffee_, 5);
  auto order = NewOrder(Json::array({Item(coffee_, 1)}));
  auto voided = NewOrder(Json::array({Item(coffee_, 1)}));
  ExecSql("UPDATE orders SET is_void = true, status = 'cancelled' WHERE id = '" + voided["id"].get<std::string>() + "'");
  const std::string theirs = ForeignOrder("pending", "pending");
  const std::string item = order["order_items"][0]["id"].get<std::string>();

  struct Case {
    std::string name;
    Json body;
    std::string code;
    std::string cause;
  };
  // Takes the body by value, so each case changes one field of a copy and base stays intact for
  // the next.
  auto with = [&](Json b, const std::string& key, Json v) {
    b[key] = std::move(v);
    return b;
  };
  const Json base = PaymentBody(order, 11);
  // Another organization's order gets the same cause as an id that names no row, so the answer
  // does not reveal that it exists. The amount 0 fails the required tag because that check treats
  // a zero value as absent. The item of 10.99 misses the payment of 11 by one cent.
  std::vector<Case> cases = {
      {"voided", PaymentBody(voided, 11), "internal_error",
       "failed to create payment: cannot process payment for voided order"},
      {"other organization's order", with(base, "order_id", theirs), "internal_error",
       "failed to create payment: order not found: record not found"},
      {"missing order", with(base, "order_id", Scalar("SELECT gen_random_uuid()")), "internal_error",
       "failed to create payment: order not found: record not found"},
      {"other organization's method", with(base, "payment_method_id", theirCash_), "internal_error",
       "failed to create payment: payment method not found: record not found"},
      {"items not adding up", with(base, "payment_order_items", Json::array({Json{{"order_item_id", item}, {"amount", 10.99}}})),
       "internal_error", "validation error: sum of payment item amounts must equal total payment amount"},
      {"zero amount", with(base, "amount", 0), "validation_failed",
       "Key: 'CreatePaymentRequest.Amount' Error:Field validation for 'Amount' failed on the 'required' tag"},
      {"item without id",
       with(base, "payment_order_items", Json::array({Json{{"amount", 11}}})), "validation_failed",
       "Key: 'CreatePaymentRequest.PaymentOrderItems[0].OrderItemID' Error:Field validation for 'OrderItemID' failed "
       "on the 'required' tag"},
      {"unreadable body", Json("x"), "invalid_request", ""},
  };
  for (const auto& c : cases) {
    auto res = Pay(c.body);
    // Bad input answers 500 as well, so the cases are told apart by code and cause, not by HTTP
    // status.
    EXPECT_EQ(res.status, 500) << c.name;
    auto j = res.Json();
    EXPECT_EQ(j["errors"][0]["code"], c.code) << c.name << ": " << res.body;
    // An empty cause in the table means that its text is not compared.
    if (!c.cause.empty()) {
      EXPECT_EQ(j["errors"][0]["cause"], c.cause) << c.name;
    }
  }
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 0);
  EXPECT_EQ(Stock(coffee_), 5);
  // Counted over all orders, so the voided and the foreign one are covered too.
  EXPECT_EQ(Count("SELECT count(*) FROM orders WHERE payment_status <> 'pending'"), 0);
}

// 3.33 + 6.69 is 10.02 on paper, but none of these numbers has an exact binary form, so a plain
// comparison of doubles could refuse a correct split.
TEST_F(PaymentTest, PaymentItemsAddingUpToTheCentAreAccepted) {
  auto order = NewOrder(Json::array({Item(tea_, 1), Item(tea_, 1)}));
  // The items have to match the payment's amount, not the order's total: two teas come to 11.00
  // while this payment is 10.02.
  Json body = PaymentBody(order, 10.02);
  body["payment_order_items"] = Json::array({Json{{"order_item_id", order["order_items"][0]["id"]}, {"amount", 3.33}},
                                             Json{{"order_item_id", order["order_items"][1]["id"]}, {"amount", 6.69}}});
  auto p = Data(Pay(body));
  EXPECT_FALSE(p.contains("payment_order_items"));  // checked, not stored
  EXPECT_EQ(Count("SELECT count(*) FROM payment_order_items"), 0);
}

// A failure late in the unit of work leaves no payment, status, stock or movement.
TEST_F(PaymentTest, FailureInsideTheUnitOfWorkLeavesNothing) {
  SeedStock(coffee_, 5);
  auto order = NewOrder(Json::array({Item(coffee_, 2), Item(tea_, 1)}));
  // NOT VALID skips the rows already stored but still applies to new ones, so the insert of the
  // sale movements is what fails.
  ExecSql("ALTER TABLE inventory_movements ADD CONSTRAINT fail_sales CHECK (movement_type <> 'sale') NOT VALID");
  auto res = Pay(PaymentBody(order, 30));
  // Dropped before the checks, because the order is paid again at the end and that needs sale
  // movements to be accepted.
  ExecSql("ALTER TABLE inventory_movements DROP CONSTRAINT fail_sales");
  EXPECT_EQ(res.status, 500);
  // The nested prefixes prove that the movement insert failed and not some other step. The text
  // after them is the database's own, so it is not compared.
  EXPECT_NE(res.Json()["errors"][0]["cause"].get<std::string>().find(
                "failed to create payment: failed to process inventory adjustments: failed to bulk create inventory "
                "movements: "),
            std::string::npos)
      << res.body;
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory"), 1);  // no row for tea
  EXPECT_EQ(Stock(coffee_), 5);
  auto after = Order(order);
  EXPECT_EQ(after["status"], "pending");
  EXPECT_EQ(after["payment_status"], "pending");
  Data(Pay(PaymentBody(order, 30)));  // and the order can still be paid
  // 5 - 2 = 3: the failed attempt took nothing and the second took the two coffees once.
  EXPECT_EQ(Stock(coffee_), 3);
}

// The payments compete for one order. Whichever gets the order first settles it, and the other
// seven must then find it paid and be refused.
TEST_F(PaymentTest, ParallelPaymentsOfOneOrderSucceedOnceAndLowerStockOnce) {
  SeedStock(coffee_, 20);
  auto order = NewOrder(Json::array({Item(coffee_, 3)}));
  std::vector<std::pair<std::string, Json>> requests(8, {"/api/v1/payments", PaymentBody(order, 33)});
  auto statuses = InParallel(requests);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM payments"), 1);
  // 20 - 3 = 17. Two payments that both saw the order as unpaid would have left 14.
  EXPECT_EQ(Stock(coffee_), 17);
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements"), 1);
}

// Different orders do not wait for each other on an order lock, so here the inventory rows are
// what the payments contend for.
TEST_F(PaymentTest, ParallelPaymentsOfOrdersSharingProductsAllCount) {
  SeedStock(coffee_, 100);
  SeedStock(tea_, 100);
  std::vector<std::pair<std::string, Json>> requests;
  for (int i = 0; i < 8; ++i) {
    // Opposite line orders: the rows are still locked in one order.
    auto items = i % 2 ? Json::array({Item(coffee_, 2), Item(tea_, 1)}) : Json::array({Item(tea_, 1), Item(coffee_, 2)});
    // The orders are made one after another; the payments are what runs in parallel.
    requests.emplace_back("/api/v1/payments", PaymentBody(NewOrder(items), 25));
  }
  auto statuses = InParallel(requests);
  // Payments that locked coffee and tea in opposite orders could deadlock, and the database would
  // abort one of them, which would show here as fewer than 8.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 8);
  // 100 - 8 * 2 = 84 for coffee and 100 - 8 * 1 = 92 for tea. Coffee's previous quantities run
  // 100, 98 and so on down to 86; a lost update would repeat one of them.
  EXPECT_EQ(Stock(coffee_), 84);
  EXPECT_EQ(Stock(tea_), 92);
  // Each sale movement starts where another ended.
  EXPECT_EQ(Count("SELECT count(DISTINCT previous_quantity) FROM inventory_movements WHERE item_id = '" + coffee_ + "'"),
            8);
}

// Payment, split bill and void each end by freeing the table. TableState gives the table's status,
// an amount and the order it holds, with a dash for none.
TEST_F(PaymentTest, SettlingFlowsFreeTheOrdersTable) {
  // Filled in by SeatedOrder, which returns the table's id.
  Json paid, split, voided;
  const std::string t1 = SeatedOrder(Json::array({Item(tea_, 2)}), paid);
  Data(Pay(PaymentBody(paid, 1)));
  EXPECT_EQ(TableState(t1), "available 11.00 -");  // the order's total, whatever was paid

  const std::string t2 = SeatedOrder(Json::array({Item(tea_, 2)}), split);
  // Half of the 11.00 total. The same body is sent twice: the first leaves 5.50 owed and the table
  // occupied, the second completes the sum and frees it.
  Json half{{"order_id", split["id"]}, {"payment_method_id", cash_}, {"type", "AMOUNT"}, {"amount", 5.5}};
  Data(Post("/api/v1/orders/split-bill", half, auth_));
  EXPECT_EQ(TableState(t2), "occupied 0.00 " + split["id"].get<std::string>());  // money still owed
  Data(Post("/api/v1/orders/split-bill", half, auth_));
  EXPECT_EQ(TableState(t2), "available 11.00 -");

  // One of the two teas is voided, so a tea and a coffee remain on the order, yet the table is
  // given up and its amount stays 0.00.
  const std::string t3 = SeatedOrder(Json::array({Item(tea_, 2), Item(coffee_, 1)}), voided);
  Data(Post("/api/v1/orders/void",
            Json{{"order_id", voided["id"]}, {"reason", "x"}, {"type", "ITEM"},
                 {"items", Json::array({Json{{"order_item_id", voided["order_items"][0]["id"]}, {"quantity", 1}}})}},
            auth_));
  EXPECT_EQ(TableState(t3), "available 0.00 -");  // even with items left
}

// --- payment refunds ---------------------------------------------------------

class PaymentRefundTest : public PaymentApiTest {
 protected:
  // A paid order; its payment's id.
  std::string PaidOrder(double amount) {
    order_ = NewOrder(Json::array({Item(coffee_, 1)}));
    return Data(Pay(PaymentBody(order_, amount)))["id"].get<std::string>();
  }
  HttpResponse Refund(const std::string& payment, Json body, const Headers& h) {
    return Post("/api/v1/payments/" + payment + "/refund", body, h);
  }
  // Reads the orders row of order_, so a test has to set order_ first, through PaidOrder or by
  // itself.
  double OrderRefund() { return std::stod(Scalar("SELECT refund_amount FROM orders WHERE id = '" + order_["id"].get<std::string>() + "'")); }
  Json order_;
};

// The whole payment is refunded, then a second refund is tried. What stops the second is the
// payment's status, which is no longer completed.
TEST_F(PaymentRefundTest, RefundsOncePartOrAllAndAddsToTheOrder) {
  const std::string pay = PaidOrder(11);
  auto r = Refund(pay, Json{{"refund_amount", 11}, {"reason", "cold"}}, auth_);
  EXPECT_EQ(Data(r), Json());
  // The table holds a single payment, so the query needs no condition.
  EXPECT_EQ(Scalar("SELECT status || ' ' || refund_amount || ' ' || refund_reason FROM payments"), "refunded 11.00 cold");
  EXPECT_EQ(OrderRefund(), 11);
  auto again = Refund(pay, Json{{"refund_amount", 1}}, auth_);
  EXPECT_EQ(again.Json(),
            Failure("internal_error", kRefund, "failed to refund payment: payment is not completed, cannot refund"));
  auto after = Order(order_);
  EXPECT_EQ(after["payment_status"], "completed");  // statuses untouched
  EXPECT_EQ(after["is_refund"], false);
  // A refund does not put stock back: sale stays the only kind of movement.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements WHERE movement_type <> 'sale'"), 0);
}

TEST_F(PaymentRefundTest, Refusals) {
  const std::string pay = PaidOrder(11);
  const std::string foreign_order = ForeignOrder("completed", "completed");
  // Completed and worth 20, so a refund of 1 would be in order if the payment were the caller's.
  // Its organization is the one ground for refusal.
  const std::string theirs = Scalar("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, "
                                    "updated_at) VALUES ('" + foreign_order + "', '" + theirCash_ +
                                    "', 20, 'completed', now(), now()) RETURNING id");
  struct Case {
    std::string name, payment;
    Json body;
    std::string code, cause;
  };
  std::vector<Case> cases = {
      {"above the amount", pay, Json{{"refund_amount", 11.01}}, "internal_error",
       "failed to refund payment: refund amount cannot exceed payment amount"},
      {"other organization's payment", theirs, Json{{"refund_amount", 1}}, "internal_error",
       "failed to refund payment: payment not found: record not found"},
      {"missing payment", Scalar("SELECT gen_random_uuid()"), Json{{"refund_amount", 1}}, "internal_error",
       "failed to refund payment: payment not found: record not found"},
      {"zero", pay, Json{{"refund_amount", 0}}, "validation_failed",
       "Key: 'RefundPaymentRequest.RefundAmount' Error:Field validation for 'RefundAmount' failed on the 'required' tag"},
      {"bad id", "abc", Json{{"refund_amount", 1}}, "invalid_id", "invalid UUID length: 3"},
  };
  for (const auto& c : cases) {
    auto res = Refund(c.payment, c.body, auth_);
    // Compares the whole error body, so the handler's name is checked along with code and cause.
    EXPECT_EQ(res.Json(), Failure(c.code, kRefund, c.cause)) << c.name;
  }
  // Covers the foreign payment as well, since the count spans the whole table.
  EXPECT_EQ(Count("SELECT count(*) FROM payments WHERE status = 'refunded'"), 0);
  EXPECT_EQ(OrderRefund(), 0);
}

// Two refunds of 4 would fit into the payment of 11, so the amount check alone would let a second
// one through. The status has to be read and changed as one step for a single refund to win.
TEST_F(PaymentRefundTest, ParallelRefundsOfOnePaymentPayOutOnce) {
  const std::string pay = PaidOrder(11);
  std::vector<std::pair<std::string, Json>> requests(6, {"/api/v1/payments/" + pay + "/refund", Json{{"refund_amount", 4}}});
  auto statuses = InParallel(requests);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(OrderRefund(), 4);
}

TEST_F(PaymentRefundTest, RefundsOfSeveralPaymentsOfOneOrderAllCount) {
  order_ = NewOrder(Json::array({Item(coffee_, 3)}));
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) {
    // Inserted directly, because the payment route settles an order with its first payment and
    // would refuse the next three.
    ids.push_back(Scalar("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) "
                         "VALUES ('" + order_["id"].get<std::string>() + "', '" + cash_ +
                         "', 5, 'completed', now(), now()) RETURNING id"));
  }
  std::vector<std::pair<std::string, Json>> requests;
  for (const auto& id : ids) requests.emplace_back("/api/v1/payments/" + id + "/refund", Json{{"refund_amount", 2.5}});
  auto statuses = InParallel(requests);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 4);
  // 4 * 2.5 = 10. The refunds touch different payments but add to one orders row; an addition lost
  // between them would leave less than 10.
  EXPECT_EQ(OrderRefund(), 10);
}

}  // namespace
}  // namespace pos::testing::api
