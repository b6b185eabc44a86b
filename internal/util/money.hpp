#pragma once
// Amounts are doubles in memory and decimal(10,2) in the database. Rules that
// compare or cap amounts compare whole cents, so sums such as 3.33 + 6.69 equal
// the 10.02 they add up to.
#include <cmath>
#include <cstdint>

namespace pos::util {

// The amount rounded to whole cents (half away from zero).
inline std::int64_t Cents(double amount) { return std::llround(amount * 100.0); }

inline double FromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// An order's amounts as they are stored: the tax on the subtotal rounded once
// to whole cents (half away from zero) and the total made of the rounded
// parts, so subtotal + tax - discount is exactly the total.
struct OrderAmounts {
  double subtotal = 0;
  double tax = 0;
  double total = 0;
};

inline OrderAmounts PriceOrder(double subtotal, double tax_rate, double discount = 0) {
  const std::int64_t sub = Cents(subtotal);
  // Rates are kept to four decimals, so the tax in ten-thousandths of a cent
  // is exact before its one rounding.
  const std::int64_t rate = std::llround(tax_rate * 10000.0);
  const std::int64_t scaled = sub * rate;
  const std::int64_t tax = scaled >= 0 ? (scaled + 5000) / 10000 : -((-scaled + 5000) / 10000);
  return {FromCents(sub), FromCents(tax), FromCents(sub + tax - Cents(discount))};
}

}  // namespace pos::util
