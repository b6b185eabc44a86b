// Order amounts as stored: the tax rounded to cents once and the total made of
// the rounded parts, through creation, added items, voids, split bills and refunds.
#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Sends requests through the HTTP routes, then reads the amounts back from the database as text,
// so that cents are compared exactly and not as doubles. The first test takes one order through
// creation, an added item, a void, a split payment and a refund, checking the stored parts after
// the steps that change them. The other two push quantities and amounts past their limits and
// expect the refusal to leave the tables as they were. Orders, login, products and the cash method
// come from the payment fixture, and a test sets the outlet's tax rate before it creates the
// orders that depend on it.
class OrderAmountsTest : public PaymentApiTest {
 protected:
  // Orders whose stored parts do not add up to their stored total.
  static std::int64_t Unbalanced() {
    // The sum is compared in the database's exact decimals. It looks at the whole table, so orders
    // left by earlier cases of a loop are checked again.
    return Count("SELECT count(*) FROM orders WHERE subtotal + tax_amount - discount_amount <> total_amount");
  }
  // Subtotal, tax and total as stored, and the remaining balance with `remaining`.
  static std::string Stored(const Json& order, bool remaining = true) {
    // Turning the columns into text keeps their trailing zeros, so an expected value must be
    // written "2.00" and not "2". The order argument supplies just the id; the amounts come from
    // the row as it is now, which lets a test pass the same creation answer again after later
    // changes.
    return Scalar("SELECT subtotal || ' ' || tax_amount || ' ' || total_amount" +
                  std::string(remaining ? " || ' ' || remaining_amount" : "") + " FROM orders WHERE id = '" +
                  order["id"].get<std::string>() + "'");
  }
};

TEST_F(OrderAmountsTest, TaxIsRoundedOnceAndTheTotalAddsUp) {
  // For 1.90 at 0.05 the tax is 0.095, stored as 0.10, total 2.00. With two units it is worked out
  // afresh from 3.80 and gives 0.19, total 3.99; adding two rounded taxes would give 0.20 and
  // 4.00. In the same way 33.33 at 0.11 gives 3.67, while 66.66 gives 7.33 and not 7.34.
  struct Case {
    // Both are kept as text and go into the SQL as written, so no binary fraction gets between the
    // case and the column.
    std::string price, rate;
    std::string one, two;  // stored subtotal, tax, total and remaining with one unit and with two
  } cases[] = {
      {"1.90", "0.05", "1.90 0.10 2.00 2.00", "3.80 0.19 3.99 3.99"},
      {"0.15", "0.10", "0.15 0.02 0.17 0.17", "0.30 0.03 0.33 0.33"},
      {"33.33", "0.11", "33.33 3.67 37.00 37.00", "66.66 7.33 73.99 73.99"},
      {"25000", "0.10", "25000.00 2500.00 27500.00 27500.00", "50000.00 5000.00 55000.00 55000.00"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.price + " at " + k.rate);
    // Must come before the order is created, as the expected tax of this case depends on it.
    ExecSql("UPDATE outlets SET tax_rate = " + k.rate + " WHERE id = '" + mine_.outlet_id + "'");
    const std::string product = Scalar("INSERT INTO products (organization_id, category_id, name, price, created_at, "
                                       "updated_at) VALUES ('" + mine_.organization_id + "', gen_random_uuid(), 'P " +
                                       k.price + "', " + k.price + ", now(), now()) RETURNING id");
    auto order = NewOrder(Json::array({Item(product, 1)}));
    EXPECT_EQ(Stored(order), k.one);

    const std::string id = order["id"];
    // Adds a second line of one unit rather than raising the first line's quantity; the void and
    // the split below each need a line of their own.
    auto added = Data(Post("/api/v1/orders/" + id + "/add-items", Json{{"order_items", Json::array({Item(product, 1)})}},
                           auth_));
    EXPECT_EQ(Stored(order), k.two);
    EXPECT_EQ(Unbalanced(), 0);

    // Taken from the creation answer, so this is the first line; the added one stays on the order.
    const auto& first = order["order_items"][0];
    Data(Post("/api/v1/orders/void",
              Json{{"order_id", id}, {"reason", "x"}, {"type", "ITEM"},
                   {"items", Json::array({Json{{"order_item_id", first["id"]}, {"quantity", 1}}})}},
              auth_));
    // A void leaves the remaining balance as it was.
    EXPECT_EQ(Stored(order, false), k.one.substr(0, k.one.rfind(' ')));
    EXPECT_EQ(Unbalanced(), 0);

    // The line left, split by items, is taxed as the order was and settles it.
    const auto& second = added["added_items"][0];
    auto split = Data(Post("/api/v1/orders/split-bill",
                           Json{{"order_id", id}, {"payment_method_id", cash_}, {"type", "ITEM"},
                                {"items", Json::array({Json{{"order_item_id", second["id"]}, {"quantity", 1}}})}},
                           auth_));
    // The last field of the one-unit text is the remaining balance, which equals the total while
    // nothing is paid: "1.90 0.10 2.00 2.00" gives "2.00".
    const std::string total = k.one.substr(k.one.rfind(' ') + 1);
    EXPECT_EQ(Scalar("SELECT amount FROM payments WHERE id = '" + split["payment_id"].get<std::string>() + "'"), total);
    // In the first case the balance was still 3.99 after the void, yet a payment of 2.00 must
    // bring it to 0.00. Subtracting the payment from the old balance would leave 1.99, so it has
    // to be measured against the new total.
    EXPECT_EQ(Scalar("SELECT payment_status || ' ' || remaining_amount FROM orders WHERE id = '" + id + "'"),
              "completed 0.00");

    Data(Post("/api/v1/orders/" + id + "/refund", Json{{"refund_amount", std::stod(total)}}, auth_));
    EXPECT_EQ(Scalar("SELECT refund_amount FROM orders WHERE id = '" + id + "'"), total);
    // The refund sits in its own column and is no part of the sum, so subtotal, tax and total must
    // still agree after it.
    EXPECT_EQ(Unbalanced(), 0);
  }
}

