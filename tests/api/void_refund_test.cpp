// Voids and order refunds end to end: units of items and whole orders, totals
// at the outlet's rate, paid units and paid money a void cannot take back, one
// unit of work, and refund caps across payment and order refunds.
#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Drives the order void and refund endpoints over HTTP with the fixture's own login, then checks
// the result in two ways: through the order the API returns and through SQL on the item rows. Void
// and RefundOrder send a body, while VoidItems and Units build the nested JSON for them. A test
// wraps a call in Data when it should succeed and in Cause when it should be refused. Amounts
// follow from the fixture prices: coffee 10, tea 5, and 10% tax on orders made with NewOrder.
class VoidRefundTest : public PaymentApiTest {
 protected:
  HttpResponse Void(const Json& body) { return Post("/api/v1/orders/void", body, auth_); }
  HttpResponse RefundOrder(const Json& order, const Json& body) {
    return Post("/api/v1/orders/" + order["id"].get<std::string>() + "/refund", body, auth_);
  }
  // Builds the body for a void of type ITEM, with the fixed reason that later shows up as
  // void_reason. Voids of type ALL carry no items, so the tests write those bodies out by hand.
  Json VoidItems(const Json& order, Json items) const {
    return Json{{"order_id", order["id"]}, {"reason", "mistake"}, {"type", "ITEM"}, {"items", std::move(items)}};
  }
  // Reads nothing but the id of the item, so any JSON object with an "id" key will do.
  // UnitsPaidByItemSplitsAreNotVoided relies on this.
  static Json Units(const Json& item, int qty) { return Json{{"order_item_id", item["id"]}, {"quantity", qty}}; }
  // Refused voids, payments and refunds come back as status 500 with the reason in the first
  // error's cause. The body is printed if the status differs. EXPECT is used because ASSERT cannot
  // return from a function that yields a value.
  std::string Cause(const HttpResponse& res) {
    EXPECT_EQ(res.status, 500) << res.body;
    return res.Json()["errors"][0]["cause"].get<std::string>();
  }
};

TEST_F(VoidRefundTest, VoidOfUnitsLowersTotalsAndTheLastUnitsVoidTheOrder) {
  auto order = NewOrder(Json::array({Item(coffee_, 3), Item(tea_, 1)}));  // 35 + 3.5
  const auto& coffee = order["order_items"][0];
  const auto& tea = order["order_items"][1];
  EXPECT_EQ(Data(Void(VoidItems(order, Json::array({Units(coffee, 1)})))),
            (Json{{"message", "Order voided successfully"}}));
  auto after = Order(order);
  // One coffee of 10 leaves the subtotal: 35 - 10 = 25. Tax is worked out again on the rest, 10%
  // of 25 = 2.5, which gives 27.5.
  EXPECT_EQ(after["subtotal"], 25);
  EXPECT_NEAR(after["tax_amount"].get<double>(), 2.5, 1e-9);
  EXPECT_NEAR(after["total_amount"].get<double>(), 27.5, 1e-9);
  EXPECT_NEAR(after["remaining_amount"].get<double>(), 38.5, 1e-9);  // not changed by a void
  // Voiding part of a line splits it: the three coffees become a pending row of 2 and a separate
  // cancelled row of 1.
  EXPECT_EQ(Scalar("SELECT string_agg(quantity || ' ' || status, ',' ORDER BY status DESC, quantity) FROM order_items "
                   "WHERE product_id = '" + coffee_ + "'"),
            "2 pending,1 cancelled");

  // The second element asks for too much: nothing of the request stays.
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(tea, 1), Units(coffee, 4)})))),
            "failed to void order: void quantity cannot exceed original quantity for item 2");
  // The one cancelled row is the coffee from the first void. A second one would mean that the tea
  // in the refused request had been kept.
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'cancelled'"), 1);
  EXPECT_EQ(Order(order)["subtotal"], 25);
  // Cancelled units cannot be voided again; a line named twice is refused.
  const std::string cancelled = Scalar("SELECT id FROM order_items WHERE status = 'cancelled'");
  // The cancelled units have a row and an id of their own, which the order JSON read at the start
  // does not contain, so the element is written out here. The "1" in the message is the position
  // in the request, counted from one.
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Json{{"order_item_id", cancelled}, {"quantity", 1}}})))),
            "failed to void order: order item 1 is already cancelled");
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(tea, 1), Units(tea, 1)})))),
            "failed to void order: order item " + tea["id"].get<std::string>() + " is listed more than once");

  // These are the last pending units, two coffees and one tea. With nothing left the order itself
  // becomes cancelled and void, just as if it had been voided whole.
  Data(Void(VoidItems(order, Json::array({Units(coffee, 2), Units(tea, 1)}))));
  auto voided = Order(order);
  EXPECT_EQ(voided["status"], "cancelled");
  EXPECT_EQ(voided["is_void"], true);
  EXPECT_EQ(voided["void_reason"], "mistake");
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(tea, 1)})))), "failed to void order: order is already voided");
  EXPECT_EQ(Cause(Pay(PaymentBody(order, 1))), "failed to create payment: cannot process payment for voided order");
}

