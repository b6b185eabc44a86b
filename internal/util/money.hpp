#pragma once
// Amounts are doubles in memory and decimal(10,2) in the database. Rules that
// compare or cap amounts compare whole cents, so sums such as 3.33 + 6.69 equal
// the 10.02 they add up to.
#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "internal/util/error.hpp"

namespace pos::util {

// The amount rounded to whole cents (half away from zero). Only for amounts
// that FitsAmount admits (or sums of a few of them): past 64 bits it has no
// meaningful value.
inline std::int64_t Cents(double amount) { return std::llround(amount * 100.0); }

inline double FromCents(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// What the columns hold: decimal(10,2) amounts up to 99,999,999.99 either way
// (nothing above it, so no rounding by the database can pass it), integer
// quantities.
inline constexpr std::int64_t kMaxAmountCents = 9'999'999'999;
inline constexpr double kMaxAmount = 99'999'999.99;
inline constexpr std::int64_t kMaxQuantity = std::numeric_limits<std::int32_t>::max();
// An item's quantity is also recorded as its sale's stock movement when the
// order is paid (decimal(12,3)), which holds fewer units than an integer.
inline constexpr std::int64_t kMaxItemQuantity = 999'999'999;

inline bool FitsAmount(double amount) { return std::isfinite(amount) && std::fabs(amount) <= kMaxAmount; }

inline bool FitsQuantity(std::int64_t quantity) {
  return quantity <= kMaxQuantity && quantity >= std::numeric_limits<std::int32_t>::min();
}

// An order's amounts as they are stored: the tax on the subtotal rounded once
// to whole cents (half away from zero) and the total made of the rounded
// parts, so subtotal + tax - discount is exactly the total.
struct OrderAmounts {
  double subtotal = 0;
  double tax = 0;
  double total = 0;
};

// Fails when an input or a result is past what its column holds (the rate's
// is decimal(5,4)); the arithmetic is checked, so no input can overflow it.
inline Result<OrderAmounts> PriceOrder(double subtotal, double tax_rate, double discount = 0) {
  const auto too_large = [] {
    return Fail(fmt::format("order amount exceeds the largest storable amount ({:.2f})", kMaxAmount));
  };
  if (!FitsAmount(subtotal) || !FitsAmount(discount) || !std::isfinite(tax_rate) || std::fabs(tax_rate) >= 10) {
    return too_large();
  }
  const std::int64_t sub = Cents(subtotal);
  // Rates are kept to four decimals, so the tax in ten-thousandths of a cent
  // is exact before its one rounding.
  const std::int64_t rate = std::llround(tax_rate * 10000.0);
  std::int64_t scaled = 0, total = 0;
  if (__builtin_mul_overflow(sub, rate, &scaled)) return too_large();
  const std::int64_t tax = scaled >= 0 ? (scaled + 5000) / 10000 : -((-scaled + 5000) / 10000);
  if (__builtin_add_overflow(sub, tax, &total) || __builtin_sub_overflow(total, Cents(discount), &total)) {
    return too_large();
  }
  for (const std::int64_t cents : {tax, total}) {
    if (cents > kMaxAmountCents || cents < -kMaxAmountCents) return too_large();
  }
  return OrderAmounts{FromCents(sub), FromCents(tax), FromCents(total)};
}

}  // namespace pos::util
