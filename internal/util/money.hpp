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

}  // namespace pos::util
