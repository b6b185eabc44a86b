/*
 * Exercises the payment and payment item repositories on a real database, from column defaults and
 * missing rows to sums per order, refunds, loaded relations, transactions and the JSON built from
 * a stored payment. Each test gets a fresh order ID and one payment method row, and the helpers
 * Pay and PayItem create rows under them through the repositories. No orders row is inserted, so
 * payments are tied together by the order ID alone. Tests mostly write through one repository
 * method and read back through another, and sums with fractions are compared in cents.
 */
#include <gtest/gtest.h>

#include "internal/db/transaction.hpp"
#include "internal/mappers/payment_mapper.hpp"
#include "internal/entities/order_entity.hpp"
#include "internal/repository/payment_repository.hpp"
#include "internal/util/money.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using entities::Payment;
using entities::PaymentOrderItem;

class PaymentRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    payments = repository::NewPaymentRepositoryImpl(pool);
    items = repository::NewPaymentOrderItemRepositoryImpl(pool);
    // Inserted by hand because reads of a payment load its method, and later tests expect the name
    // Cash and the type cash from this row. The organization is a random ID with nothing else
    // behind it.
    ExecSql("INSERT INTO payment_methods (id, organization_id, name, type) VALUES ('" + util::ToString(method) +
            "', '" + util::ToString(util::NewUUID()) + "', 'Cash', 'cash')");
  }

  // Hands back the entity as Create left it, with ID, timestamps and defaults filled in, so
  // callers can pass p.ID on. The check is an EXPECT because ASSERT cannot be used in a function
  // that returns a value; after a failed insert the test therefore carries on.
  Payment Pay(double amount, std::string_view status = entities::kPaymentStatusCompleted) {
    Payment p;
    p.OrderID = order;
    p.PaymentMethodID = method;
    p.Amount = amount;
    p.Status = std::string(status);
    auto st = payments->Create(ctx, p);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return p;
  }

  // Quantity and amount are stored as given and are not matched against the payment, so tests can
  // pick numbers that are easy to tell apart.
  PaymentOrderItem PayItem(const Payment& p, const util::UUID& order_item, std::int64_t qty, double amount) {
    PaymentOrderItem i;
    i.PaymentID = p.ID;
    i.OrderItemID = order_item;
    i.Quantity = qty;
    i.Amount = amount;
    EXPECT_TRUE(items->Create(ctx, i));
    return i;
  }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::PaymentRepositoryImpl> payments;
  std::shared_ptr<repository::PaymentOrderItemRepositoryImpl> items;
  // GoogleTest builds a new fixture object for each test, so these initializers give each test its
  // own IDs.
  util::UUID order = util::NewUUID();
  util::UUID method = util::NewUUID();
};

TEST_F(PaymentRepositoryTest, CreateAppliesColumnDefaults) {
  Payment p;
  p.OrderID = order;
  p.PaymentMethodID = method;
  p.Amount = 12.5;
  p.Status = "completed";
  ASSERT_TRUE(payments->Create(ctx, p));
  // These checks read p itself, not a fresh copy: Create has to write the generated ID and the
  // defaults back into the entity it was given. The split fields default to 1 of 1, and metadata
  // to an empty object instead of null.
  EXPECT_EQ(p.ID.version(), boost::uuids::uuid::version_random_number_based);
  EXPECT_EQ(p.SplitNumber, 1);
  EXPECT_EQ(p.SplitTotal, 1);
  EXPECT_EQ(p.RefundAmount, 0.0);
  EXPECT_FALSE(p.SplitType.has_value());
  EXPECT_FALSE(p.RefundedAt.has_value());
  EXPECT_TRUE(p.Metadata.value.is_object());
  EXPECT_TRUE(p.Metadata.value.empty());

  auto got = payments->GetByID(ctx, p.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->SplitNumber, 1);
  EXPECT_EQ(got->Amount, 12.5);
  // The time Create reports must equal the stored one exactly, so it may not be more precise than
  // what the column keeps.
  EXPECT_EQ(got->CreatedAt, p.CreatedAt);

  // Status is left unset here, which is how the insert comes to use the default status.
  Payment pending;
  pending.OrderID = order;
  pending.PaymentMethodID = method;
  pending.Amount = 1;
  ASSERT_TRUE(payments->Create(ctx, pending));
  EXPECT_EQ(pending.Status, "pending");
}

