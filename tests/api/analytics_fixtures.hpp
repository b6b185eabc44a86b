/*
 * Fills the database with a small set of sales whose totals a test can work out by hand. Seed
 * takes the organizations, outlets and manager from authfx::Seed, then the insert helpers add rows
 * and hand back generated ids, which later statements paste in as text. The order of calls
 * matters: an order needs the manager and its outlet, an item needs its order and product, and a
 * payment needs its order and method. Order amounts and item amounts are given separately and need
 * not agree.
 */
#pragma once
// A seeded month of sales for the analytics and report tests, written by SQL:
// two organizations, two outlets of the first, orders around the Jakarta day
// and month boundaries, their items and payments.
#include <string>

#include "tests/api/auth_fixtures.hpp"
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::salesfx {

// Adds the quotes and leaves the text as it is, so a value passed here must not contain a single
// quote.
inline std::string Q(const std::string& s) { return "'" + s + "'"; }

// Ids stay in the text form the database returns, so they can be pasted into SQL and compared with
// JSON answers directly. Apart from the two fixed customer ids, the string ids are empty until
// Seed has run.
struct Month {
  entities::Organization org, other_org;
  entities::Outlet outlet, second_outlet, other_outlet;
  entities::User manager;
  std::string kopi, teh, roti, drinks, food, cash, qris;
  std::string a1, a3, a5, a6, b1;
  std::string customer1 = "0c000000-0000-4000-8000-000000000001";
  std::string customer2 = "0c000000-0000-4000-8000-000000000002";
  // Counted up before use, so order numbers run ORD/T/1, ORD/T/2 and on, and an order a test adds
  // after Seed continues the row without a clash.
  int seq = 0;

  std::string Category(const entities::Organization& o, const std::string& name) {
    return Scalar("INSERT INTO categories (organization_id, name) VALUES (" + Q(util::ToString(o.ID)) + ", " +
                  Q(name) + ") RETURNING id");
  }
  // The list price is a flat 10. Item takes its own unit price, so this value does not reach the
  // sold amounts.
  std::string Product(const entities::Organization& o, const std::string& category, const std::string& name) {
    return Scalar("INSERT INTO products (organization_id, category_id, name, price) VALUES (" +
                  Q(util::ToString(o.ID)) + ", " + Q(category) + ", " + Q(name) + ", 10) RETURNING id");
  }
  // Puts the method under org, which must be set first.
  std::string Method(const std::string& name, const std::string& type) {
    return Scalar("INSERT INTO payment_methods (organization_id, name, type) VALUES (" + Q(util::ToString(org.ID)) +
                  ", " + Q(name) + ", " + Q(type) + ") RETURNING id");
  }
  // created: UTC wall clock. Amounts: total, tax, discount, cost.
  std::string Order(const entities::Outlet& at, const std::string& created, double total, double tax, double discount,
                    double cost, const std::string& status, const std::string& payment_status, bool is_void = false,
                    bool is_refund = false, const std::string& customer = "") {
    // The subtotal is worked back from the total: a1 with total 110, tax 10 and discount 5 stores
    // 110 - 10 + 5 = 105. The manager is the user of the order even at the other organization's
    // outlet.
    return Scalar(
        "INSERT INTO orders (organization_id, outlet_id, user_id, customer_id, order_number, order_type, status, "
        "subtotal, tax_amount, discount_amount, total_amount, total_cost, payment_status, is_void, is_refund, "
        "created_at, updated_at) VALUES (" +
        Q(util::ToString(at.OrganizationID)) + ", " + Q(util::ToString(at.ID)) + ", " +
        Q(util::ToString(manager.ID)) + ", " + (customer.empty() ? "NULL" : Q(customer)) + ", 'ORD/T/" +
        std::to_string(++seq) + "', 'dine_in', " + Q(status) + ", " + std::to_string(total - tax + discount) + ", " +
        std::to_string(tax) + ", " + std::to_string(discount) + ", " + std::to_string(total) + ", " +
        std::to_string(cost) + ", " + Q(payment_status) + ", " + (is_void ? "true" : "false") + ", " +
        (is_refund ? "true" : "false") + ", " + Q(created) + ", " + Q(created) + ") RETURNING id");
  }
  void Item(const std::string& order, const std::string& product, int qty, double unit_price, double unit_cost,
            const std::string& status = "pending") {
    // The line is stamped with now(), not with the order's time, so a report has to date a line by
    // its order to place it in January 2025.
    ExecSql("INSERT INTO order_items (order_id, product_id, quantity, unit_price, total_price, unit_cost, total_cost, "
            "status, created_at, updated_at) VALUES (" +
            Q(order) + ", " + Q(product) + ", " + std::to_string(qty) + ", " + std::to_string(unit_price) + ", " +
            std::to_string(unit_price * qty) + ", " + std::to_string(unit_cost) + ", " +
            std::to_string(unit_cost * qty) + ", " + Q(status) + ", now(), now())");
  }
  void Pay(const std::string& order, const std::string& method, double amount, const std::string& created,
           const std::string& status = "completed") {
    ExecSql("INSERT INTO payments (order_id, payment_method_id, amount, status, created_at, updated_at) VALUES (" +
            Q(order) + ", " + Q(method) + ", " + std::to_string(amount) + ", " + Q(status) + ", " + Q(created) +
            ", " + Q(created) + ")");
  }

  // January 2025 in Asia/Jakarta (UTC+7) runs from 2024-12-31 17:00 to 2025-01-31 16:59:59.999999 UTC.
  void Seed() {
    authfx::Seed s;
    org = s.Org("Kopi Kita");
    other_org = s.Org("Other");
    outlet = s.Outlet(org.ID, "Main");
    second_outlet = s.Outlet(org.ID, "Second");
    other_outlet = s.Outlet(other_org.ID, "Elsewhere");
    manager = s.User(org.ID, "manager", "manager@example.com", outlet.ID);
    // Changed in the copy and then in the row, so that the member still matches the database.
    manager.Name = "Budi Manager";
    ExecSql("UPDATE users SET name = 'Budi Manager' WHERE id = " + Q(util::ToString(manager.ID)));

    drinks = Category(org, "Drinks");
    food = Category(org, "Food");
    kopi = Product(org, drinks, "Kopi");
    teh = Product(org, drinks, "Teh");
    roti = Product(org, food, "Roti");
    cash = Method("Cash", "cash");
    qris = Method("QRIS", "qris");

    // 2 January 00:30 Jakarta: settled, three lines, one of them cancelled.
    a1 = Order(outlet, "2025-01-01 17:30:00", 110, 10, 5, 20, "completed", "completed", false, false, customer1);
    // The lines that count are 1 x 30 + 2 x 10 = 50 for 3 pieces; the cancelled Teh would add 30
    // and 3 more pieces.
    Item(a1, kopi, 1, 30, 10);
    Item(a1, roti, 2, 10, 5);
    Item(a1, teh, 3, 10, 5, "cancelled");
    // 40 + 20 + 50 covers the total of 110. Two payments by one method make the payment count
    // differ from the order count.
    Pay(a1, cash, 40, "2025-01-01 17:31:00");
    Pay(a1, cash, 20, "2025-01-01 17:32:00");
    Pay(a1, qris, 50, "2025-01-01 17:33:00");
    // 31 December 23:59:59 Jakarta: the month before.
    auto before = Order(outlet, "2024-12-31 16:59:59", 1000, 100, 0, 100, "completed", "completed");
    // One second before the month starts at 17:00 UTC, and large enough to stand out in a sum if
    // it slipped in.
    Item(before, kopi, 10, 100, 10);
    Pay(before, cash, 1000, "2024-12-31 16:59:59");
    // 31 January 23:59 Jakarta: unpaid, with a pending payment.
    a3 = Order(outlet, "2025-01-31 16:59:00", 55, 5, 0, 25, "pending", "pending", false, false, customer2);
    Item(a3, kopi, 2, 25, 10);
    Pay(a3, cash, 55, "2025-01-31 16:59:00", "pending");
    // 1 February 00:00 Jakarta: the month after.
    auto after = Order(outlet, "2025-01-31 17:00:00", 500, 50, 0, 50, "completed", "completed");
    Item(after, kopi, 5, 100, 10);
    Pay(after, cash, 500, "2025-01-31 17:00:00");
    // A void order.
    a5 = Order(outlet, "2025-01-10 05:00:00", 200, 20, 0, 50, "cancelled", "pending", true, false, customer1);
    Item(a5, roti, 10, 20, 5, "cancelled");
    // A refunded order with its refunded payment.
    a6 = Order(outlet, "2025-01-15 03:00:00", 33, 3, 0, 10, "completed", "completed", false, true);
    Item(a6, teh, 1, 30, 10);
    Pay(a6, cash, 33, "2025-01-15 03:00:00", "refunded");
    // The organization's second outlet.
    b1 = Order(second_outlet, "2025-01-05 02:00:00", 77, 7, 0, 30, "completed", "completed", false, false, customer1);
    Item(b1, kopi, 2, 35, 15);
    Pay(b1, qris, 77, "2025-01-05 02:00:00");
    // Another organization.
    auto others = Category(other_org, "Drinks");
    auto their_kopi = Product(other_org, others, "Kopi");
    auto x1 = Order(other_outlet, "2025-01-05 02:00:00", 999, 9, 0, 9, "completed", "completed");
    Item(x1, their_kopi, 9, 111, 1);
  }
};

}  // namespace pos::testing::salesfx