// Quantities and amounts that no column holds are refused with each route's
// validation answer before anything is written or a number drawn; before, they
// were multiplied past 64 bits or failed in the database as numeric overflow.
TEST_F(OrderAmountsTest, AmountsNoColumnHoldsAreRefusedBeforeAnythingIsWritten) {
  // The unpaid order serves the payment, split and add-items cases, the paid one the refund cases.
  // Both are made before the snapshot below, so their own rows do not count as a change.
  auto order = NewOrder(Json::array({Item(coffee_, 1)}));
  const std::string id = order["id"];
  const std::string item = order["order_items"][0]["id"];
  auto paid = NewOrder(Json::array({Item(tea_, 1)}));
  const std::string paid_id = paid["id"];
  const std::string payment = Data(Pay(PaymentBody(paid, 5.5)))["id"];
  // Takes 64 bits so that 1'000'000'000'000 reaches the JSON whole; a 32-bit int could not carry
  // it. The null product is filled in by the lines below.
  auto big = [](std::int64_t quantity) {
    return Json{{"product_id", nullptr}, {"quantity", quantity}};
  };
  auto items = [&](Json list) { return Json{{"outlet_id", mine_.outlet_id}, {"order_type", "dine_in"}, {"order_items", list}}; };
  Json huge_qty = big(1'000'000'000'000);
  huge_qty["product_id"] = coffee_;
  // Exactly the largest quantity allowed, so it passes the quantity check and is refused for its
  // amount instead: at a price of 10 the line comes to 9,999,999,990.00.
  Json max_qty = big(999'999'999);
  max_qty["product_id"] = coffee_;
  Json half_max = big(6'000'000);  // 60,000,000.00 a line: two lines are past the column
  half_max["product_id"] = coffee_;
  struct Case {
    std::string path;
    Json body;
    // Item numbers in these texts count from 1, so the oversized second item is reported as item
    // 2. The limit 2147483647 is the largest signed 32-bit integer.
    std::string cause;
  } cases[] = {
      {"/api/v1/orders", items(Json::array({huge_qty})),
       "validation error: quantity must be at most 999999999 for item 1"},
      {"/api/v1/orders", items(Json::array({Item(tea_, 1), max_qty})),
       "failed to create order: validation error: amounts of item 2 exceed the largest storable amount (99999999.99)"},
      {"/api/v1/orders", items(Json::array({half_max, half_max})),
       "failed to create order: validation error: order amount exceeds the largest storable amount (99999999.99)"},
      {"/api/v1/orders/" + id + "/add-items", Json{{"order_items", Json::array({huge_qty})}},
       "validation error: quantity must be at most 999999999 for item 1"},
      {"/api/v1/orders/" + id + "/add-items", Json{{"order_items", Json::array({half_max, half_max})}},
       "failed to add items to order: validation error: order amount exceeds the largest storable amount "
       "(99999999.99)"},
      {"/api/v1/payments", PaymentBody(order, 1e12), "validation error: payment amount must be at most 99999999.99"},
      {"/api/v1/payments", Json{{"order_id", id}, {"payment_method_id", cash_}, {"amount", 11}, {"split_total", 1'000'000'000'000}},
       "validation error: split total must be at most 2147483647"},
      {"/api/v1/payments", Json{{"order_id", id}, {"payment_method_id", cash_}, {"amount", 11}, {"split_number", 1'000'000'000'000}},
       "validation error: split number must be at most 2147483647"},
      {"/api/v1/payments",
       Json{{"order_id", id}, {"payment_method_id", cash_}, {"amount", 11},
            {"payment_order_items", Json::array({Json{{"order_item_id", item}, {"amount", 1e300}}})}},
       "validation error: payment item amount for item 1 must be at most 99999999.99"},
      {"/api/v1/orders/split-bill",
       Json{{"order_id", id}, {"payment_method_id", cash_}, {"type", "AMOUNT"}, {"amount", 1e300}},
       "validation error: amount must be at most 99999999.99"},
      {"/api/v1/orders/split-bill",
       Json{{"order_id", id}, {"payment_method_id", cash_}, {"type", "ITEM"},
            {"items", Json::array({Json{{"order_item_id", item}, {"quantity", 1'000'000'000'000}}})}},
       "validation error: quantity must be at most 2147483647 for item 1"},
      {"/api/v1/payments/" + payment + "/refund", Json{{"refund_amount", 1e300}},
       "refund amount must be at most 99999999.99"},
      {"/api/v1/orders/" + paid_id + "/refund", Json{{"refund_amount", 1e300}},
       "validation error: refund amount must be at most 99999999.99"},
      {"/api/v1/orders/" + paid_id + "/refund",
       Json{{"order_items", Json::array({Json{{"order_item_id", paid["order_items"][0]["id"]}, {"refund_amount", 1e300}}})}},
       "validation error: refund amount for item 1 must be at most 99999999.99"},
      {"/api/v1/orders/" + paid_id + "/refund",
       Json{{"order_items",
             Json::array({Json{{"order_item_id", paid["order_items"][0]["id"]}, {"refund_quantity", 1'000'000'000'000}}})}},
       "validation error: refund quantity must be at most 2147483647 for item 1"},
  };
  const auto rows = [] {
    // The sum of the counters shows a number that was drawn even when no order was kept, which the
    // row counts alone would miss. It needs coalesce because the sum of no rows is null, and one
    // null would turn the whole text null. The last two sums can do without it, as the orders
    // above exist.
    return Scalar("SELECT (SELECT count(*) FROM orders) || ' ' || (SELECT count(*) FROM order_items) || ' ' || "
                  "(SELECT count(*) FROM payments) || ' ' || (SELECT coalesce(sum(sequence_number), 0) FROM order_sequences)"
                  " || ' ' || (SELECT sum(total_amount) || ' ' || sum(refund_amount) FROM orders)");
  };
  const std::string before = rows();
  for (const auto& c : cases) {
    auto res = Post(c.path, c.body, auth_);
    EXPECT_EQ(res.status, 500) << c.path << " " << c.body.dump();
    const Json j = res.Json();
    // Ends the test if there is no error list, since the next checks read its first element.
    ASSERT_TRUE(j["errors"].is_array()) << res.body;
    EXPECT_EQ(j["errors"][0]["code"], "internal_error") << res.body;
    EXPECT_NE(j["errors"][0]["cause"].get<std::string>().find(c.cause), std::string::npos) << res.body;
  }
  // Compared once after the loop: a difference says that some case wrote, not which one.
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(Unbalanced(), 0);
}