// A missing single row is an error, while a list or map with nothing in it is a success with an
// empty value. Callers can therefore loop over the latter without a special case.
TEST_F(PaymentRepositoryTest, ReadsOfMissingRows) {
  auto got = payments->GetByID(ctx, util::NewUUID());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "record not found");
  auto item = items->GetByID(ctx, util::NewUUID());
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().message(), "record not found");

  auto list = payments->GetByOrderID(ctx, util::NewUUID());
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  auto paid = items->GetPaidQuantitiesByOrderID(ctx, util::NewUUID());
  ASSERT_TRUE(paid);
  EXPECT_TRUE(paid->empty());
}

TEST_F(PaymentRepositoryTest, TotalPaidCountsCompletedPaymentsOnly) {
  auto total = payments->GetTotalPaidByOrderID(ctx, order);
  ASSERT_TRUE(total);
  EXPECT_EQ(*total, 0.0);

  // One payment is refunded in full and one is still pending. Neither counts, so the total stays 0
  // although two payments exist.
  auto refunded = Pay(5);
  ASSERT_TRUE(payments->RefundPayment(ctx, refunded.ID, 5, "wrong order", util::NewUUID()));
  Pay(7, entities::kPaymentStatusPending);
  total = payments->GetTotalPaidByOrderID(ctx, order);
  ASSERT_TRUE(total);
  EXPECT_EQ(*total, 0.0);

  Pay(3.33);
  Pay(6.69);
  total = payments->GetTotalPaidByOrderID(ctx, order);
  ASSERT_TRUE(total);
  // 3.33 + 6.69 is 10.02, or 1002 cents. Comparing cents avoids depending on how the two doubles
  // add up in their last digits.
  EXPECT_EQ(util::Cents(*total), 1002);
}

TEST_F(PaymentRepositoryTest, NetPaidKeepsWhatRefundsDidNotGiveBack) {
  auto none = payments->GetNetPaidByOrderID(ctx, order);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0.0);

  // The net is 30000 - 1000 = 29000 for the partly refunded payment, 5 - 5 = 0 for the fully
  // refunded one, nothing for the pending one, and 3.33 for the last: 29003.33, or 2900333 cents.
  // A refund sets the status to refunded even when it is partial, so a sum over completed payments
  // alone would lose the 29000.
  auto part = Pay(30000);
  ASSERT_TRUE(payments->RefundPayment(ctx, part.ID, 1000, "cold", util::NewUUID()));
  auto whole = Pay(5);
  ASSERT_TRUE(payments->RefundPayment(ctx, whole.ID, 5, "wrong order", util::NewUUID()));
  Pay(7, entities::kPaymentStatusPending);
  Pay(3.33);
  auto net = payments->GetNetPaidByOrderID(ctx, order);
  ASSERT_TRUE(net);
  EXPECT_EQ(util::Cents(*net), 2900333);
  // Other orders' payments are not counted.
  order = util::NewUUID();
  net = payments->GetNetPaidByOrderID(ctx, order);
  ASSERT_TRUE(net);
  EXPECT_EQ(*net, 0.0);
}

TEST_F(PaymentRepositoryTest, RefundReplacesTheAmountAndRefundTotalsAddUp) {
  auto first = Pay(20);
  auto second = Pay(10);
  const auto by = util::NewUUID();
  ASSERT_TRUE(payments->RefundPayment(ctx, first.ID, 4, "cold", by));
  // The second refund overwrites the first, so the payment ends at 6 and not at 4 + 6 = 10.
  // RefundPayment takes the new total to be given back, and it accepts a payment that was already
  // refunded.
  ASSERT_TRUE(payments->RefundPayment(ctx, first.ID, 6, "still cold", by));
  ASSERT_TRUE(payments->RefundPayment(ctx, second.ID, 2.5, "late", by));

  auto got = payments->GetByID(ctx, first.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->RefundAmount, 6.0);
  EXPECT_EQ(got->RefundReason, "still cold");
  EXPECT_EQ(got->Status, "refunded");
  // False even though 14 of the 20 were never given back. This is a question asked of the entity;
  // the repository call above does not refuse on it.
  EXPECT_FALSE(got->CanBeRefunded());
  EXPECT_EQ(got->RefundedBy, by);
  ASSERT_TRUE(got->RefundedAt.has_value());
  // Greater or equal, because two writes close together may carry the same time.
  EXPECT_GE(got->UpdatedAt, first.UpdatedAt);

  auto refunded = payments->GetTotalRefundedByOrderID(ctx, order);
  ASSERT_TRUE(refunded);
  // 6 + 2.5 = 8.5, or 850 cents. Had the two refunds of the first payment been added up, this
  // would be 1250.
  EXPECT_EQ(util::Cents(*refunded), 850);
}