TEST_F(VoidRefundTest, VoidOfTheWholeOrderAndRefusals) {
  auto order = NewOrder(Json::array({Item(tea_, 2)}));
  auto paid = NewOrder(Json::array({Item(tea_, 1)}));
  // One tea at 5 plus 10% tax is 5.5, so this pays the order in full and the later void of type
  // ALL must be refused.
  Data(Pay(PaymentBody(paid, 5.5)));
  auto other_item = NewOrder(Json::array({Item(tea_, 1)}))["order_items"][0];
  // The first element is valid by itself and the second belongs to another order. The count of
  // zero below shows that the valid one was not carried out either.
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(order["order_items"][0], 1), Units(other_item, 1)})))),
            "failed to void order: order item does not belong to this order");
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'cancelled'"), 0);
  EXPECT_EQ(Cause(Void(Json{{"order_id", paid["id"]}, {"reason", "x"}, {"type", "ALL"}})),
            "failed to void order: cannot void fully paid order");
  // An order from ForeignOrder is reported as not found, so the answer does not reveal that it
  // exists.
  EXPECT_EQ(Cause(Void(Json{{"order_id", ForeignOrder("pending", "pending")}, {"reason", "x"}, {"type", "ALL"}})),
            "failed to void order: order not found: record not found");
  // Type ITEM needs items. This is caught by request validation, which answers with a code, so the
  // test reads that code directly instead of using Cause.
  auto bad = Void(Json{{"order_id", order["id"]}, {"reason", "x"}, {"type", "ITEM"}});
  EXPECT_EQ(bad.Json()["errors"][0]["code"], "validation_failed");

  Data(Void(Json{{"order_id", order["id"]}, {"reason", "walked out"}, {"type", "ALL"}}));
  auto voided = Order(order);
  EXPECT_EQ(voided["status"], "cancelled");
  EXPECT_EQ(voided["is_void"], true);
  EXPECT_EQ(voided["subtotal"], 10);  // items and totals stay
  // Unlike a void of the last units, a void of type ALL marks the order alone and leaves its item
  // rows as they were.
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'cancelled'"), 0);
}

TEST_F(VoidRefundTest, UnitsPaidByItemSplitsAreNotVoided) {
  auto order = BigOrder();
  // The tea is added after the order was made, so its line id comes from the add-items answer.
  // Three teas bring the order from 60,000 to 60,015.
  const std::string tea_line =
      Data(Post("/api/v1/orders/" + order["id"].get<std::string>() + "/add-items",
                Json{{"order_items", Json::array({Item(tea_, 3)})}}, auth_))["added_items"][0]["id"].get<std::string>();
  const auto& a = order["order_items"][0];
  const auto& b = order["order_items"][1];
  const Json tea{{"id", tea_line}};
  Data(Post("/api/v1/orders/split-bill",
            Json{{"order_id", order["id"]}, {"payment_method_id", cash_}, {"type", "ITEM"},
                 {"items", Json::array({Units(a, 1), Units(tea, 2)})}},
            auth_));  // 30,010

  // Quantity and status of each row, in a fixed order. A partial void would add a row or change
  // one, so comparing this text later catches both.
  const std::string items_before = Scalar("SELECT string_agg(quantity || ' ' || status, ',' ORDER BY id) FROM order_items");
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(a, 1)})))),
            "failed to void order: void quantity 1 for item 1 exceeds unpaid quantity 0 (total: 1, already paid: 1)");
  // The second element asks for a paid unit: the first is not voided either.
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(b, 1), Units(tea, 2)})))),
            "failed to void order: void quantity 2 for item 2 exceeds unpaid quantity 1 (total: 3, already paid: 2)");
  EXPECT_EQ(Scalar("SELECT string_agg(quantity || ' ' || status, ',' ORDER BY id) FROM order_items"), items_before);
  EXPECT_EQ(Order(order)["total_amount"], 60015);

  // Unpaid units are voided as before, down to exactly what was paid.
  Data(Void(VoidItems(order, Json::array({Units(tea, 1), Units(b, 1)}))));
  auto after = Order(order);
  EXPECT_EQ(after["total_amount"], 30010);
  EXPECT_EQ(after["is_void"], false);
  // One row for the tea unit split off its line and one for the whole of line b.
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'cancelled'"), 2);
}