// The largest item quantity an order takes is one its payment can still record
// as a stock movement (decimal(12,3)); one unit more is refused at creation.
TEST_F(OrderAmountsTest, TheLargestItemQuantityCanBePaid) {
  // Without tax the largest order comes to 999,999,999 × 0.01 = 9,999,999.99, the very amount paid
  // below.
  ExecSql("UPDATE outlets SET tax_rate = 0 WHERE id = '" + mine_.outlet_id + "'");
  // A price of one cent keeps the total well under 99999999.99, so the quantity is the limit that
  // is met first.
  const std::string cent = Scalar("INSERT INTO products (organization_id, category_id, name, price, created_at, "
                                  "updated_at) VALUES ('" + mine_.organization_id +
                                  "', gen_random_uuid(), 'Cent', 0.01, now(), now()) RETURNING id");
  const std::string orders = Scalar("SELECT count(*) FROM orders");
  // One unit above the limit, and still within an int.
  auto refused = Post("/api/v1/orders",
                      Json{{"outlet_id", mine_.outlet_id}, {"order_type", "dine_in"},
                           {"order_items", Json::array({Item(cent, 1'000'000'000)})}},
                      auth_);
  EXPECT_EQ(refused.status, 500) << refused.body;
  EXPECT_NE(refused.body.find("validation error: quantity must be at most 999999999 for item 1"), std::string::npos)
      << refused.body;
  EXPECT_EQ(Scalar("SELECT count(*) FROM orders"), orders);

  auto order = NewOrder(Json::array({Item(cent, 999'999'999)}));
  auto res = Pay(PaymentBody(order, 9'999'999.99));
  ASSERT_EQ(res.status, 200) << res.body;
  // The sale is booked as a negative movement with the column's three decimals. Of its twelve
  // digits nine stand before the point, so 999,999,999 just fits.
  EXPECT_EQ(Scalar("SELECT quantity FROM inventory_movements WHERE payment_id = '" +
                   Data(res)["id"].get<std::string>() + "'"),
            "-999999999.000");
}

}  // namespace
}  // namespace pos::testing::api
