/*
 * Checks the limits on amounts and quantities at their exact edges, then that order pricing adds
 * up and refuses sums beyond those limits with one fixed message.
 */
#include "internal/util/money.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pos::util {
namespace {

TEST(FitsAmount, TheRangeOfADecimalTenTwoColumn) {
  struct Case {
    double amount;
    bool fits;
  } cases[] = {
      {0, true},          {99999999.99, true},  {-99999999.99, true},
      {99999999.995, false},  // the database would round it to 100000000.00
      {100000000, false}, {1e12, false},        {1e300, false},       {-1e300, false},
      {std::numeric_limits<double>::infinity(), false},               {std::numeric_limits<double>::quiet_NaN(), false},
  };
  // NaN compares false with everything, so a check that only rejects values beyond the limits
  // would let it through.
  for (const auto& c : cases) EXPECT_EQ(FitsAmount(c.amount), c.fits) << c.amount;
}

TEST(FitsQuantity, TheRangeOfAnIntegerColumn) {
  EXPECT_TRUE(FitsQuantity(2147483647));
  // The negative side reaches one further than the positive, so both ends are pinned.
  EXPECT_TRUE(FitsQuantity(-2147483648LL));
  EXPECT_FALSE(FitsQuantity(2147483648LL));
  EXPECT_FALSE(FitsQuantity(1'000'000'000'000LL));
  // This value has no positive counterpart in 64 bits; taking its absolute value first would
  // overflow.
  EXPECT_FALSE(FitsQuantity(std::numeric_limits<std::int64_t>::min()));
}

TEST(PriceOrder, RoundsTheTaxOnceAndRefusesWhatNoColumnHolds) {
  // The tax is 33.33 * 0.11 = 3.6663, rounded to 3.67, and the total is 33.33 + 3.67.
  auto ok = PriceOrder(33.33, 0.11);
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(ok->subtotal, 33.33);
  EXPECT_DOUBLE_EQ(ok->tax, 3.67);
  EXPECT_DOUBLE_EQ(ok->total, 37.00);
  // The discount comes off after tax: 100 + 10 - 5.
  auto discounted = PriceOrder(100, 0.1, 5);
  ASSERT_TRUE(discounted);
  EXPECT_DOUBLE_EQ(discounted->total, 105);

  auto edge = PriceOrder(99999999.99, 0);
  ASSERT_TRUE(edge);
  EXPECT_DOUBLE_EQ(edge->total, 99999999.99);

  struct Case {
    double subtotal, rate, discount;
  } refused[] = {
      {90000000, 0.2, 0},   // the tax takes the total past the column
      {1e8, 0, 0},          // the subtotal itself
      {2.1e17, 0.1, 0},     // 10^12 units at 210,000: past 64-bit cents once multiplied by the rate
      {1e300, 0.1, 0},
      {10, 1e300, 0},       // a rate no decimal(5,4) holds
      {10, 0.1, 1e300},
  };
  for (const auto& c : refused) {
    auto r = PriceOrder(c.subtotal, c.rate, c.discount);
    // Ends the test if a price came back, so error() is read only on a refusal.
    ASSERT_FALSE(r) << c.subtotal << " " << c.rate << " " << c.discount;
    EXPECT_EQ(r.error().message(), "order amount exceeds the largest storable amount (99999999.99)");
  }
}

}  // namespace
}  // namespace pos::util
