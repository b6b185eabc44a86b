// Order amounts as stored: the tax rounded to cents once and the total made of
// the rounded parts, through creation, added items, voids, split bills and refunds.
#include "tests/api/payment_fixtures.hpp"

namespace pos::testing::api {
namespace {

class OrderAmountsTest : public PaymentApiTest {
 protected:
  // Orders whose stored parts do not add up to their stored total.
  static std::int64_t Unbalanced() {
    return Count("SELECT count(*) FROM orders WHERE subtotal + tax_amount - discount_amount <> total_amount");
  }
  // Subtotal, tax and total as stored, and the remaining balance with `remaining`.
  static std::string Stored(const Json& order, bool remaining = true) {
    return Scalar("SELECT subtotal || ' ' || tax_amount || ' ' || total_amount" +
                  std::string(remaining ? " || ' ' || remaining_amount" : "") + " FROM orders WHERE id = '" +
                  order["id"].get<std::string>() + "'");
  }
};

TEST_F(OrderAmountsTest, TaxIsRoundedOnceAndTheTotalAddsUp) {
  struct Case {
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
    ExecSql("UPDATE outlets SET tax_rate = " + k.rate + " WHERE id = '" + mine_.outlet_id + "'");
    const std::string product = Scalar("INSERT INTO products (organization_id, category_id, name, price, created_at, "
                                       "updated_at) VALUES ('" + mine_.organization_id + "', gen_random_uuid(), 'P " +
                                       k.price + "', " + k.price + ", now(), now()) RETURNING id");
    auto order = NewOrder(Json::array({Item(product, 1)}));
    EXPECT_EQ(Stored(order), k.one);

    const std::string id = order["id"];
    auto added = Data(Post("/api/v1/orders/" + id + "/add-items", Json{{"order_items", Json::array({Item(product, 1)})}},
                           auth_));
    EXPECT_EQ(Stored(order), k.two);
    EXPECT_EQ(Unbalanced(), 0);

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
    const std::string total = k.one.substr(k.one.rfind(' ') + 1);
    EXPECT_EQ(Scalar("SELECT amount FROM payments WHERE id = '" + split["payment_id"].get<std::string>() + "'"), total);
    EXPECT_EQ(Scalar("SELECT payment_status || ' ' || remaining_amount FROM orders WHERE id = '" + id + "'"),
              "completed 0.00");

    Data(Post("/api/v1/orders/" + id + "/refund", Json{{"refund_amount", std::stod(total)}}, auth_));
    EXPECT_EQ(Scalar("SELECT refund_amount FROM orders WHERE id = '" + id + "'"), total);
    EXPECT_EQ(Unbalanced(), 0);
  }
}

}  // namespace
}  // namespace pos::testing::api