TEST_F(VoidRefundTest, AVoidKeepsTheTotalAtLeastWhatWasPaidNetOfRefunds) {
  auto order = BigOrder();
  const auto& a = order["order_items"][0];
  const auto& b = order["order_items"][1];
  // A split of type AMOUNT is not tied to units, so the limit on paid units does not apply here.
  // The order total is what holds the void back: 60,000 - 30,000 is less than 50,000.
  const std::string split = Data(Post("/api/v1/orders/split-bill",
                                      Json{{"order_id", order["id"]}, {"payment_method_id", cash_},
                                           {"type", "AMOUNT"}, {"amount", 50000}},
                                      auth_))["payment_id"].get<std::string>();
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(a, 1)})))),
            "failed to void order: void would bring the order total to 30000.00, below the 50000.00 already paid");
  EXPECT_EQ(Count("SELECT count(*) FROM order_items WHERE status = 'cancelled'"), 0);
  EXPECT_EQ(Order(order)["total_amount"], 60000);

  // Once 20,000 of it is given back, the order holds 30,000: one line may go.
  Data(RefundPayment(split, 20000));
  // The net paid amount is now 50,000 - 20,000 = 30,000, and the void leaves a total of exactly
  // 30,000. Equal is allowed; the next void would leave 0 and is refused.
  Data(Void(VoidItems(order, Json::array({Units(a, 1)}))));
  EXPECT_EQ(Order(order)["total_amount"], 30000);
  EXPECT_EQ(Cause(Void(VoidItems(order, Json::array({Units(b, 1)})))),
            "failed to void order: void would bring the order total to 0.00, below the 30000.00 already paid");
  EXPECT_EQ(Order(order)["is_void"], false);
}

TEST_F(VoidRefundTest, OrderRefundByAmountOnceAndWithinWhatWasPaid) {
  auto order = NewOrder(Json::array({Item(coffee_, 1)}));  // 11.00
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"refund_amount", 1}})),
            "failed to refund order: order is not paid, cannot refund");
  const std::string pay = Data(Pay(PaymentBody(order, 11)))["id"].get<std::string>();
  // A payment refund first; the order refund adds to it and both stay within 11.
  Data(Post("/api/v1/payments/" + pay + "/refund", Json{{"refund_amount", 4}}, auth_));
  // 4 + 7.01 = 11.01 is over the 11 paid, although 7.01 alone is below the order total.
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"refund_amount", 7.01}})),
            "failed to refund order: refund amount cannot exceed amount paid for the order");
  // This amount breaks both caps. The message names the order total, so that check comes before
  // the one on the amount paid.
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"refund_amount", 11.01}})),
            "failed to refund order: refund amount cannot exceed order total");
  EXPECT_EQ(Data(RefundOrder(order, Json{{"refund_amount", 7}})), Json());
  auto after = Order(order);
  EXPECT_EQ(after["is_refund"], true);
  // The order's figure counts both kinds of refund: 4 through the payment plus 7 through the
  // order.
  EXPECT_EQ(after["refund_amount"], 11);
  EXPECT_EQ(after["refund_reason"], "No reason provided");
  EXPECT_EQ(after["payment_status"], "completed");
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"refund_amount", 1}})), "failed to refund order: order is already refunded");
  // Neither refund writes a stock movement; the sale movements are all there is.
  EXPECT_EQ(Count("SELECT count(*) FROM inventory_movements WHERE movement_type <> 'sale'"), 0);
}

TEST_F(VoidRefundTest, OrderRefundByItems) {
  auto order = NewOrder(Json::array({Item(coffee_, 2), Item(tea_, 3)}));
  Data(Pay(PaymentBody(order, 38.5)));
  const auto& coffee = order["order_items"][0];
  const auto& tea = order["order_items"][1];
  // The two ways to ask for a refund exclude each other, and the next check shows that one of them
  // is required. None of these refusals may mark the order as refunded, or the refund at the end
  // would fail.
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"refund_amount", 1}, {"order_items", Json::array({Json{{"order_item_id", tea["id"]}}})}})),
            "validation error: cannot specify both refund amount and order items");
  EXPECT_EQ(Cause(RefundOrder(order, Json::object())),
            "validation error: must specify either refund amount or order items to refund");
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"order_items", Json::array({Json{{"order_item_id", tea["id"]}},
                                                                        Json{{"order_item_id", tea["id"]}}})}})),
            "failed to refund order: order item " + tea["id"].get<std::string>() + " is listed more than once");
  EXPECT_EQ(Cause(RefundOrder(order, Json{{"order_items", Json::array({Json{{"order_item_id", tea["id"]},
                                                                             {"refund_quantity", 4}}})}})),
            "failed to refund order: refund quantity cannot exceed original quantity");

  // Whole lines at their unit price when no quantity is given.
  Data(RefundOrder(order, Json{{"reason", "burnt"},
                               {"order_items", Json::array({Json{{"order_item_id", coffee["id"]}},
                                                            Json{{"order_item_id", tea["id"]}, {"refund_quantity", 1}}})}}));
  auto after = Order(order);
  // Two coffees at 10 and one tea at 5 make 25. The 10% tax the customer paid is not part of a
  // refund by items.
  EXPECT_EQ(after["refund_amount"], 25);
  EXPECT_EQ(after["is_refund"], true);
  // Highest price first puts coffee ahead of tea. All 2 coffees are refunded, so that line is
  // full; 1 of 3 teas is not.
  EXPECT_EQ(Scalar("SELECT string_agg(refund_quantity || ' ' || refund_amount || ' ' || is_fully_refunded || ' ' || "
                   "refund_reason, ',' ORDER BY unit_price DESC) FROM order_items"),
            "2 20.00 true burnt,1 5.00 false burnt");
}

}  // namespace
}  // namespace pos::testing::api