TEST_F(PaymentRepositoryTest, PaidQuantitiesSumEveryPaymentOfTheOrder) {
  const auto coffee = util::NewUUID();
  const auto cake = util::NewUUID();
  auto one = Pay(2);
  PayItem(one, coffee, 1, 2);
  auto two = Pay(4);
  PayItem(two, coffee, 2, 4);
  PayItem(two, cake, 1, 3);
  // The refund changes the payment but leaves its item rows in place, so coffee is still 1 + 2 = 3
  // in the sums below.
  ASSERT_TRUE(payments->RefundPayment(ctx, two.ID, 7, "", util::NewUUID()));

  // Another order's item payments do not leak in.
  Payment other;
  other.OrderID = util::NewUUID();
  other.PaymentMethodID = method;
  other.Amount = 1;
  other.Status = "completed";
  ASSERT_TRUE(payments->Create(ctx, other));
  // Uses the same coffee ID on purpose: a query that forgot to filter by order would report 3 + 5
  // = 8.
  PayItem(other, coffee, 5, 1);

  auto paid = items->GetPaidQuantitiesByOrderID(ctx, order);
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->size(), 2u);
  EXPECT_EQ(paid->at(coffee), 3);  // the refunded payment still counts
  EXPECT_EQ(paid->at(cake), 1);
  EXPECT_FALSE(paid->contains(util::NewUUID()));
}

TEST_F(PaymentRepositoryTest, ReadsLoadTheirRelations) {
  auto p = Pay(9);
  const auto line = util::NewUUID();
  // The order line has quantity 5 while the payment covers 2 of it. The different numbers let the
  // checks below tell the loaded order item from the payment item that points to it.
  ExecSql("INSERT INTO order_items (id, order_id, product_id, quantity, unit_price, total_price) VALUES ('" +
          util::ToString(line) + "', '" + util::ToString(order) + "', '" + util::ToString(util::NewUUID()) +
          "', 5, 4.5, 22.5)");
  auto item = PayItem(p, line, 2, 9);
  // A second payment without items, so that the list read has to give the item to its own payment
  // only.
  Pay(1);

  auto got = payments->GetByID(ctx, p.ID);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->PaymentOrderItems.size(), 1u);
  EXPECT_EQ(got->PaymentOrderItems[0].ID, item.ID);
  ASSERT_TRUE(got->PaymentMethod);
  EXPECT_EQ(got->PaymentMethod->Name, "Cash");
  EXPECT_EQ(got->PaymentOrderItems[0].Quantity, 2);

  auto list = payments->GetByOrderID(ctx, order);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  // The items are summed over both payments instead of looked up by position, so the test does not
  // depend on the order of the list.
  std::size_t with_items = 0;
  for (const auto& x : *list) {
    with_items += x.PaymentOrderItems.size();
    EXPECT_TRUE(x.PaymentMethod);
  }
  EXPECT_EQ(with_items, 1u);

  // The item reads go the other way: each item carries its payment and its order line. Both the
  // list read and the single read are checked.
  auto by_payment = items->GetByPaymentID(ctx, p.ID);
  ASSERT_TRUE(by_payment);
  ASSERT_EQ(by_payment->size(), 1u);
  ASSERT_TRUE((*by_payment)[0].Payment);
  EXPECT_EQ((*by_payment)[0].Payment->Amount, 9.0);
  auto one = items->GetByID(ctx, item.ID);
  ASSERT_TRUE(one);
  ASSERT_TRUE(one->Payment);
  EXPECT_EQ(one->Payment->ID, p.ID);
  ASSERT_TRUE(one->OrderItem);
  EXPECT_EQ(one->OrderItem->Quantity, 5);
  ASSERT_TRUE((*by_payment)[0].OrderItem);
}

TEST_F(PaymentRepositoryTest, UpdateStatusUpdateAndDelete) {
  auto p = Pay(3);
  ASSERT_TRUE(payments->UpdateStatus(ctx, p.ID, entities::kPaymentStatusRefunded));
  auto got = payments->GetByID(ctx, p.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Status, "refunded");

  // Reuses the entity just read, so Update receives a complete row with two fields changed. An
  // entity filled in only partly would be a different test.
  got->SplitDescription = "half";
  got->Amount = 3.5;
  ASSERT_TRUE(payments->Update(ctx, *got));
  auto again = payments->GetByID(ctx, p.ID);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->SplitDescription, "half");
  EXPECT_EQ(again->Amount, 3.5);

  // The order line ID is random and has no order_items row. The item can still be stored, updated
  // and read back, so a missing line does not hide the payment item.
  auto item = PayItem(p, util::NewUUID(), 1, 3);
  item.Quantity = 4;
  ASSERT_TRUE(items->Update(ctx, item));
  auto item_again = items->GetByID(ctx, item.ID);
  ASSERT_TRUE(item_again);
  EXPECT_EQ(item_again->Quantity, 4);
  ASSERT_TRUE(items->Delete(ctx, item.ID));
  EXPECT_FALSE(items->GetByID(ctx, item.ID));

  ASSERT_TRUE(payments->Delete(ctx, p.ID));
  EXPECT_FALSE(payments->GetByID(ctx, p.ID));
}

TEST_F(PaymentRepositoryTest, WritesJoinTheCarriedTransaction) {
  db::TxManager tm(pool);
  // Repository calls join the transaction through tx_ctx. Passing the outer ctx inside this lambda
  // would write outside the transaction, and the row would outlive the rollback.
  Status st = tm.WithTransaction(ctx, [&](const appcontext::Context& tx_ctx) -> Status {
    Payment p;
    p.OrderID = order;
    p.PaymentMethodID = method;
    p.Amount = 4;
    p.Status = "completed";
    if (auto s = payments->Create(tx_ctx, p); !s) return s;
    // The sum already sees the uncommitted 4 because it is read with the same context as the
    // insert.
    auto inside = payments->GetTotalPaidByOrderID(tx_ctx, order);
    EXPECT_TRUE(inside && *inside == 4.0);
    // Returning a failed status is what makes the manager roll back. WithTransaction hands the
    // failure on, and the list read outside then finds no payment.
    return Fail("stop here");
  });
  ASSERT_FALSE(st);
  auto list = payments->GetByOrderID(ctx, order);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

TEST_F(PaymentRepositoryTest, ResponseKeepsMemberOrderAndLeavesOutEmptyMembers) {
  auto plain = Pay(10);
  // Follows the full path from entity to response to contract to JSON. The keys are collected by
  // iterating, so the comparison below fixes their order as well as their presence.
  auto json = mappers::PaymentModelToContract(mappers::PaymentEntityToResponse(plain)).ToJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // Unset optional values, empty metadata and an empty item list have no key at all, whereas the
  // method name and type stay in as empty strings.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "order_id", "payment_method_id", "payment_method_name",
                                            "payment_method_type", "amount", "status", "split_number",
                                            "split_total", "refund_amount", "created_at", "updated_at"}));
  EXPECT_EQ(json["amount"], 10);
  EXPECT_EQ(json["payment_method_name"], "");  // the method is not loaded by Create

  // Fills the optional members that the plain payment left unset, so that the second key list
  // shows where each of them goes.
  Payment split;
  split.OrderID = order;
  split.PaymentMethodID = method;
  split.Amount = 2.25;
  split.Status = "completed";
  split.TransactionID = "TX-1";
  split.SplitNumber = 2;
  split.SplitTotal = 3;
  split.SplitType = std::string(entities::kSplitTypeItem);
  split.SplitDescription = "seat 2";
  split.Metadata.value = db::Json{{"note", "x"}};
  ASSERT_TRUE(payments->Create(ctx, split));
  PayItem(split, util::NewUUID(), 1, 2.25);
  ASSERT_TRUE(payments->RefundPayment(ctx, split.ID, 2.25, "spilt", util::NewUUID()));
  // The payment is read again because split in memory knows neither the refund nor its item, and
  // Create does not load the payment method.
  auto stored = payments->GetByID(ctx, split.ID);
  ASSERT_TRUE(stored);
  json = mappers::PaymentModelToContract(mappers::PaymentEntityToResponse(*stored)).ToJson();
  keys.clear();
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "order_id", "payment_method_id", "payment_method_name",
                                            "payment_method_type", "amount", "status", "transaction_id",
                                            "split_number", "split_total", "split_type", "split_description",
                                            "refund_amount", "refund_reason", "refunded_at", "refunded_by",
                                            "metadata", "created_at", "updated_at", "payment_order_items"}));
  EXPECT_EQ(json["payment_method_name"], "Cash");
  EXPECT_EQ(json["payment_method_type"], "cash");
  EXPECT_EQ(json["split_type"], "ITEM");
  EXPECT_EQ(json["amount"], 2.25);
  ASSERT_EQ(json["payment_order_items"].size(), 1u);
  std::vector<std::string> item_keys;
  for (auto it = json["payment_order_items"][0].begin(); it != json["payment_order_items"][0].end(); ++it) {
    item_keys.push_back(it.key());
  }
  // The exact list also fixes what an item leaves out: the stored quantity of 1 has no key here.
  EXPECT_EQ(item_keys, (std::vector<std::string>{"id", "payment_id", "order_item_id", "amount", "created_at",
                                                 "updated_at"}));
}

}  // namespace
}  // namespace pos::testing
